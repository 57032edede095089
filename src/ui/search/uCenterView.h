#pragma once

#include <functional>
#include <memory>

#include <QStringList>
#include <QWidget>

#include "common/NameValueList.h"
#include "net/SingleDownloader.h"
#include "search/uPageRequest.h"
#include "search/uUrlInfo.h"
#include "search/uWelcomePage.h"

namespace Ui
{
class frmCenterView;
}
class QWebEngineLoadingInfo;
class QWebEngineView;
class TCurrentInfo;
class TfrmSearchFrame;
class TfrmStatus;
class TServiceContact;
struct TPageBuild;
struct TPageFailure;
struct TPageLink;
struct TServiceContactResult;

// The middle of the main window: the result page (wbMain), the hot-songs page (wbHome) and
// the categories (wbCategory), each in a browser whose page links come back here.
class TfrmCenterView final : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmCenterView(TCurrentInfo& currentInfo, QWidget* parent = nullptr);
    ~TfrmCenterView() override;
    Q_DISABLE_COPY_MOVE(TfrmCenterView)

    void SetSearchFrame(TfrmSearchFrame* frame) { FSearchFrame = frame; }
    // The line that tells when a page could not be loaded.
    void SetStatusLine(TfrmStatus* status) { FStatusLine = status; }

    // Seams the player and the download flow fill.
    std::function<void(const TUrlInfo& info)> OnPlay;
    std::function<void(const TUrlInfo& info)> OnDownload;

    // Checks the keyword and the service information, records the keyword and searches.
    void StartSearch(const QString& keyword, int page);
    void ShowSearch(const QString& keyword, int page);
    void ShowLoading();
    void ShowResult();
    // The hot songs, or the welcome page while the service information is missing.
    void ShowHotSongs();
    // An update check stored its reply: a welcome page on screen gives way to the hot songs.
    void ServiceInformationStored();
    void ShowCategory();
    void ShowAdvSearch();
    // Carries out a page or player action; false when there was nothing to do.
    bool ExecuteURLAction(const TUrlInfo& info);
    // Runs one statement in the result page, once it has loaded; failures are ignored.
    void CallPageScript(const QString& script);

    QWebEngineView* wbMain() const { return FMain; }
    QWebEngineView* wbHome() const { return FHome; }
    QWebEngineView* wbCategory() const { return FCategory; }
    QWidget* ActivePage() const;
    // The entries of the latest result page (empty before the first search).
    const TNameValueList& SearchResult() const { return FSearchResult; }
    // The address of the latest result-page request.
    const QString& SearchURL() const { return sdYoutube.URL; }

signals:
    // The first page of the run (the home page or a result page) finished loading.
    void firstPageShown();

private:
    QWebEngineView* AddBrowser(QWidget* page, const QString& name);
    void SetActivePage(QWidget* page);
    void RunSearch(const QString& request);
    void LoadHtml(QWebEngineView* browser, const QString& html);
    // The loading page in the chosen language.
    void ShowLoadingIn(QWebEngineView* browser);
    void PageLinkFollowed(const QString& url);
    void ShowKeywordList(const TPageLink& link);
    void ShowWelcome();
    void Connect(const QString& address);
    void ContactDone(const TServiceContactResult& result);
    // Shows the program's page for a request that failed, and says so in the status line.
    void ShowFailure(QWebEngineView* browser, const TPageRequest& request, const TPageFailure& failure);
    // The page if it was built, else the status text alone: never the page that was there.
    void ShowNotice(QWebEngineView* browser, const TPageBuild& build, const QString& status);
    // Tells info about the browser's page in the status line; empty: that page has come.
    void ShowPageStatus(QWebEngineView* browser, const QString& info);
    void wbHomeLoadingChanged(const QWebEngineLoadingInfo& info);
    void wbHomeLoadFinished(bool ok);
    void sdYoutubeDoneString(const QString& page);
    void sdYouTubeCategoryDoneString(const QString& page);
    void wbMainLoadFinished(bool ok);
    void btnAdvSearchClick();

    std::unique_ptr<Ui::frmCenterView> FUi;
    TCurrentInfo& FCurrentInfo;
    TfrmSearchFrame* FSearchFrame = nullptr;
    QWebEngineView* FMain;
    QWebEngineView* FHome;
    QWebEngineView* FCategory;
    TSingleDownloader sdYoutube;
    TSingleDownloader sdYouTubeCategory;
    TNameValueList FSearchResult;
    TNameValueList FCategoryResult;
    int FCategoryID = 0;
    int FCategoryPage = 1;
    TPageRequest FMainRequest;     // what wbMain shows or loads
    TPageRequest FCategoryRequest; // the keyword list wbCategory shows or loads
    TfrmStatus* FStatusLine = nullptr;
    QString FPageStatus;                          // what this view put into the status line last
    QWebEngineView* FPageStatusBrowser = nullptr; // the browser whose page it was about
    bool FFirstPageShown = false;
    bool FMainLoading = false;
    QStringList FPendingScripts;
    std::unique_ptr<TServiceContact> FContact;
    TWelcomePage FWelcome;
    bool FWelcomeShown = false; // wbHome shows the welcome page, whose form may connect
};

#include "ui/search/uCenterView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebEngineView>

#include "common/DebugLog.h"
#include "common/FileFunctions.h"
#include "framework/KvEngine.h"
#include "framework/KvMultiLang.h"
#include "search/uCenterViewLinks.h"
#include "search/uCenterViewPages.h"
#include "search/uCenterViewScraping.h"
#include "search/uCenterViewSearch.h"
#include "search/uKeywordHistory.h"
#include "search/uMDDef.h"
#include "ui/search/uCenterViewPage.h"
#include "ui/search/uSearchFrame.h"
#include "ui_uCenterView.h"

namespace
{
QString AppString(const char* key)
{
    TKvEngine* engine = TKvEngine::AppEngine();
    return engine ? engine->GetAppString(QString::fromLatin1(key)) : QString();
}

// A page template in the current language, or the built-in English pack's.
QString TemplateFile(const char* key)
{
    TKvEngine* engine = TKvEngine::AppEngine();
    if (!engine || !engine->LanguageData())
        return QString();
    const QString name = QString::fromLatin1(key);
    QString builtIn;
    engine->LanguageData()->DefaultPack().GetProp(QStringLiteral("AppRes"), QString(), name, builtIn);
    return LocalizedTemplatePath(engine->GetAppString(name), builtIn);
}

void ShowAppMessage(const TKvMessage& message)
{
    if (TKvEngine* engine = TKvEngine::AppEngine())
        engine->ShowMessage(message);
}

void SetUpFetcher(TSingleDownloader& fetcher)
{
    fetcher.HttpCharset = THttpCharset::KUTF8;
    fetcher.AcceptTypes = QStringLiteral("*/*");
    fetcher.UseCache = false;
}
} // namespace

TfrmCenterView::TfrmCenterView(TCurrentInfo& currentInfo, QWidget* parent)
    : QWidget(parent), FUi(std::make_unique<Ui::frmCenterView>()), FCurrentInfo(currentInfo)
{
    FUi->setupUi(this);
    FMain = AddBrowser(FUi->tsResult, QStringLiteral("wbMain"));
    FHome = AddBrowser(FUi->tsHome, QStringLiteral("wbHome"));
    FCategory = AddBrowser(FUi->tsCategory, QStringLiteral("wbCategory"));
    connect(FMain, &QWebEngineView::loadStarted, this, [this] { FMainLoading = true; });
    connect(FMain, &QWebEngineView::loadFinished, this, &TfrmCenterView::wbMainLoadFinished);

    SetUpFetcher(sdYoutube);
    SetUpFetcher(sdYouTubeCategory);
    sdYoutube.OnDoneString = [this](TSingleDownloader*, const QString& page) { sdYoutubeDoneString(page); };
    sdYouTubeCategory.OnDoneString = [this](TSingleDownloader*, const QString& page) {
        sdYouTubeCategoryDoneString(page);
    };
    connect(FUi->btnAdvSearch, &QPushButton::clicked, this, &TfrmCenterView::btnAdvSearchClick);
    for (QLineEdit* field : {FUi->edtArtist, FUi->edtTitle, FUi->edtAlbum})
        connect(field, &QLineEdit::returnPressed, this, &TfrmCenterView::btnAdvSearchClick);
    new TKvMultiLang(this);
}

TfrmCenterView::~TfrmCenterView() = default;

void TfrmCenterView::ShowAdvSearch()
{
    SetActivePage(FUi->tsAdv);
    FUi->edtArtist->setFocus();
}

void TfrmCenterView::btnAdvSearchClick()
{
    const QString words = AdvancedSearchWords(FUi->edtArtist->text(), FUi->edtTitle->text(), FUi->edtAlbum->text(),
                                              FUi->cbbEdition->currentIndex(), FUi->cbbEdition->currentText());
    if (words.isEmpty()) {
        ShowAppMessage(KvMsg::NoEnterAdvKeywords);
        return;
    }
    StartSearch(AppString("Text.AdvanceSearch") + words, 1);
}

QWebEngineView* TfrmCenterView::AddBrowser(QWidget* page, const QString& name)
{
    auto* browser = new QWebEngineView(page);
    browser->setObjectName(name);
    auto* webPage = new TCenterViewPage(browser);
    webPage->OnPageLink = [this](const QString& url) { PageLinkFollowed(url); };
    browser->setPage(webPage);
    browser->setContextMenuPolicy(Qt::NoContextMenu);
    page->layout()->addWidget(browser);
    return browser;
}

QWidget* TfrmCenterView::ActivePage() const
{
    return FUi->pcCenter->currentWidget();
}

void TfrmCenterView::SetActivePage(QWidget* page)
{
    if (FUi->pcCenter->currentWidget() != page)
        FUi->pcCenter->setCurrentWidget(page);
}

QString TfrmCenterView::LoadingAnimationURL() const
{
    return QUrl::fromLocalFile(TemplateFile("Tpl.LoadingFile")).toString();
}

void TfrmCenterView::LoadHtml(QWebEngineView* browser, const QString& html)
{
    // The pages refer to their style sheet, script and pictures under the program folder.
    browser->setHtml(html, QUrl::fromLocalFile(GetAppPath()));
}

void TfrmCenterView::StartSearch(const QString& keyword, int page)
{
    if (!IsSearchableKeyword(keyword, AppString("Text.BlankKeyWord"))) {
        ShowAppMessage(KvMsg::NoEnterKeyword);
        return;
    }
    // GetMDInfo has told the user already when the service information is missing.
    if (!FCurrentInfo.GetMDInfo())
        return;
    if (FSearchFrame)
        FSearchFrame->SetKeyword(keyword);
    FCurrentInfo.Keyword = SearchWordsOf(keyword, AppString("Text.AdvanceSearch"));
    FCurrentInfo.PID = -1;
    FCurrentInfo.Page = page;
    SaveKeywordToHistory(keyword);
    if (FSearchFrame)
        FSearchFrame->LoadKeywords();
    ShowSearch(FCurrentInfo.Keyword, FCurrentInfo.Page);
    SetActivePage(FUi->tsResult);
}

void TfrmCenterView::ShowSearch(const QString& keyword, int page)
{
    ShowLoading();
    if (FCurrentInfo.MDInfo.Count() == 0)
        return;
    RunSearch(MakeSearchRequest(FCurrentInfo.MDInfo, keyword, page).Text());
}

void TfrmCenterView::RunSearch(const QString& request)
{
    // The result list now belongs to this search: an earlier fetch still under way must not
    // be scraped into it, so it is dropped before the new one starts.
    sdYoutube.Abort();
    FSearchResult.Clear();
    FSearchResult.SetText(request);
    const QString url = SearchRequestURL(FSearchResult);
    if (url.isEmpty())
        return;
    sdYoutube.URL = url;
    sdYoutube.GetString();
}

void TfrmCenterView::ShowLoading()
{
    FMain->load(QUrl(LoadingAnimationURL()));
}

void TfrmCenterView::ShowResult()
{
    SetActivePage(FUi->tsResult);
}

void TfrmCenterView::ShowHotSongs()
{
    SetActivePage(FUi->tsHome);
    TKvEngine* engine = TKvEngine::AppEngine();
    const QString home = engine ? engine->GetURL(QStringLiteral("HomeURL"), false) : QString();
    if (home.isEmpty())
        return;
    const int nonce = QRandomGenerator::global()->bounded(10000, 99999);
    FHome->load(QUrl(home + u'#' + engine->GetURL(QStringLiteral("InfoURL"), false) + u'?' + QString::number(nonce)));
}

void TfrmCenterView::ShowCategory()
{
    LoadCategoryList(FCategoryResult);
    const TPageBuild build = MakeCategoryHtml(FCategoryResult, TemplateFile("Tpl.CategoryFile"));
    if (build.Ok)
        LoadHtml(FCategory, build.Html);
    else
        DebugLog::LogTag(QStringLiteral("CenterView"), build.Error);
    SetActivePage(FUi->tsCategory);
}

bool TfrmCenterView::ExecuteURLAction(const TUrlInfo& info)
{
    FCurrentInfo.URLInfo = info;
    switch (info.Action) {
    case UA_NONE:
        return false;
    case UA_PLAY:
        if (OnPlay)
            OnPlay(info);
        CallPageScript(QStringLiteral("ShowIcon(%1);").arg(info.PId));
        return true;
    case UA_DOWNLOAD:
        if (OnDownload)
            OnDownload(info);
        return true;
    case UA_FLIPPAGE:
        StartSearch(FCurrentInfo.Keyword, info.Page);
        return true;
    case UA_SEARCH:
        if (FSearchFrame)
            FSearchFrame->SetKeyword(FCurrentInfo.Keyword);
        StartSearch(FCurrentInfo.Keyword, 1);
        return true;
    }
    return false;
}

void TfrmCenterView::CallPageScript(const QString& script)
{
    if (FMainLoading)
        FPendingScripts.append(script);
    else
        FMain->page()->runJavaScript(script);
}

void TfrmCenterView::wbMainLoadFinished(bool)
{
    // A refused page link also starts and fails a load, with the result page still there:
    // the scripts queued meanwhile (the preview's mark) belong to that page.
    FMainLoading = false;
    const QStringList scripts = std::exchange(FPendingScripts, {});
    for (const QString& script : scripts)
        FMain->page()->runJavaScript(script);
}

void TfrmCenterView::PageLinkFollowed(const QString& url)
{
    const std::optional<TPageLink> link = ReadPageLink(url);
    if (!link)
        return;
    switch (link->Kind) {
    case EPageLinkKind::Categories:
        ShowKeywordList(*link);
        return;
    case EPageLinkKind::Category:
        ShowCategory();
        return;
    case EPageLinkKind::Action:
        break;
    }
    TUrlInfo info = link->Info;
    if (info.Action == UA_SEARCH)
        FCurrentInfo.Keyword = link->Keyword;
    if (info.Action == UA_PLAY)
        FCurrentInfo.PID = info.PId;
    info.SC_Key = FCurrentInfo.Keyword;
    ExecuteURLAction(info);
}

void TfrmCenterView::ShowKeywordList(const TPageLink& link)
{
    const QString url = CategoryPageURL(FCategoryResult, link.CategoryIDText, link.CategoryPage);
    if (url.isEmpty())
        return;
    FCategory->load(QUrl(LoadingAnimationURL()));
    FCategoryID = link.CategoryID;
    FCategoryPage = link.CategoryPage;
    sdYouTubeCategory.Abort();
    sdYouTubeCategory.URL = url;
    sdYouTubeCategory.GetString();
}

void TfrmCenterView::sdYoutubeDoneString(const QString& page)
{
    if (!FCurrentInfo.GetMDInfo())
        return;
    QString error;
    ScrapeResultPage(page, TResultPatterns::FromSettings(), FSearchResult, error);
    const TPageBuild build = MakeResultHtml(FSearchResult, FCurrentInfo.Page, TemplateFile("Tpl.ResultFile"));
    if (build.Ok)
        LoadHtml(FMain, build.Html);
    if (!build.Ok)
        error = build.Error;
    if (!error.isEmpty())
        DebugLog::LogTag(QStringLiteral("CenterView"), error);
}

void TfrmCenterView::sdYouTubeCategoryDoneString(const QString& page)
{
    QString error;
    ScrapeKeywordPage(page, TKeywordPatterns::FromSettings(), FCategoryResult, error);
    const TPageBuild build = MakeKeywordListHtml(
        FCategoryResult, KeywordPageInfoFromSettings(FCategoryID, FCategoryPage), TemplateFile("Tpl.KeywordListFile"));
    if (build.Ok)
        LoadHtml(FCategory, build.Html);
    if (!build.Ok)
        error = build.Error;
    if (!error.isEmpty())
        DebugLog::LogTag(QStringLiteral("CenterView"), error);
}

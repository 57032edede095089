/*
 * Runs the main window's centre, which has three browsers: search results in wbMain, hot songs or
 * the welcome form in wbHome, and categories in wbCategory. A search is checked, recorded in
 * FMainRequest, fetched by sdYoutube, scraped into FSearchResult and rendered from a language
 * template; a failure or empty result shows a notice page instead. Links on these pages return
 * through each TCenterViewPage's OnPageLink to PageLinkFollowed, which opens another view, runs
 * the welcome form's connect, or carries out a URL action. Status-line messages are tracked per
 * browser, so that only the browser that reported a problem can clear it. Scripts meant for the
 * result page wait while it loads.
 */
#include "ui/search/uCenterView.h"

#include <algorithm>
#include <optional>

#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "app/HotSongsMarks.h"
#include "app/LibraryMarks.h"
#include "app/uCommonFunc.h"
#include "common/DebugLog.h"
#include "common/FileFunctions.h"
#include "framework/KvEngine.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "search/uCenterViewLinks.h"
#include "search/uCenterViewNotices.h"
#include "search/uCenterViewPages.h"
#include "search/uCenterViewScraping.h"
#include "search/uCenterViewSearch.h"
#include "search/uKeywordHistory.h"
#include "search/uMDDef.h"
#include "search/uPageFailure.h"
#include "search/uServiceContact.h"
#include "ui/main/uStatus.h"
#include "ui/search/uCenterViewPage.h"
#include "ui/search/uSearchFrame.h"
#include "ui_uCenterView.h"

namespace
{

// A page template in the current language, or the built-in English pack's.
QString TemplateFile(const char* key)
{
    // Without an engine or its language data, an empty path is returned.
    TKvEngine* engine = TKvEngine::AppEngine();
    if (!engine || !engine->LanguageData())
        return QString();
    const QString name = QString::fromLatin1(key);
    QString builtIn;
    // The built-in English pack's value under AppRes is looked up, so LocalizedTemplatePath gets
    // both it and the current language's string to choose from.
    engine->LanguageData()->DefaultPack().GetProp(QStringLiteral("AppRes"), QString(), name, builtIn);
    return LocalizedTemplatePath(engine->GetAppString(name), builtIn);
}

void ShowAppMessage(const TKvMessage& message)
{
    if (TKvEngine* engine = TKvEngine::AppEngine())
        engine->ShowMessage(message);
}

// Maps the engine's loading error domain onto the program's enum; any domain not listed becomes
// Other.
EBrowserErrorDomain BrowserErrorDomain(QWebEngineLoadingInfo::ErrorDomain domain)
{
    switch (domain) {
    case QWebEngineLoadingInfo::InternalErrorDomain:
        return EBrowserErrorDomain::Internal;
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
        return EBrowserErrorDomain::Connection;
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return EBrowserErrorDomain::Certificate;
    case QWebEngineLoadingInfo::HttpErrorDomain:
        return EBrowserErrorDomain::Http;
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        return EBrowserErrorDomain::HttpStatus;
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return EBrowserErrorDomain::Dns;
    default:
        return EBrowserErrorDomain::Other;
    }
}

TPageRequest HotSongsRequest()
{
    // Only the kind is set; the keyword, page and category fields keep their defaults.
    TPageRequest request;
    request.Kind = EPageRequestKind::HotSongs;
    return request;
}

// Both fetchers decode replies as UTF-8, accept any content type and do not use the cache.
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
    // Each tab gets its own browser, whose page sends followed links back to PageLinkFollowed.
    FMain = AddBrowser(FUi->tsResult, QStringLiteral("wbMain"));
    FHome = AddBrowser(FUi->tsHome, QStringLiteral("wbHome"));
    FCategory = AddBrowser(FUi->tsCategory, QStringLiteral("wbCategory"));
    // FMainLoading makes CallPageScript queue scripts until wbMainLoadFinished runs them.
    connect(FMain, &QWebEngineView::loadStarted, this, [this] { FMainLoading = true; });
    connect(FMain, &QWebEngineView::loadFinished, this, &TfrmCenterView::wbMainLoadFinished);
    // firstPageShown is emitted only once, for whichever of wbHome or wbMain finishes first;
    // std::exchange sets the flag and returns the old value, so every later load returns early.
    for (QWebEngineView* browser : {FHome, FMain})
        connect(browser, &QWebEngineView::loadFinished, this, [this] {
            if (std::exchange(FFirstPageShown, true))
                return;
            DebugLog::LogTag(QStringLiteral("Start"), QStringLiteral("first page shown"));
            emit firstPageShown();
        });

    SetUpFetcher(sdYoutube);
    SetUpFetcher(sdYouTubeCategory);
    sdYoutube.OnDoneString = [this](TSingleDownloader*, const QString& page) { sdYoutubeDoneString(page); };
    sdYouTubeCategory.OnDoneString = [this](TSingleDownloader*, const QString& page) {
        sdYouTubeCategoryDoneString(page);
    };
    // A failed fetch shows a failure page in the browser it was for, built from the request
    // recorded for that browser.
    sdYoutube.OnError = [this](TSingleDownloader* sender) {
        ShowFailure(FMain, FMainRequest, PageFailureOf(sender->LastError()));
    };
    sdYouTubeCategory.OnError = [this](TSingleDownloader* sender) {
        ShowFailure(FCategory, FCategoryRequest, PageFailureOf(sender->LastError()));
    };
    connect(FHome->page(), &QWebEnginePage::loadingChanged, this, &TfrmCenterView::wbHomeLoadingChanged);
    connect(FHome, &QWebEngineView::loadFinished, this, &TfrmCenterView::wbHomeLoadFinished);
    connect(FUi->btnAdvSearch, &QPushButton::clicked, this, &TfrmCenterView::btnAdvSearchClick);
    for (QLineEdit* field : {FUi->edtArtist, FUi->edtTitle, FUi->edtAlbum})
        connect(field, &QLineEdit::returnPressed, this, &TfrmCenterView::btnAdvSearchClick);
    FContact = std::make_unique<TServiceContact>();
    // A contact result reaches ContactDone this way when it arrives later; an address refused at
    // once is handled directly in Connect.
    FContact->OnDone = [this](const TServiceContactResult& result) { ContactDone(result); };
    // The TKvMultiLang object is parented to this widget, which owns it.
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
    // The edition box gives both its index and its text; empty words mean nothing usable was
    // entered, and the user only gets a message.
    const QString words = AdvancedSearchWords(FUi->edtArtist->text(), FUi->edtTitle->text(), FUi->edtAlbum->text(),
                                              FUi->cbbEdition->currentIndex(), FUi->cbbEdition->currentText());
    if (words.isEmpty()) {
        ShowAppMessage(KvMsg::NoEnterAdvKeywords);
        return;
    }
    // The words are prefixed with the advanced-search text, the same string StartSearch passes to
    // SearchWordsOf, and the search starts on page 1.
    StartSearch(AppString("Text.AdvanceSearch") + words, 1);
}

QWebEngineView* TfrmCenterView::AddBrowser(QWidget* page, const QString& name)
{
    // The browser is parented to the tab page and added to that page's layout, so each tab page
    // needs a layout from the form.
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

// When the loading template cannot be built, the error is logged and the page shows the escaped
// plain loading text instead.
void TfrmCenterView::ShowLoadingIn(QWebEngineView* browser)
{
    const TPageBuild build = MakeLoadingHtml(TemplateFile("Tpl.LoadingFile"), AppString);
    if (!build.Ok)
        DebugLog::LogTag(QStringLiteral("CenterView"), build.Error);
    LoadHtml(browser, build.Ok ? build.Html : HtmlEscape(AppString("Page.Loading")));
}

void TfrmCenterView::LoadHtml(QWebEngineView* browser, const QString& html)
{
    // The pages refer to their style sheet, script and pictures under the program folder.
    browser->setHtml(html, QUrl::fromLocalFile(GetAppPath()));
}

void TfrmCenterView::StartSearch(const QString& keyword, int page)
{
    // The keyword is checked against the "Text.BlankKeyWord" string; if it is rejected, only a
    // message is shown and nothing else changes.
    if (!IsSearchableKeyword(keyword, AppString("Text.BlankKeyWord"))) {
        ShowAppMessage(KvMsg::NoEnterKeyword);
        return;
    }
    // GetMDInfo has told the user already when the service information is missing.
    if (!FCurrentInfo.GetMDInfo())
        return;
    // The search box gets the keyword as entered, advanced-search prefix included, while
    // FCurrentInfo.Keyword keeps what SearchWordsOf derives from it.
    if (FSearchFrame)
        FSearchFrame->SetKeyword(keyword);
    FCurrentInfo.Keyword = SearchWordsOf(keyword, AppString("Text.AdvanceSearch"));
    // PID goes back to -1 because the new list has no entry chosen for playing yet.
    FCurrentInfo.PID = -1;
    FCurrentInfo.Page = page;
    // The history is saved before the search frame reloads its list, so the new keyword shows up
    // in that list.
    SaveKeywordToHistory(keyword);
    if (FSearchFrame)
        FSearchFrame->LoadKeywords();
    ShowSearch(FCurrentInfo.Keyword, FCurrentInfo.Page);
    SetActivePage(FUi->tsResult);
}

void TfrmCenterView::ShowSearch(const QString& keyword, int page)
{
    // FMainRequest is set even when nothing will be fetched, so any later failure or no-match page
    // names this keyword and page.
    FMainRequest = TPageRequest{EPageRequestKind::Search, keyword, page};
    // Without loaded service information no request can be built, and the result page is left as
    // it is.
    if (FCurrentInfo.MDInfo.Count() == 0)
        return;
    ShowLoading();
    // MakeSearchRequest builds name/value text from the service information; RunSearch reads it
    // back into FSearchResult before the address is derived.
    RunSearch(MakeSearchRequest(FCurrentInfo.MDInfo, keyword, page).Text());
}

void TfrmCenterView::RunSearch(const QString& request)
{
    // The result list now belongs to this search: an earlier fetch still under way must not
    // be scraped into it, so it is dropped before the new one starts.
    sdYoutube.Abort();
    // Clearing first means an empty or failed reply leaves none of the previous search's entries
    // in SearchResult().
    FSearchResult.Clear();
    FSearchResult.SetText(request);
    const QString url = SearchRequestURL(FSearchResult);
    // An empty address means the service information gives no usable search URL; a BadAddress
    // failure is shown and nothing is fetched.
    if (url.isEmpty()) {
        ShowFailure(FMain, FMainRequest, {EPageFailure::BadAddress});
        return;
    }
    sdYoutube.URL = url;
    sdYoutube.GetString();
}

void TfrmCenterView::ShowLoading()
{
    ShowLoadingIn(FMain);
}

void TfrmCenterView::ShowResult()
{
    SetActivePage(FUi->tsResult);
}

void TfrmCenterView::ShowHotSongs()
{
    SetActivePage(FUi->tsHome);
    // While the service information is missing, wbHome shows the welcome form instead.
    if (!HasServiceInformation()) {
        ShowWelcome();
        return;
    }
    // Leaving the welcome page: Connect stops acting on the form's links, any pending contact is
    // aborted, and Backspace is blocked in wbHome again.
    FWelcomeShown = false;
    FContact->Abort();
    static_cast<TCenterViewPage*>(FHome->page())->SetFieldShown(false);
    TKvEngine* engine = TKvEngine::AppEngine();
    const QString home = engine ? engine->GetURL(QStringLiteral("HomeURL"), false) : QString();
    if (home.isEmpty()) {
        ShowFailure(FHome, HotSongsRequest(), {EPageFailure::BadAddress});
        return;
    }
    const int nonce = QRandomGenerator::global()->bounded(10000, 99999);
    FHome->load(QUrl(home + u'#' + engine->GetURL(QStringLiteral("InfoURL"), false) + u'?' + QString::number(nonce)));
}

void TfrmCenterView::ShowCategory()
{
    // LoadCategoryList refills FCategoryResult, which ShowKeywordList later reads for category
    // addresses and names.
    LoadCategoryList(FCategoryResult);
    const TPageBuild build = MakeCategoryHtml(FCategoryResult, TemplateFile("Tpl.CategoryFile"), AppString);
    if (build.Ok)
        LoadHtml(FCategory, build.Html);
    else
        DebugLog::LogTag(QStringLiteral("CenterView"), build.Error);
    // The tab comes forward even when building failed; in that case wbCategory keeps its earlier
    // content.
    SetActivePage(FUi->tsCategory);
}

bool TfrmCenterView::ExecuteURLAction(const TUrlInfo& info)
{
    // The action is stored as current before it is handled, UA_NONE included.
    FCurrentInfo.URLInfo = info;
    switch (info.Action) {
    case UA_NONE:
        return false;
    case UA_PLAY:
        // Playing goes to the player through OnPlay; then the result page marks the entry's icon,
        // queued if that page is still loading.
        if (OnPlay)
            OnPlay(info);
        CallPageScript(QStringLiteral("ShowIcon(%1);").arg(info.PId));
        return true;
    case UA_DOWNLOAD:
        if (OnDownload)
            OnDownload(info);
        return true;
    case UA_FLIPPAGE:
        // Flipping keeps the current keyword and asks for the page the link names.
        StartSearch(FCurrentInfo.Keyword, info.Page);
        return true;
    case UA_SEARCH:
        if (FSearchFrame)
            FSearchFrame->SetKeyword(FCurrentInfo.Keyword);
        // A failure page's "Try again" names the page it stood for.
        StartSearch(FCurrentInfo.Keyword, std::max(1, info.Page));
        return true;
    }
    // Reached only for an Action value that none of the cases lists.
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
    // exchange empties the queue before the scripts run; each queued script runs once, in the
    // order it was queued.
    const QStringList scripts = std::exchange(FPendingScripts, {});
    for (const QString& script : scripts)
        FMain->page()->runJavaScript(script);
}

void TfrmCenterView::PageLinkFollowed(const QString& url)
{
    const std::optional<TPageLink> link = ReadPageLink(url);
    // A link that ReadPageLink cannot parse is ignored.
    if (!link)
        return;
    // Links that only open a view return here; only Action links fall through and are executed.
    switch (link->Kind) {
    case EPageLinkKind::Categories:
        ShowKeywordList(*link);
        return;
    case EPageLinkKind::Category:
        ShowCategory();
        return;
    case EPageLinkKind::HotSongs:
        ShowHotSongs();
        return;
    case EPageLinkKind::Connect:
        Connect(link->Address);
        return;
    case EPageLinkKind::Action:
        break;
    }
    // A search link brings its own keyword, and a play link makes its entry the current one. Every
    // action carries the current keyword in SC_Key, so for a search link that is the new keyword.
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
    // An address CategoryPageURL cannot build leaves the category tab unchanged.
    if (url.isEmpty())
        return;
    ShowLoadingIn(FCategory);
    // The id and page are kept for sdYouTubeCategoryDoneString, which takes the settings' page
    // info for the same category and page.
    FCategoryID = link.CategoryID;
    FCategoryPage = link.CategoryPage;
    FCategoryRequest.Kind = EPageRequestKind::KeywordList;
    FCategoryRequest.CategoryID = FCategoryID;
    FCategoryRequest.CategoryPage = FCategoryPage;
    // The title joins the category's name, stored under "<id>_name" (for example "7_name" for id
    // 7), with the settings' page title for that page.
    FCategoryRequest.Title = FCategoryResult.Values(QString::number(FCategoryID) + QStringLiteral("_name")) +
                             KeywordPageInfoFromSettings(FCategoryID, FCategoryPage).PageTitle;
    // Any earlier keyword-list fetch is aborted before the address changes and the new fetch
    // starts.
    sdYouTubeCategory.Abort();
    sdYouTubeCategory.URL = url;
    sdYouTubeCategory.GetString();
}

void TfrmCenterView::ServiceInformationStored()
{
    // The switch happens only while the welcome page is on the visible tab and the information is
    // now present.
    if (FWelcomeShown && ActivePage() == FUi->tsHome && HasServiceInformation())
        ShowHotSongs();
}

void TfrmCenterView::ShowWelcome()
{
    // A fresh page offers the stored address; one on screen keeps what was typed into it.
    if (!FWelcomeShown) {
        FWelcome = {};
        FWelcome.FieldText = SettingsStore().GetSettingString(QStringLiteral("URL.Update"));
    }
    // The stored address is read again on every showing, even when the field keeps what the user
    // typed.
    FWelcome.StoredAddress = SettingsStore().GetSettingString(QStringLiteral("URL.Update"));
    const TPageBuild build = MakeWelcomeHtml(FWelcome, AppString, TemplateFile("Tpl.WelcomeFile"));
    if (!build.Ok)
        DebugLog::LogTag(QStringLiteral("CenterView"), build.Error);
    // The page is loaded even when building failed, which is only logged, with whatever Html the
    // build holds.
    LoadHtml(FHome, build.Html);
    // FWelcomeShown lets Connect and ServiceInformationStored act; the field flag lets Backspace
    // edit the form.
    FWelcomeShown = true;
    static_cast<TCenterViewPage*>(FHome->page())->SetFieldShown(true);
}

void TfrmCenterView::Connect(const QString& address)
{
    // Only the welcome page's own form may point the program at another server.
    if (!FWelcomeShown)
        return;
    // The address is kept so that the redrawn page shows it in the field.
    FWelcome.FieldText = address;
    // Start returns a result only when it refuses the address at once, and that result is handled
    // as a finished contact. Otherwise the page shows "connecting" with the trimmed address until
    // OnDone calls ContactDone.
    if (const std::optional<TServiceContactResult> refused = FContact->Start(address)) {
        ContactDone(*refused);
        return;
    }
    FWelcome.State = EWelcomeState::Connecting;
    FWelcome.Message = AppString("Contact.Connecting").arg(address.trimmed());
    ShowWelcome();
}

void TfrmCenterView::ContactDone(const TServiceContactResult& result)
{
    // The text is logged on success and on failure alike.
    const QString text = ServiceContactText(result, AppString);
    DebugLog::LogTag(QStringLiteral("CenterView"), text);
    if (result.Ok()) {
        // ShowHotSongs itself falls back to the welcome page if the service information is still
        // missing.
        ShowHotSongs();
        return;
    }
    FWelcome.State = EWelcomeState::Failed;
    FWelcome.Message = text;
    ShowWelcome();
}

void TfrmCenterView::ShowFailure(QWebEngineView* browser, const TPageRequest& request, const TPageFailure& failure)
{
    // The failure's detail goes only to the log; the user sees the notice page and the same status
    // text in the status line.
    DebugLog::LogTag(QStringLiteral("CenterView"), failure.Detail);
    const QString status = PageFailureStatus(request, failure, AppString);
    ShowNotice(browser, MakeFailureHtml(request, failure, AppString, TemplateFile("Tpl.NoticeFile")), status);
    ShowPageStatus(browser, status);
}

void TfrmCenterView::ShowNotice(QWebEngineView* browser, const TPageBuild& build, const QString& status)
{
    if (build.Ok) {
        LoadHtml(browser, build.Html);
        return;
    }
    DebugLog::LogTag(QStringLiteral("CenterView"), build.Error);
    // The status is escaped because the browser treats it as HTML.
    LoadHtml(browser, HtmlEscape(status));
}

// Example: a wbHome failure stores message "X" with wbHome. A later wbMain load passes empty info
// and returns at the first check, so "X" stays. A successful wbHome load gives the line back, but
// only if it still shows "X", and then clears both fields.
void TfrmCenterView::ShowPageStatus(QWebEngineView* browser, const QString& info)
{
    // A page that came takes back only what its own browser told.
    if (!FStatusLine || (info.isEmpty() && browser != FPageStatusBrowser))
        return;
    // The earlier message, while still shown, gives the line back before the next one.
    if (!FPageStatus.isEmpty() && FStatusLine->StatusInfo == FPageStatus)
        FStatusLine->SetBackInfo();
    if (!info.isEmpty())
        FStatusLine->SetStatusInfo(info);
    // FPageStatus lets the next call tell whether the line still shows this message; a browser is
    // kept only with a non-empty message.
    FPageStatus = info;
    FPageStatusBrowser = info.isEmpty() ? nullptr : browser;
}

void TfrmCenterView::wbHomeLoadingChanged(const QWebEngineLoadingInfo& info)
{
    // The hot-songs page is the site's own, loaded by the browser: its failures come from
    // there. The program's pages (data:) and refused page links (xmd:) are not its loads.
    const QString scheme = info.url().scheme();
    if (scheme != u"http" && scheme != u"https")
        return;
    // A succeeded load that is the engine's error page clears nothing.
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !info.isErrorPage()) {
        ShowPageStatus(FHome, QString());
    } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        // BrowserPageFailure may judge that an error needs no page (an empty result); then wbHome
        // keeps what it shows.
        const std::optional<TPageFailure> failure =
            BrowserPageFailure(BrowserErrorDomain(info.errorDomain()), info.errorCode(), info.errorString());
        if (failure)
            ShowFailure(FHome, HotSongsRequest(), *failure);
    }
}

void TfrmCenterView::wbHomeLoadFinished(bool ok)
{
    // Only the site's hot-songs page: the program's own pages are marked as they are made. The
    // script runs apart from the page's scripts, which cannot reach it.
    const QString scheme = FHome->url().scheme();
    if (!ok || (scheme != u"http" && scheme != u"https"))
        return;
    // The script is built from the library records and the program's strings; an empty script
    // means nothing is run.
    const QString script = HotSongsMarkScript(LibraryRecords(SettingsStore()), AppString);
    if (!script.isEmpty())
        FHome->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

void TfrmCenterView::sdYoutubeDoneString(const QString& page)
{
    // Service information is checked again before scraping; if it is missing, the reply is dropped
    // and a bad-address failure is shown.
    if (!FCurrentInfo.GetMDInfo()) {
        ShowFailure(FMain, FMainRequest, {EPageFailure::BadAddress});
        return;
    }
    QString error;
    // A scraping error is only logged: the entries read so far still decide between the no-match
    // notice and the result page.
    if (!ScrapeResultPage(page, TResultPatterns::FromSettings(), FSearchResult, error))
        DebugLog::LogTag(QStringLiteral("CenterView"), error);
    if (!HasShownEntry(FSearchResult)) {
        const QString status = NoMatchStatus(FMainRequest.Keyword, AppString);
        ShowNotice(FMain, MakeNoMatchHtml(FMainRequest.Keyword, AppString, TemplateFile("Tpl.NoticeFile")), status);
        ShowPageStatus(FMain, status);
        return;
    }
    // The page gets the current page number and marks for entries found in the library records.
    const TPageBuild build = MakeResultHtml(FSearchResult, FCurrentInfo.Page, TemplateFile("Tpl.ResultFile"), AppString,
                                            LibraryMarksOf(LibraryRecords(SettingsStore())));
    if (!build.Ok) {
        // A build error becomes a PageBuild failure with code 0, with the build error as its
        // detail.
        ShowFailure(FMain, FMainRequest, {EPageFailure::PageBuild, 0, build.Error});
        return;
    }
    LoadHtml(FMain, build.Html);
    // An empty status means the result page has come, so a message this browser put in the status
    // line is given back.
    ShowPageStatus(FMain, QString());
}

void TfrmCenterView::sdYouTubeCategoryDoneString(const QString& page)
{
    QString error;
    // As with results, a scraping error is only logged and the list is built from whatever was
    // read.
    if (!ScrapeKeywordPage(page, TKeywordPatterns::FromSettings(), FCategoryResult, error))
        DebugLog::LogTag(QStringLiteral("CenterView"), error);
    // The page info comes from the category and page that ShowKeywordList recorded.
    const TPageBuild build =
        MakeKeywordListHtml(FCategoryResult, KeywordPageInfoFromSettings(FCategoryID, FCategoryPage),
                            TemplateFile("Tpl.KeywordListFile"), AppString);
    if (!build.Ok) {
        ShowFailure(FCategory, FCategoryRequest, {EPageFailure::PageBuild, 0, build.Error});
        return;
    }
    LoadHtml(FCategory, build.Html);
    ShowPageStatus(FCategory, QString());
}

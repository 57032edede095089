// The pages the centre view shows instead of one it could not get: each cause of a real
// failed request told in the user's words of the English pack and of a translated one, the
// "Try again" link that repeats the request, and the page for a result page without entries.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>

#include "DemoSearch.h"
#include "DemoSite.h"
#include "PackStrings.h"
#include "TestSupport.h"
#include "common/NameValueList.h"
#include "net/SingleDownloader.h"
#include "net/TransferLimits.h"
#include "search/uCenterViewLinks.h"
#include "search/uCenterViewNotices.h"
#include "search/uCenterViewScraping.h"
#include "search/uPageFailure.h"
#include "search/uPageRequest.h"

namespace
{
// Path of the notice template that both the failure page and the no-match page are built from.
QString NoticeTemplate()
{
    return TemplateFilePath(QStringLiteral("res/notice.html"));
}

// A port that was free a moment ago: nobody listens there.
int ClosedPort()
{
    // Port 0 lets the system choose a free port. The server closes when it leaves scope on return,
    // so connecting to that port is refused.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    return server.serverPort();
}

// Why a real request of the transfer core for url failed.
TTransferError FetchError(const QString& url)
{
    // Runs one real string download and waits until either callback sets ended. The error stays
    // default-constructed if the download succeeds, and the caller's IsError check then fails.
    TSingleDownloader fetcher;
    fetcher.URL = url;
    bool ended = false;
    TTransferError error;
    // Both lambdas capture ended and error by reference, which are only valid while this function
    // is still waiting.
    fetcher.OnDoneString = [&](TSingleDownloader*, const QString&) { ended = true; };
    fetcher.OnError = [&](TSingleDownloader* sender) {
        error = sender->LastError();
        ended = true;
    };
    fetcher.GetString();
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return ended; }));
    return error;
}

// Short limits for the stall case, the program's own again afterwards.
class TShortStallLimit final
{
public:
    // The current limits are saved before they are changed, so the destructor puts back exactly
    // those. Only StallSeconds is lowered, to one second.
    TShortStallLimit() : FSaved(DefaultTransferLimits())
    {
        TTransferLimits limits = FSaved;
        limits.StallSeconds = 1;
        SetDefaultTransferLimits(limits);
    }
    ~TShortStallLimit() { SetDefaultTransferLimits(FSaved); }
    // Copying is disabled so the saved limits are restored exactly once.
    Q_DISABLE_COPY_MOVE(TShortStallLimit)

private:
    TTransferLimits FSaved;
};

// The href of the page's "Try again" link, as the browser reads it.
QString RetryHref(const QString& html)
{
    // Captures the href up to the next double quote. Only &amp; is turned back into &, which is
    // enough for links built by PageRequestLink. The result is empty when the page has no retry
    // link, which fails the comparison.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("class=\"retry\" href=\"([^\"]*)\"")).match(html);
    return m.hasMatch() ? m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")) : QString();
}

// Only Keyword and Page are set, and Kind keeps its default. The try-again test treats such
// requests as the Search kind.
TPageRequest SearchFor(const QString& keyword, int page)
{
    TPageRequest request;
    request.Keyword = keyword;
    request.Page = page;
    return request;
}
} // namespace

TEST(FailurePage, EachCauseIsToldInTheWordsOfThePack)
{
    TDemoSite site;
    ASSERT_TRUE(site.Start(0));
    const QString results = site.BaseUrl() + QStringLiteral("/results?search_query=rain");
    // Held for the whole test, so every fetch below runs under the one-second stall limit. The
    // program's limits return when the test ends.
    const TShortStallLimit shortStall;
    // Each row gives a URL that fails one way, the cause it must map to, a fragment of that
    // cause's text in the English and German packs, and a fragment of the English advice. The
    // refused row uses a just-closed port, and the name row uses a reserved .invalid name, which
    // never resolves. The other rows ask the demo site for a fault.
    const struct
    {
        const char* Name;
        QString Url;
        EPageFailure Reason;
        const char* English; // part of the reason in each pack
        const char* German;
        const char* Advice; // in English
    } rows[] = {
        {"refused", QStringLiteral("http://127.0.0.1:%1/results").arg(ClosedPort()), EPageFailure::NoConnection,
         "The site cannot be reached.", "Die Website ist nicht erreichbar.", "Check your internet connection"},
        {"unresolvable name", QStringLiteral("http://varnelo-test.invalid/results"), EPageFailure::UnknownHost,
         "The site's name could not be found.", "Der Name der Website wurde nicht gefunden.",
         "Check your internet connection"},
        {"stall", results + QStringLiteral("&fault=stall:3"), EPageFailure::Stalled, "The site stopped answering.",
         "Die Website antwortet nicht mehr.", "Try again in a moment."},
        {"404", results + QStringLiteral("&fault=404"), EPageFailure::NotFound,
         "The site has no such page (error 404).", "Diese Seite gibt es auf der Website nicht (Fehler 404).",
         "look for an update in the Help menu"},
        {"503", results + QStringLiteral("&fault=503"), EPageFailure::Busy,
         "The site is busy or has a problem (error 503).", "Die Website ist überlastet oder gestört (Fehler 503).",
         "Try again in a moment."},
    };
    // The keyword holds &, < and > so the checks can tell HTML escaping in the page apart from
    // plain text in the status line.
    const TPageRequest request = SearchFor(QStringLiteral("rain & <sun>"), 2);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TTransferError error = FetchError(row.Url);
        ASSERT_TRUE(error.IsError());
        // Detail must keep the transfer core's own error text unchanged; the advice is checked
        // only against the English pack.
        const TPageFailure failure = PageFailureOf(error);
        EXPECT_EQ(failure.Reason, row.Reason) << error.Text.toStdString();
        EXPECT_EQ(failure.Detail, error.Text);
        EXPECT_TRUE(PageFailureAdvice(failure, PackStrings(QString())).contains(QString::fromUtf8(row.Advice)));

        // An empty language means the built-in English pack alone. The subject line shows the
        // escaped keyword inside a key span, followed by the page number.
        const struct
        {
            const char* Language;
            const char* Reason;
            const char* Subject;
        } packs[] = {
            {"", row.English, "Results for <span class=\"key\">rain &amp; &lt;sun&gt;</span>, page 2"},
            {"Deutsch", row.German, "Ergebnisse für <span class=\"key\">rain &amp; &lt;sun&gt;</span>, Seite 2"},
        };
        for (const auto& pack : packs) {
            SCOPED_TRACE(pack.Language);
            const TAppStringFunc words = PackStrings(QString::fromUtf8(pack.Language));
            const TPageBuild page = MakeFailureHtml(request, failure, words, NoticeTemplate());
            ASSERT_TRUE(page.Ok) << page.Error.toStdString();
            EXPECT_TRUE(page.Html.contains(HtmlEscape(QString::fromUtf8(pack.Reason)))) << page.Html.toStdString();
            EXPECT_TRUE(page.Html.contains(QStringLiteral("<h1>") + QString::fromUtf8(pack.Subject) + u'<'));
            EXPECT_TRUE(page.Html.contains(HtmlEscape(error.Text)));
            // The raw keyword text must never reach the page, so no part of it can turn into
            // markup.
            EXPECT_FALSE(page.Html.contains(QStringLiteral("<sun>")));
            // The link text is whatever the pack gives for Page.TryAgain, so it follows the chosen
            // language.
            EXPECT_TRUE(page.Html.contains(u'>' + words(QStringLiteral("Page.TryAgain")) + QStringLiteral("</a>")));
            // The retry link must point back to the very same request, compared after &amp; is
            // unescaped.
            EXPECT_EQ(RetryHref(page.Html), PageRequestLink(request));

            // The status line is plain text, so the keyword appears quoted and unescaped there.
            const QString status = PageFailureStatus(request, failure, words);
            EXPECT_TRUE(status.contains(QString::fromUtf8(pack.Reason))) << status.toStdString();
            EXPECT_TRUE(status.contains(QStringLiteral("\"rain & <sun>\""))) << status.toStdString();
        }
    }
    site.Stop();
}

// "Try again" asks for the same thing again, through the links every page uses and only
// when the user clicked it.
TEST(FailurePage, TryAgainRepeatsTheSameRequest)
{
    // Covers all three request kinds. The search keyword mixes a comma, quotes, a percent escape
    // and text shaped like extra query parameters, all of which must stay inside the keyword after
    // the round trip through the link.
    TPageRequest hot;
    hot.Kind = EPageRequestKind::HotSongs;
    TPageRequest list;
    list.Kind = EPageRequestKind::KeywordList;
    list.CategoryID = 4;
    list.CategoryPage = 3;
    const TPageRequest words = SearchFor(QStringLiteral("caf\u00e9, \"live\" & 100%2C&PAGE=9"), 2);
    const TPageRequest first = SearchFor(QStringLiteral("rain"), 1);
    for (const TPageRequest& request : {words, first, hot, list}) {
        const QString link = PageRequestLink(request);
        SCOPED_TRACE(link.toStdString());
        const std::optional<TPageLink> read = ReadPageLink(link);
        ASSERT_TRUE(read.has_value());
        switch (request.Kind) {
        case EPageRequestKind::Search:
            EXPECT_EQ(read->Kind, EPageLinkKind::Action);
            EXPECT_EQ(read->Info.Action, UA_SEARCH);
            EXPECT_EQ(read->Keyword, request.Keyword);
            EXPECT_EQ(read->Info.Page, request.Page);
            break;
        case EPageRequestKind::HotSongs:
            EXPECT_EQ(read->Kind, EPageLinkKind::HotSongs);
            break;
        case EPageRequestKind::KeywordList:
            EXPECT_EQ(read->Kind, EPageLinkKind::Categories);
            EXPECT_EQ(read->CategoryID, 4);
            EXPECT_EQ(read->CategoryPage, 3);
            break;
        }
        // Whether a link acts depends on who started the navigation: the same link is refused when
        // a script starts it.
        EXPECT_EQ(DecideNavigation(link, true), ENavigationDecision::Act);
        EXPECT_EQ(DecideNavigation(link, false), ENavigationDecision::Refuse);
    }
}

// The hot-songs page is loaded by the browser: its errors are read into the same causes.
TEST(FailurePage, BrowserErrorsMeanTheSameCauses)
{
    // Each row pairs a browser error domain and code with the cause it must read as and the HTTP
    // status kept. A null reason means the error is not a page failure at all, as for a load
    // replaced by the next one.
    const struct
    {
        const char* Name;
        EBrowserErrorDomain Domain;
        int Code;
        std::optional<EPageFailure> Reason;
        int Status;
    } rows[] = {
        {"refused", EBrowserErrorDomain::Connection, -102, EPageFailure::NoConnection, 0},
        {"name not resolved", EBrowserErrorDomain::Connection, -105, EPageFailure::UnknownHost, 0},
        {"dns", EBrowserErrorDomain::Dns, -800, EPageFailure::UnknownHost, 0},
        {"timed out", EBrowserErrorDomain::Internal, -7, EPageFailure::Stalled, 0},
        {"reset", EBrowserErrorDomain::Connection, -101, EPageFailure::ConnectionBroke, 0},
        {"certificate", EBrowserErrorDomain::Certificate, -202, EPageFailure::Secure, 0},
        {"redirect loop", EBrowserErrorDomain::Http, -310, EPageFailure::Redirects, 0},
        {"empty answer", EBrowserErrorDomain::Http, -324, EPageFailure::BadAnswer, 0},
        {"404", EBrowserErrorDomain::HttpStatus, 404, EPageFailure::NotFound, 404},
        {"503", EBrowserErrorDomain::HttpStatus, 503, EPageFailure::Busy, 503},
        {"403", EBrowserErrorDomain::HttpStatus, 403, EPageFailure::HttpError, 403},
        {"replaced by the next load", EBrowserErrorDomain::Internal, -3, std::nullopt, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::optional<TPageFailure> failure =
            BrowserPageFailure(row.Domain, row.Code, QStringLiteral("net::ERR_SOMETHING"));
        // Presence must match before anything is read, so an unexpected missing failure fails the
        // row instead of being dereferenced.
        ASSERT_EQ(failure.has_value(), row.Reason.has_value());
        if (!failure)
            continue;
        EXPECT_EQ(failure->Reason, *row.Reason);
        EXPECT_EQ(failure->HttpStatus, row.Status);
        // A status is told as the transfer core tells it, not in the browser's page template.
        EXPECT_EQ(failure->Detail,
                  row.Status ? QStringLiteral("HTTP status %1").arg(row.Status) : QStringLiteral("net::ERR_SOMETHING"));
    }
}

// A result page in which the patterns find nothing (the site's pages changed) says so.
TEST(NoMatchPage, SaysNothingWasFoundForTheKeyword)
{
    // No request is made in this test: the result page is generated text, and only the service's
    // patterns are used.
    const TNameValueList info = DemoServiceInfo(QStringLiteral("http://127.0.0.1:1"));
    TResultPatterns patterns{
        info.Values(QStringLiteral("Pattern.entry")),       info.Values(QStringLiteral("Pattern.id")),
        info.Values(QStringLiteral("Pattern.title")),       info.Values(QStringLiteral("Pattern.duration")),
        info.Values(QStringLiteral("Pattern.popularity2")), info.Values(QStringLiteral("Pattern.pages"))};
    const QString sitePage = DemoResultPage(QStringLiteral("rain"), 1);
    TNameValueList found;
    QString error;
    // The unchanged patterns must find entries first, so the empty results below come from the
    // changed entry pattern and not from the page.
    ASSERT_TRUE(ScrapeResultPage(sitePage, patterns, found, error)) << error.toStdString();
    EXPECT_TRUE(HasShownEntry(found));

    // An entry pattern that matches nothing and an empty one must both leave nothing shown. The
    // scrape's return value is ignored here, since only what it leaves in the list matters.
    for (const QString& entry : {QStringLiteral("<li class=\"gone\">(.*)</li>"), QString()}) {
        SCOPED_TRACE(entry.toStdString());
        patterns.Entry = entry;
        TNameValueList list;
        ScrapeResultPage(sitePage, patterns, list, error);
        EXPECT_FALSE(HasShownEntry(list));
    }
    // Entries whose titles the patterns no longer find show nothing either.
    EXPECT_FALSE(HasShownEntry(TNameValueList({QStringLiteral("ID0=a"), QStringLiteral("DURATION0=1:00")})));

    // The keyword "<rain>" must appear in the heading with its quotes and angle brackets escaped,
    // in each pack's wording.
    const struct
    {
        const char* Language;
        const char* Heading;
        const char* Hint;
    } packs[] = {
        {"", "Nothing was found for &quot;&lt;rain&gt;&quot;", "its pages may have changed"},
        {"Deutsch", "Für &quot;&lt;rain&gt;&quot; wurde nichts gefunden", "ihre Seiten haben sich so geändert"},
    };
    for (const auto& pack : packs) {
        SCOPED_TRACE(pack.Language);
        const TAppStringFunc words = PackStrings(QString::fromUtf8(pack.Language));
        const TPageBuild page = MakeNoMatchHtml(QStringLiteral("<rain>"), words, NoticeTemplate());
        ASSERT_TRUE(page.Ok) << page.Error.toStdString();
        EXPECT_TRUE(
            page.Html.contains(QStringLiteral("<h2>") + QString::fromUtf8(pack.Heading) + QStringLiteral("</h2>")))
            << page.Html.toStdString();
        EXPECT_TRUE(page.Html.contains(QString::fromUtf8(pack.Hint)));
        EXPECT_TRUE(page.Html.contains(QStringLiteral("class=\"notice nomatch\"")));
        // Unlike a failure page, the no-match notice carries no retry link.
        EXPECT_FALSE(page.Html.contains(QStringLiteral("class=\"retry\"")));
        // The status line keeps the keyword quoted and unescaped.
        EXPECT_TRUE(NoMatchStatus(QStringLiteral("<rain>"), words).contains(QStringLiteral("\"<rain>\"")));
    }
}

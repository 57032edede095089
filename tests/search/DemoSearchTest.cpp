// The scraping, the pages and varnelo-cli against the demo site's own pages and patterns.
#include "DemoSearch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "DemoSite.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "common/MemIniFile.h"
#include "common/NameValueList.h"
#include "search/uCenterViewPages.h"
#include "search/uCenterViewScraping.h"

namespace
{
TResultPatterns ResultPatternsOf(const TNameValueList& info)
{
    // The six patterns are taken from the service information in the field order of
    // TResultPatterns, so that ScrapeResultPage gets entry, id, title, duration, popularity and
    // pages in the right slots.
    return {info.Values(QStringLiteral("Pattern.entry")),       info.Values(QStringLiteral("Pattern.id")),
            info.Values(QStringLiteral("Pattern.title")),       info.Values(QStringLiteral("Pattern.duration")),
            info.Values(QStringLiteral("Pattern.popularity2")), info.Values(QStringLiteral("Pattern.pages"))};
}

// The title as the result list holds it: the site escapes <, >, quotes and ampersands and
// the scraper undoes only the quotes and ampersands.
QString ListedTitle(const QString& title)
{
    QString t = title;
    // replace works in place, so it runs on a copy of the const argument.
    return t.replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
}

QString Duration(int seconds)
{
    // Minutes are not padded and seconds are padded to two digits. For example, 225 seconds give
    // "3:45" and 65 give "1:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

TEST(DemoSearch, ResultPagesScrapeIntoTenEntriesAndAPager)
{
    // No server is involved here. The page text comes from DemoResultPage, and the address only
    // fills in the service information.
    const TNameValueList info = DemoServiceInfo(QStringLiteral("http://127.0.0.1:1"));
    const QList<TDemoResult> results = DemoResults(QStringLiteral("summer rain"));
    ASSERT_EQ(results.size(), KDemoResultCount);
    for (int page = 1; page <= 3; ++page) {
        TNameValueList list;
        QString error;
        ASSERT_TRUE(
            ScrapeResultPage(DemoResultPage(QStringLiteral("summer rain"), page), ResultPatternsOf(info), list, error))
            << error.toStdString();
        const int first = (page - 1) * KDemoResultsPerPage;
        // The last page may be short. For example, 25 results at 10 per page give page 3 a first
        // index of 20 and a count of 5.
        const int count = std::min<int>(KDemoResultsPerPage, results.size() - first);
        for (int j = 0; j < count; ++j) {
            const TDemoResult& r = results[first + j];
            const QString n = QString::number(j);
            EXPECT_EQ(list.Values(QStringLiteral("ID") + n), r.Id) << "page " << page << " entry " << j;
            EXPECT_EQ(list.Values(QStringLiteral("TITLE") + n), ListedTitle(r.Title))
                << "page " << page << " entry " << j;
            // The scraped duration is turned back into a seconds count so it can be compared with
            // r.Duration.
            EXPECT_EQ(GetRuntimeLong(list.Values(QStringLiteral("DURATION") + n)), QString::number(r.Duration));
            const QString popularity = list.Values(QStringLiteral("POPULARITY") + n);
            // A result with negative Views has no view count. Its popularity is only pinned to
            // start with "4."; every other result must match PopularityFromViewCount of its count.
            if (r.Views < 0)
                EXPECT_TRUE(popularity.startsWith(QStringLiteral("4."))) << popularity.toStdString();
            else
                EXPECT_EQ(popularity, QString::number(PopularityFromViewCount(QString::number(r.Views))));
        }
        // Nothing is listed after the last entry, so the scraper took no more entries than the
        // page holds.
        EXPECT_TRUE(list.Values(QStringLiteral("ID") + QString::number(count)).isEmpty());
        EXPECT_EQ(list.Values(QStringLiteral("PAGE0")), u"1");
        EXPECT_EQ(list.Values(QStringLiteral("PAGE2")), u"3");
        // Every page lists pager entries 1 to 3 as PAGE0 to PAGE2, and the "Next" link must not
        // add a fourth.
        EXPECT_TRUE(list.Values(QStringLiteral("PAGE3")).isEmpty()) << "the \"Next\" link is no pager entry";
    }
}

TEST(DemoSearch, ChartPageSkipsPlaceholderAndKeepsTitlesWithoutArtist)
{
    const TNameValueList info = DemoServiceInfo(QStringLiteral("http://127.0.0.1:1"));
    const TKeywordPatterns patterns{info.Values(QStringLiteral("c_pattern_entry")),
                                    info.Values(QStringLiteral("c_pattern_title")),
                                    info.Values(QStringLiteral("c_pattern_artist"))};
    TNameValueList list;
    QString error;
    ASSERT_TRUE(ScrapeKeywordPage(DemoChartPage(1, 2), patterns, list, error)) << error.toStdString();
    // The count of 9 shows that the placeholder and sponsored rows were left out of the keywords.
    EXPECT_EQ(list.Values(QStringLiteral("KEYWORD_COUNT")), u"9");
    for (int a = 0; a < 9; ++a) {
        const QString keyword = list.Values(QStringLiteral("KEYWORD_") + QString::number(a));
        EXPECT_FALSE(keyword.contains(QStringLiteral("__title__")) || keyword.contains(QStringLiteral("Sponsored")));
        // Every keyword reads "artist - title" except entry 6, whose title has no artist and must
        // be kept as it is.
        EXPECT_EQ(keyword.contains(QStringLiteral(" - ")), a != 6) << keyword.toStdString();
    }
}

// Runs the built varnelo-cli with the demo site's service information.
class DemoSearchCli : public ::testing::Test
{
protected:
    // The site's address is read back later with BaseUrl rather than fixed here.
    void SetUp() override { ASSERT_TRUE(FSite.Start(0)); }
    void TearDown() override { FSite.Stop(); }

    // Passes each service information line as a "--set" pair before the command, so the CLI
    // scrapes this test's site. Its stdout is decoded as UTF-8 into out, and its stderr is echoed
    // for diagnosis.
    int RunCli(const QStringList& command, QString& out)
    {
        QStringList args;
        const TNameValueList info = DemoServiceInfo(FSite.BaseUrl());
        for (const QString& line : info.Lines())
            args << QStringLiteral("--set") << line;
        const TestSupport::TProgramRun run = TestSupport::RunProgram(QStringLiteral("varnelo-cli"), args + command);
        out = QString::fromUtf8(run.Out);
        std::cerr << run.Err.toStdString();
        return run.ExitCode;
    }

    TDemoSite FSite;
};

TEST_F(DemoSearchCli, SearchListsTwoPagesAndWritesThePage)
{
    const QString dir = TestSupport::ResetDataFolders();
    const QList<TDemoResult> results = DemoResults(QStringLiteral("caf\u00e9 sol"));
    for (int page = 1; page <= 2; ++page) {
        const QString html = dir + QStringLiteral("/page%1.html").arg(page);
        QString out;
        ASSERT_EQ(RunCli({QStringLiteral("search"), QStringLiteral("caf\u00e9 sol"), QStringLiteral("--page"),
                          QString::number(page), QStringLiteral("--html"), html},
                         out),
                  0);
        // SkipEmptyParts drops the empty piece after the final newline. The expected size is then
        // one line per entry plus the pager line.
        const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), KDemoResultsPerPage + 1) << out.toStdString();
        for (int j = 0; j < KDemoResultsPerPage; ++j) {
            const TDemoResult& r = results[(page - 1) * KDemoResultsPerPage + j];
            const QStringList fields = lines[j].split(u'\t');
            // The five tab-separated fields are the index, the identifier, the title, the duration
            // and one more field that is not checked here.
            ASSERT_EQ(fields.size(), 5) << lines[j].toStdString();
            EXPECT_EQ(fields[0], QString::number(j));
            EXPECT_EQ(fields[1], r.Id);
            EXPECT_EQ(fields[2], r.Title) << "decoded, as the window shows it";
            EXPECT_EQ(fields[3], Duration(r.Duration));
        }
        // The current page is shown in brackets.
        EXPECT_EQ(lines.last(), page == 1 ? u"pages: [1] 2 3" : u"pages: 1 [2] 3");

        // The page shows every entry's title as the site shows it, with the program's links.
        const QString written = QString::fromUtf8(TestSupport::ReadFile(html));
        for (int j = 0; j < KDemoResultsPerPage; ++j) {
            const TDemoResult& r = results[(page - 1) * KDemoResultsPerPage + j];
            // The written page holds each title HTML-escaped, and its link parameters are joined
            // with "&amp;".
            EXPECT_TRUE(written.contains(u'>' + HtmlEscape(r.Title) + QStringLiteral("</a>"))) << r.Title.toStdString();
            EXPECT_TRUE(
                written.contains(QStringLiteral("xmd:ACTION=Download&amp;ID=%1&amp;PID=%2&amp;").arg(r.Id).arg(j)));
        }
        EXPECT_EQ(written.count(QStringLiteral("class=\"entry ")), KDemoResultsPerPage);
    }
    // Each of the two runs fetched exactly one results page.
    EXPECT_EQ(FSite.RequestCount(QStringLiteral("/results")), 2);
}

// Titles and identifiers reach the terminal without the control characters a hostile site
// put into them, also those written as character references: no escape sequence, and no
// forged line or column. Titles read as the window shows them.
TEST_F(DemoSearchCli, ControlCharactersOfTheSiteNeverReachTheTerminal)
{
    TestSupport::ResetDataFolders();
    QString out;
    ASSERT_EQ(RunCli({QStringLiteral("search"), QStringLiteral("hostile")}, out), 0);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    bool sawHostile = false;
    bool sawEncoded = false;
    // The last line is the pager line, so only the entry lines are checked.
    for (const QString& line : lines.mid(0, lines.size() - 1)) {
        EXPECT_EQ(line.count(u'\t'), 4) << line.toStdString();
        for (const QChar c : line)
            EXPECT_TRUE(c == u'\t' || (c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F)))
                << line.toStdString();
        // The control character before "[2J" is shown as U+FFFD while the rest of the title stays.
        sawHostile = sawHostile || line.contains(QStringLiteral("Escape\uFFFD[2J"));
        // A control character written as a character reference is replaced the same way after
        // decoding, here on both sides of "[2J".
        sawEncoded = sawEncoded || line.contains(QStringLiteral("Referenced\uFFFD[2J\uFFFD"));
    }
    EXPECT_TRUE(sawHostile) << out.toStdString();
    EXPECT_TRUE(sawEncoded) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\thx7\tTom & Jerry's \"Live\" <Acoustic>\t"))) << out.toStdString();
    EXPECT_FALSE(out.contains(u'\r'));
}

TEST_F(DemoSearchCli, CategoriesAndKeywords)
{
    const QString dir = TestSupport::ResetDataFolders();
    QString out;
    ASSERT_EQ(RunCli({QStringLiteral("categories"), QStringLiteral("--html"), dir + QStringLiteral("/c.html")}, out),
              0);
    // The category name's "/" reaches the terminal as " & ", followed by the category's address on
    // the test site.
    EXPECT_TRUE(out.contains(QStringLiteral("1\tRock & Metal\t") + FSite.BaseUrl() + QStringLiteral("/charts?cat=1")));
    const QString overview = QString::fromUtf8(TestSupport::ReadFile(dir + QStringLiteral("/c.html")));
    // The written overview keeps the order of the categories.
    EXPECT_LT(overview.indexOf(QStringLiteral("Electronic")), overview.indexOf(QStringLiteral("More &amp; Other")));

    ASSERT_EQ(RunCli({QStringLiteral("keywords"), QStringLiteral("1"), QStringLiteral("--page"), QStringLiteral("2"),
                      QStringLiteral("--html"), dir + QStringLiteral("/k.html")},
                     out),
              0);
    // Page 2 of the keywords printed ten lines in all.
    EXPECT_EQ(out.count(u'\n'), 10) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("page 2 of 3")));
    const QString keywords = QString::fromUtf8(TestSupport::ReadFile(dir + QStringLiteral("/k.html")));
    EXPECT_TRUE(keywords.contains(QStringLiteral("Rock/Metal: Top Songs")));
    EXPECT_TRUE(keywords.contains(QStringLiteral("<b>2</b>")));
    // The keyword listing needed only one chart request.
    EXPECT_EQ(FSite.RequestCount(QStringLiteral("/charts")), 1);

    // A category number that does not exist ends with exit code 1.
    EXPECT_EQ(RunCli({QStringLiteral("keywords"), QStringLiteral("42")}, out), 1);
}

// The command line reads the category count as the pages do: capped at 10 000.
TEST(CategoriesCli, CountIsCappedAsForThePages)
{
    const struct
    {
        const char* Count;
        int Lines;
    } rows[] = {{"3", 3}, {"10001", 10000}, {"2147483647", 10000}, {"99999999999", 0}, {"-4", 0}, {"x", 0}};
    for (const auto& row : rows) {
        const TestSupport::TProgramRun run = TestSupport::RunProgram(
            QStringLiteral("varnelo-cli"),
            {QStringLiteral("--set"), QStringLiteral("categories_count=") + QString::fromLatin1(row.Count),
             QStringLiteral("--set"), QStringLiteral("c_0_name=Rock/Metal"), QStringLiteral("--set"),
             QStringLiteral("c_0_url=http://h/0"), QStringLiteral("categories")});
        EXPECT_EQ(run.ExitCode, 0) << row.Count << ": " << run.Err.toStdString();
        // Lines are printed for every counted index, even though only c_0 is set.
        EXPECT_EQ(run.Out.count('\n'), row.Lines) << row.Count;
        if (row.Lines > 0) {
            // The name "Rock/Metal" is printed as "Rock & Metal".
            EXPECT_TRUE(run.Out.startsWith("0\tRock & Metal\thttp://h/0\n")) << row.Count;
        }
        // ReadServiceCount with a default of 0 must give the same number as the CLI's line count,
        // tying the command line to the page code.
        EXPECT_EQ(ReadServiceCount(QString::fromLatin1(row.Count), 0), row.Lines) << row.Count;
    }
}

TEST_F(DemoSearchCli, MissingServiceInformationIsAnError)
{
    // No "--set" lines are given, so the CLI has no service information even though the site runs.
    const TestSupport::TProgramRun run =
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), {QStringLiteral("search"), QStringLiteral("anything")});
    EXPECT_GT(run.ExitCode, 0) << "ends by itself with an error";
    EXPECT_TRUE(run.Out.isEmpty());
}

TEST(DemoSearch, ServiceInformationSurvivesTheConstantFileAndModifyLines)
{
    const QString base = QStringLiteral("http://127.0.0.1:4321");
    const TNameValueList info = DemoServiceInfo(base);
    TMemIniFile constFile;
    constFile.SetText(DemoServiceInfoConstFile(base));
    const QStringList modify = DemoServiceInfoModifyLines(base).split(u'\n', Qt::SkipEmptyParts);
    // There must be exactly one modify line per service information entry.
    ASSERT_EQ(modify.size(), info.Count());
    for (int i = 0; i < info.Count(); ++i) {
        const QString name = info.Names(i);
        // The "<missing>" default makes an absent key fail visibly instead of matching an empty
        // value.
        EXPECT_EQ(constFile.ReadString(QStringLiteral("setting"), name, QStringLiteral("<missing>")),
                  info.ValueFromIndex(i))
            << name.toStdString();
        // info[i] is the whole "name=value" line, so each modify line is that line with the
        // "__MODIFY__." prefix.
        EXPECT_EQ(modify[i], QStringLiteral("__MODIFY__.") + info[i]);
    }
    // These keys must all be present in the demo site's service information.
    for (const char* key :
         {"SearchKeyURL",     "DownloadURL",         "Pattern.entry", "Pattern.id",       "Pattern.title",
          "Pattern.duration", "Pattern.popularity2", "Pattern.pages", "categories_count", "c_pattern_entry",
          "c_pattern_title",  "c_pattern_artist",    "c_pages",       "c_pagetitle",      "WatchPattern",
          "WatchPattern2",    "FLVSplitStr",         "FLVNeedDecode", "FLVGetVideoURI",   "WatchURL",
          "GetInfoURL",       "GetMethod",           "FLVURLFormat"})
        EXPECT_GE(info.IndexOfName(QString::fromUtf8(key)), 0) << key;
}

TEST(DemoSearch, ProgramPrintsTheModifyLines)
{
    const TestSupport::TProgramRun run =
        TestSupport::RunProgram(QStringLiteral("varnelo-demo-site"),
                                {QStringLiteral("--port"), QStringLiteral("4321"), QStringLiteral("--service-info")});
    EXPECT_EQ(run.ExitCode, 0);
    // The printed lines must equal the modify lines built for the same port on 127.0.0.1.
    EXPECT_EQ(QString::fromUtf8(run.Out), DemoServiceInfoModifyLines(QStringLiteral("http://127.0.0.1:4321")));
}

/*
 * Checks the page builders that turn a name/value list of scraped entries, categories or keywords
 * into HTML through a template and a word lookup. Most tests use small fixture templates that
 * print one prefixed CR LF line per entry, pager item or category, so Rows can pick those fields
 * out and compare them. Later tests use the installed templates and look for links, words and
 * library marks in the finished page. MakeResultHtml writes VCOUNT back into the list it is given,
 * so those tests keep the list in a variable and read it after the build.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "PackStrings.h"
#include "TestSupport.h"
#include "common/NameValueList.h"
#include "common/TextFunctions.h"
#include "search/uCenterViewPages.h"

namespace
{
// The rendered lines that start with prefix, prefix removed.
QStringList Rows(const QString& html, const QString& prefix)
{
    // Lines are split on CR LF only, so a fixture line that ends in a bare LF stays joined to the
    // next one.
    QStringList rows;
    for (const QString& line : html.split(QStringLiteral("\r\n")))
        if (line.startsWith(prefix))
            rows.append(line.mid(prefix.size()));
    return rows;
}

TNameValueList ListOf(const QStringList& lines)
{
    return TNameValueList(lines);
}

const TAppStringFunc& English()
{
    // Built once on first use and shared by every test that calls English().
    static const TAppStringFunc words = PackStrings(QString());
    return words;
}

QString Fixture(const char* name)
{
    // Fixture templates are looked up under search/ by TestSupport; the name is read as UTF-8.
    return TestSupport::FixturePath(QStringLiteral("search/") + QString::fromUtf8(name));
}
} // namespace

TEST(ResultPage, ShownAndSkippedEntries)
{
    // In the first case entry 2 lacks DURATION and is not shown, yet IDs 3 and 4 keep their
    // numbers and VCOUNT is 5. The white/gray class alternates over shown rows (0 white, 1 gray, 3
    // white, 4 gray), not over IDs. A missing ID1 ends the walk, so entry 2 is never reached.
    const struct
    {
        const char* name;
        QStringList lines;
        QStringList entries; // ID|class|YT_ID
        const char* vcount;
    } cases[] = {
        {"entry without duration is skipped but counted",
         {"ID0=a", "TITLE0=A", "DURATION0=1:00", "ID1=b", "TITLE1=B", "DURATION1=1:00", "ID2=c", "TITLE2=C", "ID3=d",
          "TITLE3=D", "DURATION3=1:00", "ID4=e", "TITLE4=E", "DURATION4=1:00"},
         {"0|downloadtab_white|a", "1|downloadtab_gray|b", "3|downloadtab_white|d", "4|downloadtab_gray|e"},
         "5"},
        {"walk ends at the first missing identifier",
         {"ID0=a", "TITLE0=A", "DURATION0=1:00", "TITLE1=B", "DURATION1=1:00", "ID2=c", "TITLE2=C", "DURATION2=1:00"},
         {"0|downloadtab_white|a"},
         "1"},
        {"entry without title is skipped",
         {"ID0=a", "DURATION0=1:00", "ID1=b", "TITLE1=B", "DURATION1=1:00"},
         {"1|downloadtab_white|b"},
         "2"},
        {"empty list", {"SEARCHKEY=x"}, {}, "0"},
    };
    for (const auto& c : cases) {
        TNameValueList list = ListOf(c.lines);
        // Page 1 is the current page; the list must stay mutable because the build adds VCOUNT to
        // it.
        const TPageBuild page = MakeResultHtml(list, 1, Fixture("result_vars.html"), English());
        ASSERT_TRUE(page.Ok) << c.name << ": " << page.Error.toStdString();
        QStringList entries;
        for (const QString& row : Rows(page.Html, QStringLiteral("E ")))
            entries.append(row.section(u'|', 0, 2));
        EXPECT_EQ(entries, c.entries) << c.name;
        // VCOUNT counts every identifier walked, shown or skipped: 5 in the first case, 2 when
        // entry 0 lacks a title, 0 when there is no ID0.
        EXPECT_EQ(list.Values(QStringLiteral("VCOUNT")), QString::fromUtf8(c.vcount)) << c.name;
    }
}

TEST(ResultPage, EntryValues)
{
    TNameValueList list = ListOf({
        "SearchKey=piano & \"strings\"",
        "ID0=a1-_B",
        "TITLE0=Tom & Jerry's \"Live\"",
        "DURATION0=<span class=\"d\">3:45</span>",
        "POPULARITY0=4.5",
        "ID1=x'\"><script>alert(1)</script>&ACTION=Download&ID=evil",
        "TITLE1=<img src=x onerror=alert(1)>",
        "DURATION1=<b onmouseover=alert(1)>1:00</b>",
        "POPULARITY1=60",
        "ID2=c",
        "TITLE2=Rock &amp; Roll &lt;Live&gt; &#233;t&#xE9; &bogus; &#0; & more",
        "DURATION2=&nbsp;2:00",
    });
    const TPageBuild page = MakeResultHtml(list, 1, Fixture("result_vars.html"), English());
    ASSERT_TRUE(page.Ok) << page.Error.toStdString();
    // The search key is HTML-escaped: the & and both double quotes become entities.
    EXPECT_EQ(Rows(page.Html, QStringLiteral("KEY=")).value(0).section(u'|', 0, 0), u"piano &amp; &quot;strings&quot;");
    const QStringList rows = Rows(page.Html, QStringLiteral("E "));
    ASSERT_EQ(rows.size(), 3);
    const QStringList ordinary = rows[0].split(u'|');
    // ID|class|YT_ID|YT_TITLE|YT_TITLE_URL|RUN_TIME|YT_LONG|POPULARITY|APP_PATH
    EXPECT_EQ(ordinary[2], u"a1-_B");
    // Titles are HTML-escaped, with the apostrophe written as &#39;.
    EXPECT_EQ(ordinary[3], u"Tom &amp; Jerry&#39;s &quot;Live&quot;");
    // The title URL is percent-encoded twice (& gives %26, then %2526; " gives %22, then %2522)
    // and then HTML-escaped, which is why the apostrophe shows as &#39;.
    EXPECT_EQ(ordinary[4], u"Tom+%2526+Jerry&#39;s+%2522Live%2522");
    // Tags around the duration are stripped before it is shown.
    EXPECT_EQ(ordinary[5], u"3:45");
    // 225 seconds = 3 × 60 + 45.
    EXPECT_EQ(ordinary[6], u"225");
    // The popularity 4.5 is rendered as 45.
    EXPECT_EQ(ordinary[7], u"45");
    EXPECT_TRUE(ordinary[8].startsWith(QStringLiteral("file:///"))) << ordinary[8].toStdString();
    EXPECT_TRUE(ordinary[8].endsWith(u'/'));

    const QStringList hostile = rows[1].split(u'|');
    // In the identifier, the & and = that would start new link parameters become %26 and %3D, and
    // the markup characters are percent-encoded; only the apostrophe is HTML-escaped instead.
    EXPECT_EQ(hostile[2], u"x&#39;%22%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E%26ACTION%3DDownload%26ID%3Devil");
    EXPECT_EQ(hostile[3], u"&lt;img src=x onerror=alert(1)&gt;");
    // A title that is nothing but a tag leaves an empty title URL, since tags are stripped before
    // encoding.
    EXPECT_EQ(hostile[4], u"");
    EXPECT_EQ(hostile[5], u"1:00");
    // The site's own character references read as on the site; the rest is text.
    EXPECT_EQ(rows[2].split(u'|')[3], u"Rock &amp; Roll &lt;Live&gt; \u00e9t\u00e9 &amp;bogus; &amp;#0; &amp; more");
    // &nbsp; is decoded to U+00A0 and kept in the run time as that character.
    EXPECT_EQ(rows[2].split(u'|')[5], u"\u00a02:00");
    // Covers the fields not compared one by one above as well, such as YT_LONG, POPULARITY and
    // APP_PATH.
    for (const QString& field : hostile)
        EXPECT_FALSE(field.contains(u'<') || field.contains(u'"') || field.contains(u'>')) << field.toStdString();
}

TEST(ResultPage, PagerMarksTheCurrentPage)
{
    // The pager item whose text equals the current page number has its first two fields empty and
    // its number in CURRENTPAGE. Every other item, even a non-numeric one like "next", becomes a
    // link whose PAGE_ID is percent-encoded and whose PAGE is HTML-escaped.
    const struct
    {
        const char* name;
        QStringList pages;
        int current;
        QStringList expected; // PAGE|PAGE_ID|CURRENTPAGE
    } cases[] = {
        {"middle page", {"PAGE0=1", "PAGE1=2", "PAGE2=3"}, 2, {"1|1|", "||2", "3|3|"}},
        {"not a number", {"PAGE0=next", "PAGE1=1"}, 1, {"next|next|", "||1"}},
        {"hostile pager text",
         {"PAGE0=2\"><a href=x>&PAGE=9"},
         1,
         {"2&quot;&gt;&lt;a href=x&gt;&amp;PAGE=9|2%22%3E%3Ca+href%3Dx%3E%26PAGE%3D9|"}},
        {"no pager", {}, 1, {}},
    };
    for (const auto& c : cases) {
        TNameValueList list = ListOf(c.pages);
        // A list with no PAGE lines yields no pager rows at all.
        const TPageBuild page = MakeResultHtml(list, c.current, Fixture("result_vars.html"), English());
        ASSERT_TRUE(page.Ok) << c.name;
        EXPECT_EQ(Rows(page.Html, QStringLiteral("P ")), c.expected) << c.name;
    }
}

TEST(CategoryPage, MoreAndOtherComesLast)
{
    // A category named More/Other is moved after the others; when there is none, one is appended
    // with ID 0. A '/' in any name shows as " & ", and names are URL-decoded ("R%26B+Soul" reads
    // "R&B Soul") before HTML-escaping. A non-numeric count reads no categories, leaving only the
    // appended entry.
    const struct
    {
        const char* name;
        QStringList lines;
        QStringList expected;
    } cases[] = {
        {"named more",
         {"categories_count=3", "0_name=Pop", "1_name=More/Other", "2_name=Rock/Metal"},
         {"0|Pop", "2|Rock &amp; Metal", "1|More &amp; Other"}},
        {"no more category",
         {"categories_count=2", "0_name=Pop", "1_name=R%26B+Soul"},
         {"0|Pop", "1|R&amp;B Soul", "0|More &amp; Other"}},
        {"hostile name",
         {"categories_count=1", "0_name=<script>alert(1)</script>"},
         // "/" in a name is shown as " & ".
         {"0|&lt;script&gt;alert(1)&lt; &amp; script&gt;", "0|More &amp; Other"}},
        {"count not a number", {"categories_count=many", "0_name=Pop"}, {"0|More &amp; Other"}},
    };
    for (const auto& c : cases) {
        const TPageBuild page = MakeCategoryHtml(ListOf(c.lines), Fixture("categories_vars.html"), English());
        ASSERT_TRUE(page.Ok) << c.name << ": " << page.Error.toStdString();
        EXPECT_EQ(Rows(page.Html, QStringLiteral("C ")), c.expected) << c.name;
    }

    // "50%" is not valid percent-encoding, so decoding fails and the build reports an error
    // instead of a page.
    const TPageBuild broken =
        MakeCategoryHtml(ListOf({"categories_count=1", "0_name=50%"}), Fixture("categories_vars.html"), English());
    EXPECT_FALSE(broken.Ok);
    EXPECT_FALSE(broken.Error.isEmpty());
}

TEST(KeywordPage, KeywordsPagerAndTitle)
{
    const TNameValueList list =
        ListOf({"categories_count=2", "0_name=Pop", "1_name=Rock/Metal", "KEYWORD_0=Artist - Song",
                "KEYWORD_1=<img src=x onerror=alert(1)> & Caf\u00e9", "KEYWORD_COUNT=2"});
    // CategoryID 1 picks "Rock/Metal" for the title; CategoryPage 2 of Pages 3 is the current
    // pager item.
    TKeywordPageInfo info;
    info.CategoryID = 1;
    info.CategoryPage = 2;
    info.Pages = 3;
    info.PageTitle = QStringLiteral(" Top 100");
    const TPageBuild page = MakeKeywordListHtml(list, info, Fixture("keywordlist_vars.html"), English());
    ASSERT_TRUE(page.Ok) << page.Error.toStdString();
    // The title joins the category name and PageTitle as they are, so here the '/' is not turned
    // into " & ".
    EXPECT_EQ(Rows(page.Html, QStringLiteral("T ")), QStringList{QStringLiteral("Rock/Metal Top 100")});
    // Each keyword row is its search URL text, then its escaped label. The URL text is encoded
    // once, with spaces as '+' and é as its UTF-8 bytes %C3%A9.
    EXPECT_EQ(Rows(page.Html, QStringLiteral("K ")),
              (QStringList{QStringLiteral("Artist+-+Song|Artist - Song"),
                           QStringLiteral("%3Cimg+src%3Dx+onerror%3Dalert(1)%3E+%26+Caf%C3%A9|"
                                          "&lt;img src=x onerror=alert(1)&gt; &amp; Caf\u00e9")}));
    // The current page is bold; the other pages link to the same category with their page number,
    // counted from 1, and their & is not escaped.
    EXPECT_EQ(Rows(page.Html, QStringLiteral("P ")),
              (QStringList{QStringLiteral("<a href=\"xmd:ACTION=Categories&CATEGORYID=1&CATEGORYPAGE=1\">1</a>"),
                           QStringLiteral("<b>2</b>"),
                           QStringLiteral("<a href=\"xmd:ACTION=Categories&CATEGORYID=1&CATEGORYPAGE=3\">3</a>")}));

    // With one page, or with a zero or negative count, no pager is rendered.
    for (int pages : {1, 0, -4}) {
        info.Pages = pages;
        const TPageBuild single = MakeKeywordListHtml(list, info, Fixture("keywordlist_vars.html"), English());
        ASSERT_TRUE(single.Ok);
        EXPECT_TRUE(Rows(single.Html, QStringLiteral("P ")).isEmpty()) << "c_pages " << pages;
    }
}

TEST(Pages, MissingTemplateStopsTheBuild)
{
    TNameValueList list;
    // A template path inside the reset data folder that no test creates.
    const QString missing = TestSupport::ResetDataFolders() + QStringLiteral("/none.html");
    EXPECT_FALSE(MakeResultHtml(list, 1, missing, English()).Ok);
    EXPECT_FALSE(MakeCategoryHtml(list, missing, English()).Ok);
    const TPageBuild keyword = MakeKeywordListHtml(list, TKeywordPageInfo(), missing, English());
    EXPECT_FALSE(keyword.Ok);
    // The error text names the file that could not be read.
    EXPECT_TRUE(keyword.Error.contains(QStringLiteral("none.html"))) << keyword.Error.toStdString();
}

// One template per page serves every shipped language, each in its own words.
TEST(Pages, InstalledTemplatesCarryTheProgramsLinksAndEachPacksWords)
{
    // Each shipped pack is loaded in turn, starting with the one English() uses.
    for (const QString language : {"", "Deutsch", "Français", "Español"}) {
        SCOPED_TRACE(language.toStdString());
        const TAppStringFunc words = PackStrings(language);
        const auto page = [](const char* name) {
            return TemplateFilePath(QStringLiteral("res\\%1.html").arg(QLatin1String(name)));
        };
        const auto expectWords = [&](const TPageBuild& build, std::initializer_list<const char*> names) {
            // The html lang attribute must come from the pack's Page.Language word.
            EXPECT_TRUE(build.Html.contains(QStringLiteral("<html lang=\"%1\">").arg(words("Page.Language"))));
            for (const char* name : names) {
                const QString text = words(QLatin1String(name));
                ASSERT_FALSE(text.isEmpty()) << name;
                // Words are looked for HTML-escaped, since the builders escape every pack word.
                EXPECT_TRUE(build.Html.contains(HtmlEscape(text))) << name;
            }
            // No {T_…} placeholder may be left unreplaced in the finished page.
            EXPECT_FALSE(build.Html.contains(QRegularExpression(QStringLiteral("\\{T_\\w+\\}"))));
        };
        TNameValueList result = ListOf(
            {"SearchKey=piano", "ID0=a1", "TITLE0=Song A", "DURATION0=3:45", "POPULARITY0=40", "PAGE0=1", "PAGE1=2"});
        const TPageBuild resultPage = MakeResultHtml(result, 1, page("result"), words);
        ASSERT_TRUE(resultPage.Ok) << resultPage.Error.toStdString();
        // Links carry the entry's ID, its index as PID, the URL form of the title and the length
        // in seconds (225 for 3:45), with & written as &amp; inside the attribute.
        for (const char* expected :
             {"xmd:ACTION=Play&amp;ID=a1&amp;PID=0&amp;TITLE=Song+A&amp;LONG=225",
              "xmd:ACTION=Download&amp;ID=a1&amp;PID=0&amp;TITLE=Song+A&amp;LONG=225", "xmd:ACTION=FlipPage&amp;PAGE=2",
              "id=\"entry0\"", "downloadtab_white", ">piano<", "data-pop=\"40\" data-pop-label=\""})
            EXPECT_TRUE(resultPage.Html.contains(QString::fromUtf8(expected))) << expected;
        // Page.ResultsFor is escaped first and then takes the key, wrapped in its span, in place
        // of %1, so the span's own markup stays unescaped.
        EXPECT_TRUE(resultPage.Html.contains(
            HtmlEscape(words("Page.ResultsFor")).arg(QStringLiteral("<span class=\"key\">piano</span>"))));
        EXPECT_TRUE(resultPage.Html.contains(
            QStringLiteral("aria-label=\"%1: Song A\"").arg(HtmlEscape(words("Page.Result.Preview")))));
        expectWords(resultPage, {"Page.Result.Title", "Page.Result.Hint", "Page.Result.Preview",
                                 "Page.Result.Popularity", "Page.Result.Playing", "Page.Result.Added",
                                 "Page.Result.Download", "Page.Result.Empty", "Page.Result.EmptyHint"});

        TNameValueList categories = ListOf({"categories_count=2", "0_name=Pop", "1_name=More/Other", "1_url=x"});
        const TPageBuild categoryPage = MakeCategoryHtml(categories, page("categories"), words);
        ASSERT_TRUE(categoryPage.Ok) << categoryPage.Error.toStdString();
        // The More/Other category keeps its own ID 1 in its link rather than being renumbered.
        EXPECT_TRUE(categoryPage.Html.contains(QStringLiteral("xmd:ACTION=Categories&amp;CATEGORYID=1\"")));
        expectWords(categoryPage, {"Page.Categories.Title", "Page.Categories.Hint"});

        // The category list is reused, with one keyword added, for the keyword page.
        categories.Add(QStringLiteral("KEYWORD_0=Artist - Song"));
        categories.Add(QStringLiteral("KEYWORD_COUNT=1"));
        // Category 0 on page 1 of 2: the title reads "Pop chart", and page 2 is a link.
        const TPageBuild keywordPage = MakeKeywordListHtml(
            categories, TKeywordPageInfo{0, 1, 2, QStringLiteral(" chart")}, page("keywordlist"), words);
        ASSERT_TRUE(keywordPage.Ok) << keywordPage.Error.toStdString();
        // The pager link is matched with raw & here, unlike the &amp; in the keyword's search
        // link.
        for (const char* expected : {"xmd:ACTION=Search&amp;KEYWORD=Artist+-+Song", "Pop chart",
                                     "xmd:ACTION=Categories&CATEGORYID=0&CATEGORYPAGE=2", "xmd:ACTION=Category"})
            EXPECT_TRUE(keywordPage.Html.contains(QString::fromUtf8(expected))) << expected;
        expectWords(keywordPage,
                    {"Page.Keywords.Back", "Page.Keywords.Search", "Page.Keywords.Empty", "Page.Keywords.EmptyHint"});

        // The loading page takes no list; only its words are checked.
        const TPageBuild loadingPage = MakeLoadingHtml(page("loading"), words);
        ASSERT_TRUE(loadingPage.Ok) << loadingPage.Error.toStdString();
        expectWords(loadingPage, {"Page.Loading.Title", "Page.Loading"});
    }
}

// Songs of the library are marked in the pack's words, with the date they were saved as the
// tool tip; a song whose file is gone reads "downloaded before"; other songs carry no mark.
TEST(ResultPage, SongsOfTheLibraryAreMarked)
{
    // The saving time the library lookup reports for both stored songs.
    const QDateTime saved(QDate(2026, 5, 17), QTime(14, 30), Qt::UTC);
    // Answers by identifier: "kept" still has its file, "gone" has lost it, and any other ID is
    // not in the library.
    const TLibraryMarkFunc library = [&](const QString& id) -> std::optional<TLibraryMark> {
        if (id == u"kept")
            return TLibraryMark{true, saved};
        if (id == u"gone")
            return TLibraryMark{false, saved};
        return std::nullopt;
    };
    // The tool tip shows the time in the short local format, HTML-escaped like all other page
    // text.
    const QString tip = HtmlEscape(ShortLocalDateTime(saved));
    for (const QString language : {"", "Deutsch", "Français", "Español"}) {
        SCOPED_TRACE(language.toStdString());
        const TAppStringFunc words = PackStrings(language);
        TNameValueList result = ListOf({"SearchKey=piano", "ID0=kept", "TITLE0=Kept", "DURATION0=3:45", "ID1=other",
                                        "TITLE1=Other", "DURATION1=1:00", "ID2=gone", "TITLE2=Gone", "DURATION2=2:00"});
        const TPageBuild page =
            MakeResultHtml(result, 1, TemplateFilePath(QStringLiteral("res/result.html")), words, library);
        ASSERT_TRUE(page.Ok) << page.Error.toStdString();
        // The entries in order, each with the mark it carries.
        const QStringList entries = page.Html.split(QStringLiteral("<li class=\"entry")).mid(1);
        ASSERT_EQ(entries.size(), 3);
        ASSERT_FALSE(words("Page.Result.InLibrary").isEmpty());
        ASSERT_FALSE(words("Page.Result.DownloadedBefore").isEmpty());
        // Page.Result.SavedOn is escaped, and its %1 then takes the escaped date; the label is the
        // escaped InLibrary word.
        EXPECT_TRUE(entries[0].contains(
            QStringLiteral("<span class=\"library kept\" title=\"%1\">%2</span>")
                .arg(HtmlEscape(words("Page.Result.SavedOn")).arg(tip), HtmlEscape(words("Page.Result.InLibrary")))))
            << entries[0].toStdString();
        EXPECT_FALSE(entries[1].contains(QStringLiteral("class=\"library"))) << entries[1].toStdString();
        EXPECT_TRUE(entries[2].contains(QStringLiteral("<span class=\"library gone\" title=\"%1\">%2</span>")
                                            .arg(HtmlEscape(words("Page.Result.SavedOn")).arg(tip),
                                                 HtmlEscape(words("Page.Result.DownloadedBefore")))))
            << entries[2].toStdString();
    }
    // Without the library, no entry is marked.
    TNameValueList result = ListOf({"ID0=kept", "TITLE0=Kept", "DURATION0=3:45"});
    const TPageBuild plain = MakeResultHtml(result, 1, TemplateFilePath(QStringLiteral("res/result.html")), English());
    // Called without the library argument, MakeResultHtml marks nothing.
    EXPECT_FALSE(plain.Html.contains(QStringLiteral("class=\"library"))) << plain.Html.toStdString();
}

// A pack comes from outside: its words go into the page as text.
TEST(Pages, APacksWordsShowAsText)
{
    // Every word lookup returns markup, quotes and a %1, so each word used by both pages is put to
    // the test.
    const TAppStringFunc hostile = [](const QString&) {
        return QStringLiteral("<img src=x onerror=alert(1)> \"q\" %1");
    };
    TNameValueList result = ListOf({"SearchKey=<b>", "ID0=a1", "TITLE0=Song", "DURATION0=3:45"});
    for (const TPageBuild& build :
         {MakeResultHtml(result, 1, TemplateFilePath(QStringLiteral("res/result.html")), hostile),
          MakeLoadingHtml(TemplateFilePath(QStringLiteral("res/loading.html")), hostile)}) {
        ASSERT_TRUE(build.Ok) << build.Error.toStdString();
        EXPECT_FALSE(build.Html.contains(QStringLiteral("<img src=x"))) << build.Html.toStdString();
        // The search key "<b>" must be escaped too.
        EXPECT_FALSE(build.Html.contains(QStringLiteral("<b>")));
        // Compared only up to the %1, which a builder may fill.
        EXPECT_TRUE(build.Html.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt; &quot;q&quot;")));
    }
}

// A language pack comes from outside: its template is taken only when it lies in the data
// folder; otherwise the built-in English pack's.
TEST(Pages, ALanguagesTemplateIsTakenOnlyFromTheDataFolder)
{
    // The English template that every rejected value falls back to.
    const QString english = QStringLiteral("res/result.html");
    // Accepted are relative names under res, with backslashes turned into '/' and "." segments
    // dropped. Every other row falls back to the English template: an empty value,
    // res/result_xx.html, the bare folder res, an absolute path, and any path that uses ".." to
    // leave res.
    const struct
    {
        const char* PackValue;
        const char* Chosen;
    } rows[] = {
        {"res/notice.html", "res/notice.html"},        {"res\\welcome.html", "res/welcome.html"},
        {"res/./loading.html", "res/loading.html"},    {"", "res/result.html"},
        {"res/result_xx.html", "res/result.html"},     {"res", "res/result.html"},
        {"../bin/res/notice.html", "res/result.html"}, {"/etc/passwd", "res/result.html"},
        {"res/../../etc/passwd", "res/result.html"},
    };
    // Both sides go through TemplateFilePath, so the test does not depend on where the data folder
    // lies.
    for (const auto& row : rows)
        EXPECT_EQ(LocalizedTemplatePath(QString::fromUtf8(row.PackValue), english),
                  TemplateFilePath(QString::fromUtf8(row.Chosen)))
            << row.PackValue;
}

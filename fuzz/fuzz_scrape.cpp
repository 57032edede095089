// Feeds a page from the site to the scraping step with the demo site's patterns, then
// renders the scraped lists, as the centre view does with every page it fetches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "DemoSearch.h"
#include "common/NameValueList.h"
#include "search/uCenterViewPages.h"
#include "search/uCenterViewScraping.h"

namespace
{
// Built once, as a static, so the patterns and the template file are shared by every input. The
// template lives in a temporary directory that is removed with the object.
struct TSetup
{
    TResultPatterns Result;
    TKeywordPatterns Keyword;
    QTemporaryDir Dir;
    QString Template;

    TSetup()
    {
        // The address only fills the service info; the patterns come from it.
        const TNameValueList info = DemoServiceInfo(QStringLiteral("http://127.0.0.1:1"));
        Result = {info.Values(QStringLiteral("Pattern.entry")),       info.Values(QStringLiteral("Pattern.id")),
                  info.Values(QStringLiteral("Pattern.title")),       info.Values(QStringLiteral("Pattern.duration")),
                  info.Values(QStringLiteral("Pattern.popularity2")), info.Values(QStringLiteral("Pattern.pages"))};
        Keyword = {info.Values(QStringLiteral("c_pattern_entry")), info.Values(QStringLiteral("c_pattern_title")),
                   info.Values(QStringLiteral("c_pattern_artist"))};
        Template = QDir(Dir.path()).filePath(QStringLiteral("tpl.html"));
        QFile file(Template);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        // The template carries every placeholder and all three blocks, so each render step has
        // something to fill.
        file.write("{SC_KEY}<!-- begin block youtube -->{ID}{YT_ID}{YT_TITLE}{YT_TITLE_URL}{RUN_TIME}{YT_LONG}"
                   "{POPULARITY}{DOWNLOADTAB_CLASS}<!-- end block youtube --><!-- begin block pages -->"
                   "{PAGE}{PAGE_ID}{CURRENTPAGE}<!-- end block pages --><!-- begin block keywords -->"
                   "{KEYWORD}{KEYWORDTITLE}<!-- end block keywords -->{TITLE}\n");
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSetup setup;
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    // The language pack's words come from outside too.
    const TAppStringFunc words = [&page](const QString&) { return page.left(24); };

    // The search key is taken from the page itself, cut to 64 characters, so it is outside text
    // too.
    TNameValueList result({QStringLiteral("SearchKey=") + page.left(64)});
    if (!ScrapeResultPage(page, setup.Result, result, error))
        std::abort(); // the demo patterns are valid: only their matches vary
    // Rendering must succeed on whatever the scrape produced; a failure aborts the run.
    const TPageBuild resultPage = MakeResultHtml(result, 2, setup.Template, words);
    if (!resultPage.Ok)
        std::abort();

    // The list claims one category whose name comes from the page, for the keyword scrape to fill
    // in.
    TNameValueList categories({QStringLiteral("categories_count=1"), QStringLiteral("0_name=") + page.left(32)});
    if (!ScrapeKeywordPage(page, setup.Keyword, categories, error))
        std::abort();
    MakeKeywordListHtml(categories, TKeywordPageInfo{0, 1, 3, page.left(16)}, setup.Template, words);
    MakeCategoryHtml(categories, setup.Template, words);

    // These readers run on the raw page only to check that they end without a crash; their results
    // are ignored.
    GetRuntimeLong(page);
    TitleToURLText(page);
    PopularityFromViewCount(page);
    return 0;
}

// varnelo-cli keywords: one page of a category's keyword list, fetched and scraped the way
// the centre view does it.
#include "cli/CliCommand.h"
#include "cli/SearchCliSupport.h"
#include "common/NameValueList.h"
#include "search/uCenterViewPages.h"
#include "search/uCenterViewScraping.h"
#include "search/uCenterViewSearch.h"
#include "search/uMDDef.h"

namespace
{
void DeclareKeywords(QCommandLineParser& parser)
{
    parser.addPositionalArgument(QStringLiteral("CATEGORYID"), QStringLiteral("A number from the categories command."));
    // Passing true adds --page besides --html, since a keyword list comes in pages.
    DeclareSearchCliOptions(parser, true);
}

int RunKeywords(const TCliArgs& args)
{
    TSearchCliOptions options;
    if (!ReadSearchCliOptions(args, options))
        return KCliUsageExit;
    bool isNumber = false;
    // QStringList::value(0) gives an empty string when there is no argument, so isNumber stays
    // false. Checking the count and isNumber together rejects a missing, extra or non-numeric
    // argument: "12 13" fails on the count and "abc" on isNumber.
    const int categoryID = options.Positional.value(0).toInt(&isNumber);
    if (options.Positional.size() != 1 || !isNumber)
        return args.UsageError(QStringLiteral("one CATEGORYID (a number from the categories command), please"));
    QString problem;
    TNameValueList list;
    // The same list is handed to CategoryPageURL with the ID as text and then receives the scraped
    // fields, which is where KEYWORD_COUNT and KEYWORD_n are read from below.
    LoadCategoryList(list);
    const QString url = CategoryPageURL(list, QString::number(categoryID), options.Page);
    if (url.isEmpty()) {
        CliError(QStringLiteral("keywords: category %1 has no address (setting \"c_%1_url\")").arg(categoryID));
        return 1;
    }
    QString page;
    if (!FetchPageText(url, page, problem)) {
        CliError(QStringLiteral("keywords: ") + problem);
        return 1;
    }
    if (!ScrapeKeywordPage(page, TKeywordPatterns::FromSettings(), list, problem)) {
        CliError(QStringLiteral("keywords: ") + problem);
        return 1;
    }
    // Each keyword prints as its zero-based index, a tab and the decoded text, so a count of 3
    // gives lines numbered 0 to 2.
    const int count = ReadServiceCount(list.Values(QStringLiteral("KEYWORD_COUNT")), 0);
    for (int a = 0; a < count; ++a)
        CliPrint(QStringLiteral("%1\t%2").arg(a).arg(
            DecodedSiteText(list.Values(QStringLiteral("KEYWORD_") + QString::number(a)))));
    const TKeywordPageInfo info = KeywordPageInfoFromSettings(categoryID, options.Page);
    // A single-page list prints no page line; with --page 2 and five pages it prints "page 2 of
    // 5".
    if (info.Pages >= 2)
        CliPrint(QStringLiteral("page %1 of %2").arg(options.Page).arg(info.Pages));
    // Without --html the command ends successfully here, and the HTML is built only when a file is
    // asked for.
    if (options.HtmlFile.isEmpty())
        return 0;
    const TPageBuild html =
        MakeKeywordListHtml(list, info, TemplateFilePath(QStringLiteral("res\\keywordlist.html")), BuiltInAppStrings());
    if (!html.Ok) {
        CliError(QStringLiteral("keywords: ") + html.Error);
        return 1;
    }
    // WriteHtmlFile reports its own error, so only the exit code is chosen here.
    return WriteHtmlFile(options.HtmlFile, html.Html) ? 0 : 1;
}
} // namespace

TCliCommand MakeKeywordsCommand()
{
    return {QStringLiteral("keywords"), QStringLiteral("keywords CATEGORYID [--page N] [--html FILE]"),
            QStringLiteral("one page of a category's song list, one keyword a line"), DeclareKeywords, RunKeywords};
}

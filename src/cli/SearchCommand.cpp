// varnelo-cli search: one result page of the site, fetched, scraped and rendered the way
// the centre view does it.
#include "app/LibraryMarks.h"
#include "app/uCommonFunc.h"
#include "cli/CliCommand.h"
#include "cli/SearchCliSupport.h"
#include "common/NameValueList.h"
#include "framework/KvSettings.h"
#include "search/uCenterViewPages.h"
#include "search/uCenterViewScraping.h"
#include "search/uCenterViewSearch.h"
#include "search/uMDDef.h"

namespace
{
void DeclareSearch(QCommandLineParser& parser)
{
    parser.addPositionalArgument(QStringLiteral("KEYWORD"),
                                 QStringLiteral("What to search for (quoted when it has spaces)."));
    DeclareSearchCliOptions(parser, true);
}

int RunSearch(const TCliArgs& args)
{
    TSearchCliOptions options;
    if (!ReadSearchCliOptions(args, options))
        return KCliUsageExit;
    if (options.Positional.size() != 1)
        return args.UsageError(QStringLiteral("one KEYWORD, please (quote it when it has spaces)"));
    // A keyword of spaces alone counts as empty.
    if (options.Positional.first().trimmed().isEmpty())
        return args.UsageError(QStringLiteral("the keyword is empty"));
    QString problem;

    TCurrentInfo info;
    if (!info.GetMDInfo()) {
        CliError(QStringLiteral("search: no service information (the setting \"SearchKeyURL\" is empty)"));
        return 1;
    }
    // The request list is also the result list: SearchRequestURL reads the address from it, and
    // scraping and rendering later add fields to it.
    TNameValueList result = MakeSearchRequest(info.MDInfo, options.Positional.first(), options.Page);
    const QString url = SearchRequestURL(result);
    QString page;
    if (!FetchPageText(url, page, problem)) {
        CliError(QStringLiteral("search: ") + problem);
        return 1;
    }

    // A failed scrape is not fatal yet: rendering, the entry lines and the pager still run on
    // whatever the list holds, and the error and exit code 1 follow at the end.
    const bool scraped = ScrapeResultPage(page, TResultPatterns::FromSettings(), result, problem);
    // Rendering walks the entries as the page shows them and counts them in "VCOUNT".
    const TPageBuild html = MakeResultHtml(result, options.Page, TemplateFilePath(QStringLiteral("res\\result.html")),
                                           BuiltInAppStrings(), LibraryMarksOf(LibraryRecords(SettingsStore())));
    // Rendering must come before this line, since it is what sets VCOUNT; a missing value reads as
    // 0, and then no entry line is printed.
    const int count = result.Values(QStringLiteral("VCOUNT")).toInt();
    for (int j = 0; j < count; ++j) {
        const QString n = QString::number(j);
        // Entry fields are stored under the field name followed by the index, such as TITLE3.
        const auto field = [&](const char* name) { return result.Values(QLatin1String(name) + n); };
        // The title and the running time read as the window shows them.
        CliPrint(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                     .arg(n, PrintableText(field("ID")), DecodedSiteText(field("TITLE")),
                          DecodedSiteText(StripTags(field("DURATION"))), PrintableText(field("POPULARITY"))));
    }
    QStringList pager;
    // Pager entries are read from PAGE0, PAGE1 and so on up to the first empty one, and the
    // current page is bracketed: with --page 2 and three pages this prints "pages: 1 [2] 3".
    for (int k = 0;; ++k) {
        const QString entry = result.Values(QStringLiteral("PAGE") + QString::number(k));
        if (entry.isEmpty())
            break;
        pager.append(entry == QString::number(options.Page) ? u'[' + entry + u']' : entry);
    }
    CliPrint(QStringLiteral("pages: ") + pager.join(u' '));

    if (!scraped)
        CliError(QStringLiteral("search: ") + problem);
    if (!options.HtmlFile.isEmpty()) {
        // A failed HTML build matters only when a file was asked for.
        if (!html.Ok) {
            CliError(QStringLiteral("search: ") + html.Error);
            return 1;
        }
        if (!WriteHtmlFile(options.HtmlFile, html.Html))
            return 1;
    }
    // A written HTML file does not hide a failed scrape, which still ends with exit code 1.
    return scraped ? 0 : 1;
}
} // namespace

TCliCommand MakeSearchCommand()
{
    return {QStringLiteral("search"), QStringLiteral("search KEYWORD [--page N] [--html FILE]"),
            QStringLiteral("search the site: one line per entry (number, id, title, time, popularity) and the pager"),
            DeclareSearch, RunSearch};
}

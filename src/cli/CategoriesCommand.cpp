// varnelo-cli categories: the category overview from the service information.
#include "cli/CliCommand.h"
#include "cli/SearchCliSupport.h"
#include "common/NameValueList.h"
#include "search/uCenterViewPages.h"
#include "search/uMDDef.h"

namespace
{
void DeclareCategories(QCommandLineParser& parser)
{
    DeclareSearchCliOptions(parser, false);
}

int RunCategories(const TCliArgs& args)
{
    TSearchCliOptions options;
    if (!ReadSearchCliOptions(args, options))
        return KCliUsageExit;
    // Only --html is accepted, so any positional argument is a usage error.
    if (!options.Positional.isEmpty())
        return args.UsageError(QStringLiteral("no arguments besides --html"));
    TNameValueList list;
    LoadCategoryList(list);
    // Categories are numbered from 0 up to categories_count less one, and each is read from the
    // keys "<n>_name" and "<n>_url", e.g. "3_name" for the fourth.
    const int count = ReadServiceCount(list.Values(QStringLiteral("categories_count")), 0);
    for (int n = 0; n < count; ++n) {
        const QString id = QString::number(n);
        // Each category is printed as number, name and address separated by tabs, and a "/" in the
        // name becomes " & ", so "Rock/Pop" prints as "Rock & Pop".
        CliPrint(QStringLiteral("%1\t%2\t%3")
                     .arg(id,
                          PrintableText(list.Values(id + QStringLiteral("_name")).replace(u'/', QLatin1String(" & "))),
                          PrintableText(list.Values(id + QStringLiteral("_url")))));
    }
    // Without --html the listing is the whole result and the run succeeds.
    if (options.HtmlFile.isEmpty())
        return 0;
    const TPageBuild html =
        MakeCategoryHtml(list, TemplateFilePath(QStringLiteral("res\\categories.html")), BuiltInAppStrings());
    if (!html.Ok) {
        CliError(QStringLiteral("categories: ") + html.Error);
        return 1;
    }
    // The listing is already printed by the time the page is built or written, so a failure here
    // still leaves it on stdout but gives exit 1.
    return WriteHtmlFile(options.HtmlFile, html.Html) ? 0 : 1;
}
} // namespace

TCliCommand MakeCategoriesCommand()
{
    return {QStringLiteral("categories"), QStringLiteral("categories [--html FILE]"),
            QStringLiteral("list the categories of the service information (number, name, address)"), DeclareCategories,
            RunCategories};
}

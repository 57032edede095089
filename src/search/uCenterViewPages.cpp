/*
 * Renders the centre view's HTML pages by loading a template into TBrimTpl, setting shared
 * variables and language words through StartPage, then adding one block per row from a
 * TNameValueList of numbered name=value lines that the scraping code filled. Each builder catches
 * template errors, and for categories also name-conversion errors, and returns them in a
 * TPageBuild with Ok false instead of throwing. Outside text passes through HtmlEscape,
 * DisplayText or LinkValue before it is set, so only markup written in this file reaches the page
 * unescaped. MakeResultHtml also writes VCOUNT back into the list it reads.
 */
#include "search/uCenterViewPages.h"

#include <algorithm>
#include <cstddef>

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "common/FileFunctions.h"
#include "common/NameValueList.h"
#include "common/PathFunctions.h"
#include "common/TextFunctions.h"
#include "common/UrlFunctions.h"
#include "search/BrimTpl.h"
#include "search/uCenterViewScraping.h"

namespace
{
// The most entries a count from outside may ask for (see ReadServiceCount).
constexpr int KMaxItems = 10000;

// A value for an "xmd:" link: URL-encoded as the link reader decodes it, then made safe
// for the attribute it stands in.
QString LinkValue(const QString& text)
{
    // Encoding runs first, so HtmlEscape only has to guard whatever characters the URL encoding
    // leaves as they are.
    return HtmlEscape(EncodeURLTextAnsi(text));
}

// Scraped text as the site meant it to read: its character references decoded, then
// escaped again, so an ordinary title reads as on the site and markup shows as text.
QString DisplayText(const QString& text)
{
    // Example: a scraped "Tom &amp; Jerry" decodes to "Tom & Jerry" and is stored escaped once,
    // not as "&amp;amp;"; a "&lt;b&gt;" decodes to "<b>" and is escaped back, so it shows as text.
    return HtmlEscape(DecodeHTMLEntities(text, EEntityMode::Lenient));
}

// An entry of the result list is shown when it has a title and a running time.
bool IsShownEntry(const TNameValueList& searchResult, const QString& n)
{
    // Both values must be non-empty; an entry with only an ID line, because its title or duration
    // pattern did not match, is skipped but keeps its number.
    return !searchResult.Values(QStringLiteral("TITLE") + n).isEmpty() &&
           !searchResult.Values(QStringLiteral("DURATION") + n).isEmpty();
}

// A failed build: Ok false, no HTML, and the error text for the caller.
TPageBuild Failed(const QString& error)
{
    return {false, QString(), error};
}

// A {T_*} variable of a template and the language-data name of its words.
struct TPageText
{
    const char* Variable;
    const char* Name;
};

// Every {T_*} variable a result template uses, each filled escaped by StartPage; a new word in the
// template needs a row here and its name in the language data.
constexpr TPageText KResultTexts[] = {
    {"T_TITLE", "Page.Result.Title"},          {"T_HINT", "Page.Result.Hint"},
    {"T_PREVIEW", "Page.Result.Preview"},      {"T_POPULARITY", "Page.Result.Popularity"},
    {"T_PLAYING", "Page.Result.Playing"},      {"T_ADDED", "Page.Result.Added"},
    {"T_DOWNLOAD", "Page.Result.Download"},    {"T_EMPTY", "Page.Result.Empty"},
    {"T_EMPTY_HINT", "Page.Result.EmptyHint"},
};
constexpr TPageText KCategoryTexts[] = {
    {"T_TITLE", "Page.Categories.Title"},
    {"T_HINT", "Page.Categories.Hint"},
};
constexpr TPageText KKeywordTexts[] = {
    {"T_BACK", "Page.Keywords.Back"},
    {"T_SEARCH", "Page.Keywords.Search"},
    {"T_EMPTY", "Page.Keywords.Empty"},
    {"T_EMPTY_HINT", "Page.Keywords.EmptyHint"},
};
// The loading page has words only, so MakeLoadingHtml is StartPage followed by Rendered.
constexpr TPageText KLoadingTexts[] = {
    {"T_TITLE", "Page.Loading.Title"},
    {"T_LOADING", "Page.Loading"},
};

// Loads the template and records what every page shares: the program folder, the
// language and the page's words (escaped: a pack comes from outside).
template <std::size_t N>
void StartPage(TBrimTpl& tpl, const QString& templateFile, const TAppStringFunc& appString, const TPageText (&texts)[N])
{
    // LoadTpl comes first because the variables are set on the loaded template; a template failure
    // surfaces as ETplError, which every caller turns into a failed TPageBuild.
    tpl.LoadTpl(templateFile);
    tpl.SetVar(QStringLiteral("APP_PATH"), HtmlEscape(PageAppPath()));
    // The language tag is escaped like every other word because it comes from the pack.
    tpl.SetVar(QStringLiteral("LANG"), HtmlEscape(appString(QStringLiteral("Page.Language"))));
    for (const TPageText& text : texts)
        tpl.SetVar(QLatin1String(text.Variable), HtmlEscape(appString(QLatin1String(text.Name))));
}

// The mark of a song of the library, with the class the page style colours it by.
void SetLibraryMark(TBrimTpl& tpl, const TLibraryMark& mark, const TAppStringFunc& appString)
{
    const TLibraryMarkWords words = LibraryMarkWords(mark, appString);
    tpl.BeginBlock(QStringLiteral("library"));
    // The class is chosen from FileExists, so the colour never depends on the translated words.
    tpl.SetVar(QStringLiteral("LIB_CLASS"), mark.FileExists ? QStringLiteral("kept") : QStringLiteral("gone"));
    tpl.SetVar(QStringLiteral("LIB_TEXT"), HtmlEscape(words.Text));
    tpl.SetVar(QStringLiteral("LIB_TIP"), HtmlEscape(words.Tip));
    tpl.EndBlock(QStringLiteral("library"));
}

// MakeHtml must run before OutPutHtml reads the result; Ok true with an empty Error marks success.
TPageBuild Rendered(TBrimTpl& tpl)
{
    tpl.MakeHtml();
    return {true, tpl.OutPutHtml(), QString()};
}
} // namespace

int ReadServiceCount(const QString& text, int defaultValue)
{
    bool ok = false;
    // Examples: "25" gives 25, "-5" gives 0, "20000" gives 10000, and "" or "12a" give
    // defaultValue.
    const int value = text.toInt(&ok, 10);
    return ok ? std::clamp(value, 0, KMaxItems) : defaultValue;
}

TLibraryMarkWords LibraryMarkWords(const TLibraryMark& mark, const TAppStringFunc& appString)
{
    // The text depends on whether the saved file still exists; the tip fills %1 of
    // Page.Result.SavedOn with the save date in short local form. Both stay unescaped here,
    // because SetLibraryMark escapes them.
    return {appString(mark.FileExists ? QStringLiteral("Page.Result.InLibrary")
                                      : QStringLiteral("Page.Result.DownloadedBefore")),
            appString(QStringLiteral("Page.Result.SavedOn")).arg(ShortLocalDateTime(mark.Date))};
}

QString PageAppPath()
{
    // FullyEncoded keeps spaces and non-ASCII letters of the folder as percent escapes, so the
    // value works inside a page's URLs.
    QString url = QUrl::fromLocalFile(GetAppPath()).toString(QUrl::FullyEncoded);
    // The trailing slash lets templates write "{APP_PATH}res/..." directly after the variable.
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

QString TemplateFilePath(const QString& relative)
{
    // SlashToBackslash lets callers name a template such as "res/result.html" with forward
    // slashes.
    return GetAppPath() + SlashToBackslash(relative);
}

QString LocalizedTemplatePath(const QString& packValue, const QString& builtInValue)
{
    const QString relative = QDir::cleanPath(SlashToBackslash(packValue));
    // Only a non-empty relative path that, after cleaning, is not ".." and does not begin with
    // "../" is joined to the program folder; anything else falls back to builtInValue.
    const bool inside = !relative.isEmpty() && QDir::isRelativePath(relative) && relative != u".." &&
                        !relative.startsWith(QLatin1String("../"));
    // isFile also refuses a folder or a missing file of that name, which then falls back to the
    // built-in template.
    if (inside && QFileInfo(TemplateFilePath(relative)).isFile())
        return TemplateFilePath(relative);
    return TemplateFilePath(builtInValue);
}

QString HtmlEscape(const QString& text)
{
    QString result;
    // Reserves an eighth more than the input for the longer entities; a text full of them still
    // grows as needed.
    result.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            result += QLatin1String("&amp;");
            break;
        case u'<':
            result += QLatin1String("&lt;");
            break;
        case u'>':
            result += QLatin1String("&gt;");
            break;
        case u'"':
            result += QLatin1String("&quot;");
            break;
        case u'\'':
            result += QLatin1String("&#39;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

bool HasShownEntry(const TNameValueList& searchResult)
{
    // Walks ID0, ID1, ... exactly as MakeResultHtml does and stops at the first missing ID, so its
    // answer matches what the result page would show.
    for (int j = 0; !searchResult.Values(QStringLiteral("ID") + QString::number(j)).isEmpty(); ++j)
        if (IsShownEntry(searchResult, QString::number(j)))
            return true;
    return false;
}

TPageBuild MakeResultHtml(TNameValueList& searchResult, int currentPage, const QString& templateFile,
                          const TAppStringFunc& appString, const TLibraryMarkFunc& libraryMark)
{
    try {
        TBrimTpl tpl;
        StartPage(tpl, templateFile, appString, KResultTexts);
        // Escaped once here and reused for every row rather than per entry.
        const QString appPath = HtmlEscape(PageAppPath());
        const QString key = HtmlEscape(searchResult.Values(QStringLiteral("SEARCHKEY")));
        tpl.SetVar(QStringLiteral("SC_KEY"), key);
        // The language words are escaped before .arg inserts the span, so the span stays markup
        // while the key inside it is already escaped; Page.ResultsFor must hold %1 for the key.
        tpl.SetVar(QStringLiteral("HEADING"), HtmlEscape(appString(QStringLiteral("Page.ResultsFor")))
                                                  .arg(QStringLiteral("<span class=\"key\">%1</span>").arg(key)));

        // Entry numbers are play indices: an entry that is not shown keeps its number, and
        // the walk ends at the first number without an identifier.
        int j = 0;
        // shown counts only rows written, so stripes alternate among visible rows. Example: ID0 to
        // ID4 with ID2 lacking a duration gives rows 0, 1, 3, 4 striped white, gray, white, gray,
        // and VCOUNT 5.
        int shown = 0;
        for (;; ++j) {
            const QString n = QString::number(j);
            const QString id = searchResult.Values(QStringLiteral("ID") + n);
            if (id.isEmpty())
                break;
            if (!IsShownEntry(searchResult, n))
                continue;
            const QString title = searchResult.Values(QStringLiteral("TITLE") + n);
            const QString duration = searchResult.Values(QStringLiteral("DURATION") + n);
            tpl.BeginBlock(QStringLiteral("youtube"));
            tpl.SetVar(QStringLiteral("YT_TITLE"), DisplayText(title));
            // TitleToURLText already percent-encodes; HtmlEscape only guards the attribute.
            tpl.SetVar(QStringLiteral("YT_TITLE_URL"), HtmlEscape(TitleToURLText(title)));
            // The duration may arrive wrapped in site markup: tags are stripped for display, while
            // GetRuntimeLong reads seconds from the raw text.
            tpl.SetVar(QStringLiteral("RUN_TIME"), DisplayText(StripTags(duration)));
            tpl.SetVar(QStringLiteral("YT_ID"), LinkValue(id));
            tpl.SetVar(QStringLiteral("YT_LONG"), HtmlEscape(GetRuntimeLong(duration)));
            tpl.SetVar(QStringLiteral("APP_PATH"), appPath);
            // The point is removed so a fallback popularity such as "4.3" becomes 43; a computed
            // value has no point.
            tpl.SetVar(QStringLiteral("POPULARITY"),
                       HtmlEscape(searchResult.Values(QStringLiteral("POPULARITY") + n).remove(u'.')));
            // The row's ID is its play index n, not its position among the shown rows.
            tpl.SetVar(QStringLiteral("ID"), n);
            tpl.SetVar(QStringLiteral("DOWNLOADTAB_CLASS"),
                       shown % 2 == 0 ? QStringLiteral("downloadtab_white") : QStringLiteral("downloadtab_gray"));
            // No lookup function, or a lookup returning nothing, leaves the row without a library
            // block.
            if (libraryMark)
                if (const std::optional<TLibraryMark> mark = libraryMark(id))
                    SetLibraryMark(tpl, *mark, appString);
            tpl.EndBlock(QStringLiteral("youtube"));
            ++shown;
        }
        // The player steps through the entries up to this count.
        searchResult.SetValue(QStringLiteral("VCOUNT"), QString::number(j));

        for (int k = 0;; ++k) {
            const QString page = searchResult.Values(QStringLiteral("PAGE") + QString::number(k));
            if (page.isEmpty())
                break;
            tpl.BeginBlock(QStringLiteral("pages"));
            bool ok = false;
            const int number = page.toInt(&ok, 10);
            // A pager text that is no number, such as a label, compares as -1 and becomes a link
            // unless currentPage is -1.
            if ((ok ? number : -1) == currentPage) {
                // The current page is written from currentPage, an int, so it needs no escaping.
                tpl.SetVar(QStringLiteral("CURRENTPAGE"), QString::number(currentPage));
            } else {
                tpl.SetVar(QStringLiteral("PAGE"), DisplayText(page));
                tpl.SetVar(QStringLiteral("PAGE_ID"), LinkValue(page));
            }
            tpl.EndBlock(QStringLiteral("pages"));
        }
        return Rendered(tpl);
    } catch (const ETplError& e) {
        return Failed(e.Message());
    }
}

TPageBuild MakeCategoryHtml(const TNameValueList& categoryList, const QString& templateFile,
                            const TAppStringFunc& appString)
{
    // Compared after "/" became " & ", so a site name "More/Other" matches as well.
    static const QString more = QStringLiteral("More & Other");
    try {
        TBrimTpl tpl;
        StartPage(tpl, templateFile, appString, KCategoryTexts);
        const QString appPath = HtmlEscape(PageAppPath());
        const int count = ReadServiceCount(categoryList.Values(QStringLiteral("categories_count")), 0);
        // Stays 0 when no category has that name, so the last row then carries ID 0.
        int moreId = 0;
        for (int n = 0; n < count; ++n) {
            const QString name =
                categoryList.Values(QString::number(n) + QStringLiteral("_name")).replace(u'/', QLatin1String(" & "));
            if (name == more) {
                moreId = n;
                continue;
            }
            // The name is converted with ToAnsi, URL-decoded and converted back; an EConvertError
            // anywhere in this page fails the whole page with "category name:" before its message.
            const QString shownName = FromAnsi(DecodeURLText(ToAnsi(name)));
            tpl.BeginBlock(QStringLiteral("categories"));
            tpl.SetVar(QStringLiteral("APP_PATH"), appPath);
            tpl.SetVar(QStringLiteral("CATEGORY_NAME"), DisplayText(shownName));
            tpl.SetVar(QStringLiteral("ID"), QString::number(n));
            tpl.EndBlock(QStringLiteral("categories"));
        }
        // The "More & Other" row is always added last, after every other category, whether or not
        // the list held it.
        tpl.BeginBlock(QStringLiteral("categories"));
        tpl.SetVar(QStringLiteral("APP_PATH"), appPath);
        tpl.SetVar(QStringLiteral("CATEGORY_NAME"), HtmlEscape(more));
        tpl.SetVar(QStringLiteral("ID"), QString::number(moreId));
        tpl.EndBlock(QStringLiteral("categories"));
        return Rendered(tpl);
    } catch (const ETplError& e) {
        return Failed(e.Message());
    } catch (const EConvertError& e) {
        return Failed(QStringLiteral("category name: %1").arg(e.Message()));
    }
}

TPageBuild MakeKeywordListHtml(const TNameValueList& categoryList, const TKeywordPageInfo& info,
                               const QString& templateFile, const TAppStringFunc& appString)
{
    try {
        TBrimTpl tpl;
        StartPage(tpl, templateFile, appString, KKeywordTexts);
        const int count = ReadServiceCount(categoryList.Values(QStringLiteral("KEYWORD_COUNT")), 0);
        for (int a = 0; a < count; ++a) {
            const QString keyword = categoryList.Values(QStringLiteral("KEYWORD_") + QString::number(a));
            tpl.BeginBlock(QStringLiteral("keywords"));
            // The keyword goes into the link as UTF-8 percent-encoding, then escaped for the
            // attribute; its visible title is decoded and escaped by DisplayText.
            tpl.SetVar(QStringLiteral("KEYWORD"), HtmlEscape(EncodeURLTextUtf8(keyword)));
            tpl.SetVar(QStringLiteral("KEYWORDTITLE"), DisplayText(keyword));
            tpl.EndBlock(QStringLiteral("keywords"));
        }
        // Pages comes from a setting, so it is capped like a service count; below 2 no pager is
        // drawn.
        const int pages = std::min(info.Pages, KMaxItems);
        if (pages >= 2) {
            for (int i = 1; i <= pages; ++i) {
                const QString number = QString::number(i);
                tpl.BeginBlock(QStringLiteral("pages"));
                // The category ID and page number are ints, so this markup needs no escaping; the
                // first arg fills %1 with the category ID, then the second fills both %2 with the
                // page number.
                tpl.SetVar(
                    QStringLiteral("PAGE"),
                    i == info.CategoryPage
                        ? QStringLiteral("<b>") + number + QStringLiteral("</b>")
                        : QStringLiteral("<a href=\"xmd:ACTION=Categories&CATEGORYID=%1&CATEGORYPAGE=%2\">%2</a>")
                              .arg(info.CategoryID)
                              .arg(number));
                tpl.EndBlock(QStringLiteral("pages"));
            }
        }
        // The category name and PageTitle are joined before DisplayText, so both are decoded and
        // escaped alike.
        tpl.SetVar(QStringLiteral("TITLE"),
                   DisplayText(categoryList.Values(QString::number(info.CategoryID) + QStringLiteral("_name")) +
                               info.PageTitle));
        return Rendered(tpl);
    } catch (const ETplError& e) {
        return Failed(e.Message());
    }
}

TPageBuild MakeLoadingHtml(const QString& templateFile, const TAppStringFunc& appString)
{
    try {
        TBrimTpl tpl;
        StartPage(tpl, templateFile, appString, KLoadingTexts);
        return Rendered(tpl);
    } catch (const ETplError& e) {
        return Failed(e.Message());
    }
}

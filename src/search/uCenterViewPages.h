#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>

#include "search/uPageTexts.h"

class TNameValueList;

// The pages the centre view shows, rendered from local templates with TBrimTpl. Every
// text that came from outside (the site's pages, the service information, the keyword,
// the language pack's words) is recorded HTML-escaped, and values that go into "xmd:"
// links are URL-encoded first, so a hostile title or identifier shows as text and cannot
// add markup or link parameters. One template serves every language: its words are the
// "Page.*" names of appString, filled in as the {T_*} variables.

struct TPageBuild
{
    bool Ok = false;
    QString Html;
    QString Error; // why the page could not be built (template file, template, category name)
};

// State of the keyword-list page besides the category list.
struct TKeywordPageInfo
{
    int CategoryID = 0;   // FCategoryID: the category whose keywords are shown
    int CategoryPage = 1; // FCategoryPage: its page
    int Pages = 0;        // setting "c_pages": a pager is shown from 2 on
    QString PageTitle;    // setting "c_pagetitle", appended to the category name
};

// The program folder as pages refer to it ("{APP_PATH}res/..."): a file URL ending in "/".
QString PageAppPath();
// A template named by a program-relative path such as "res\result.html".
QString TemplateFilePath(const QString& relative);
// The template the current language pack names (Tpl.ResultFile and the like), or the
// built-in English pack's when the pack names none, names a missing file or one outside
// the data folder: a pack comes from outside, and a translated template is optional.
QString LocalizedTemplatePath(const QString& packValue, const QString& builtInValue);

// A count from the service information or a scraped list ("categories_count",
// "KEYWORD_COUNT") from 0 to 10 000: a larger one is taken as 10 000, so a broken value
// cannot make a page or a listing of millions of entries; defaultValue when it is no number.
int ReadServiceCount(const QString& text, int defaultValue);

// Text safe in HTML content and in attribute values of either quote style.
QString HtmlEscape(const QString& text);

// A song of a result page that the library history holds: "in your library" while its file is
// where it was saved, "downloaded before" once it was moved or deleted.
struct TLibraryMark
{
    bool FileExists = false;
    QDateTime Date;
};
using TLibraryMarkFunc = std::function<std::optional<TLibraryMark>(const QString& id)>;

// A mark's words in the chosen language, as plain text: what it says, and the date the song was
// saved as its tool tip.
struct TLibraryMarkWords
{
    QString Text;
    QString Tip;
};
TLibraryMarkWords LibraryMarkWords(const TLibraryMark& mark, const TAppStringFunc& appString);

// Whether the search result list has an entry the result page shows: without one, the
// site's page held no result the patterns could read.
bool HasShownEntry(const TNameValueList& searchResult);
// The search result page from the search result list; appends "VCOUNT" to the list.
// libraryMark, when given, tells which entries to mark as downloaded.
TPageBuild MakeResultHtml(TNameValueList& searchResult, int currentPage, const QString& templateFile,
                          const TAppStringFunc& appString, const TLibraryMarkFunc& libraryMark = {});
// The category overview from the category list ("More & Other" last).
TPageBuild MakeCategoryHtml(const TNameValueList& categoryList, const QString& templateFile,
                            const TAppStringFunc& appString);
// One category's keyword list, after its keyword page has been scraped.
TPageBuild MakeKeywordListHtml(const TNameValueList& categoryList, const TKeywordPageInfo& info,
                               const QString& templateFile, const TAppStringFunc& appString);
// The page shown while one is on its way.
TPageBuild MakeLoadingHtml(const QString& templateFile, const TAppStringFunc& appString);

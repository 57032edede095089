#pragma once

#include <QString>

// What one browser of the centre view asked for: the page it shows stands for this request,
// so a failure page names it and "Try again" repeats it.
enum class EPageRequestKind
{
    Search,      // a result page of the site's search
    HotSongs,    // the maker's hot-songs page
    KeywordList, // one page of a category's keyword list
};

struct TPageRequest
{
    EPageRequestKind Kind = EPageRequestKind::Search;
    QString Keyword;    // Search: the words sent
    int Page = 1;       // Search: the result page
    int CategoryID = 0; // KeywordList: the category and its page
    int CategoryPage = 1;
    QString Title; // KeywordList: the list's heading (category name and page title)
};

/*
 * Builds the request list for a site search out of the service information and turns request lists
 * and category lines into the addresses that are fetched. It also filters and assembles the words
 * a search sends. The list from MakeSearchRequest is what SearchRequestURL reads back: its
 * "SearchKeyURL" already carries the encoded keyword, and its "Page" is added as "&page=".
 */
#include "search/uCenterViewSearch.h"

#include "common/NameValueList.h"
#include "common/UrlFunctions.h"

TNameValueList MakeSearchRequest(const TNameValueList& mdInfo, const QString& keyword, int page)
{
    TNameValueList request = mdInfo;
    // The encoded keyword is appended to whatever address mdInfo holds, so the stored
    // "SearchKeyURL" has to end where the keyword belongs.
    request.SetValue(QStringLiteral("SearchKeyURL"),
                     request.Values(QStringLiteral("SearchKeyURL")) + EncodeURLTextUtf8(keyword));
    // A page of 0 or -3 is stored as "1", so a request never asks for a page below the first.
    request.SetValue(QStringLiteral("Page"), QString::number(page > 0 ? page : 1));
    request.SetValue(QStringLiteral("SearchKey"), keyword);
    return request;
}

QString SearchRequestURL(const TNameValueList& request)
{
    QString url = request.Values(QStringLiteral("SearchKeyURL"));
    if (url.isEmpty())
        return QString();
    const QString page = request.Values(QStringLiteral("Page"));
    if (!page.isEmpty())
        url += QStringLiteral("&page=") + page;
    return url;
}

QString CategoryPageURL(const TNameValueList& categoryList, const QString& categoryID, int page)
{
    const QString url = categoryList.Values(categoryID + QStringLiteral("_url"));
    // The page is not clamped: for categoryID "2" and page 3 this reads the "2_url" line and gives
    // that address followed by "&p=3".
    return url.isEmpty() ? QString() : url + QStringLiteral("&p=") + QString::number(page);
}

bool IsSearchableKeyword(const QString& keyword, const QString& hint)
{
    // The hint is compared exactly, so a keyword that only differs from it in letter case can
    // still be searched.
    return !keyword.isEmpty() && keyword != hint;
}

QString SearchWordsOf(const QString& keyword, const QString& advancePrefix)
{
    QString words = keyword;
    if (!advancePrefix.isEmpty())
        words.remove(advancePrefix);
    return words;
}

QString AdvancedSearchWords(const QString& artist, const QString& title, const QString& album, int edition,
                            const QString& editionText)
{
    QString words;
    // Each given part keeps a trailing space: artist "A", no title, album "C" and edition 2 with
    // "Live" give "A C Live ".
    for (const QString& part : {artist, title, album})
        if (!part.isEmpty())
            words += part + u' ';
    if (edition > 0)
        words += editionText + u' ';
    return words;
}

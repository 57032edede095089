/*
 * Builds and reads the program's "xmd:" page links. PageRequestLink writes them, and ReadPageLink
 * turns a link's once-decoded parameters into a TPageLink by its ACTION, decoding TITLE a second
 * time through TitleFromLinkText. DecideNavigation combines ReadPageLink with whether the user
 * started the navigation. Values read as UTF-8 are first turned back into bytes with ToAnsi.
 */
#include "search/uCenterViewLinks.h"

#include <QStringDecoder>

#include "common/NameValueList.h"
#include "common/TextFunctions.h"
#include "common/UrlFunctions.h"
#include "search/uCenterViewScraping.h"
#include "search/uPageRequest.h"

namespace
{
EURLACTION ActionOf(const QString& action)
{
    // Names are compared without letter case; any other action, "Other" among them, maps to
    // UA_NONE.
    const struct
    {
        const char* Name;
        EURLACTION Action;
    } actions[] = {{"Play", UA_PLAY}, {"Download", UA_DOWNLOAD}, {"FlipPage", UA_FLIPPAGE}, {"Search", UA_SEARCH}};
    for (const auto& row : actions)
        if (action.compare(QLatin1String(row.Name), Qt::CaseInsensitive) == 0)
            return row.Action;
    return UA_NONE;
}

// A number parameter: left at its default when missing, 0 when present but no number.
void ReadNumber(const TNameValueList& params, const QString& name, int& field)
{
    const QString text = params.Values(name);
    // An empty value counts as missing, so "PAGE=" keeps the default while a value that is not a
    // number gives SafeStrToInt's fallback 0.
    if (!text.isEmpty())
        field = SafeStrToInt(text, 0);
}
} // namespace

QString PageRequestLink(const TPageRequest& request)
{
    switch (request.Kind) {
    case EPageRequestKind::Search:
        // One pass: the encoded words hold "%" escapes of their own.
        return QStringLiteral("xmd:ACTION=Search&KEYWORD=%1&PAGE=%2")
            .arg(EncodeURLTextUtf8(request.Keyword), QString::number(request.Page));
    case EPageRequestKind::HotSongs:
        return QStringLiteral("xmd:ACTION=HotSongs");
    case EPageRequestKind::KeywordList:
        return QStringLiteral("xmd:ACTION=Categories&CATEGORYID=%1&CATEGORYPAGE=%2")
            .arg(request.CategoryID)
            .arg(request.CategoryPage);
    }
    // Reached only for a kind value outside the enum.
    return QString();
}

bool IsPageLink(const QString& url)
{
    return url.startsWith(QLatin1String("xmd:"), Qt::CaseInsensitive);
}

std::optional<QString> TitleFromLinkText(const QString& onceDecoded)
{
    QByteArray bytes;
    try {
        // A bad escape throws EConvertError here, and the whole link is dropped rather than
        // keeping a half-decoded title.
        bytes = DecodeURLText(ToAnsi(onceDecoded));
    } catch (const EConvertError&) {
        return std::nullopt;
    }
    // A stateless decoder over the whole buffer: hasError reports any invalid sequence, and then
    // the same bytes are reread with FromAnsi.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString title = utf8.decode(bytes);
    if (utf8.hasError())
        title = FromAnsi(bytes);
    // Every character reference, once: a title of the site holds "&lt;Live&gt;" as well as
    // "&amp;", and neither may reach a file name or a tag as it stands.
    return DecodeHTMLEntities(title, EEntityMode::Lenient);
}

std::optional<TPageLink> ReadPageLink(const QString& url)
{
    if (!IsPageLink(url))
        return std::nullopt;
    TNameValueList params;
    ParseURLParams(url, params, true);
    const QString action = params.Values(QStringLiteral("ACTION"));
    TPageLink link;
    // Categories, Category, HotSongs and Connect are matched before the action table and return
    // early, leaving Info at its defaults.
    if (action.compare(QLatin1String("Categories"), Qt::CaseInsensitive) == 0) {
        link.Kind = EPageLinkKind::Categories;
        link.CategoryIDText = params.Values(QStringLiteral("CATEGORYID"));
        link.CategoryID = SafeStrToInt(link.CategoryIDText, -1);
        link.CategoryPage = SafeStrToInt(params.Values(QStringLiteral("CATEGORYPAGE")), 1);
        return link;
    }
    if (action.compare(QLatin1String("Category"), Qt::CaseInsensitive) == 0) {
        link.Kind = EPageLinkKind::Category;
        return link;
    }
    if (action.compare(QLatin1String("HotSongs"), Qt::CaseInsensitive) == 0) {
        link.Kind = EPageLinkKind::HotSongs;
        return link;
    }
    if (action.compare(QLatin1String("Connect"), Qt::CaseInsensitive) == 0) {
        link.Kind = EPageLinkKind::Connect;
        link.Address = QString::fromUtf8(ToAnsi(params.Values(QStringLiteral("URL"))));
        return link;
    }
    TUrlInfo& info = link.Info;
    info.Action = ActionOf(action);
    info.Id = params.Values(QStringLiteral("ID"));
    ReadNumber(params, QStringLiteral("LONG"), info.Long);
    ReadNumber(params, QStringLiteral("PAGE"), info.Page);
    // PID is read directly, so a missing one gets SafeStrToInt's result for empty text rather than
    // the field's default.
    info.PId = SafeStrToInt(params.Values(QStringLiteral("PID")), 0);
    const QString title = params.Values(QStringLiteral("TITLE"));
    if (!title.isEmpty()) {
        const std::optional<QString> decoded = TitleFromLinkText(title);
        if (!decoded)
            return std::nullopt;
        info.Title = *decoded;
    }
    // Keyword is filled for every Action link, not only for Search.
    link.Keyword = QString::fromUtf8(ToAnsi(params.Values(QStringLiteral("KEYWORD"))));
    return link;
}

ENavigationDecision DecideNavigation(const QString& url, bool userStarted)
{
    if (!IsPageLink(url))
        return ENavigationDecision::Follow;
    // A page link reached by a navigation the user did not start is cancelled without acting.
    if (!userStarted)
        return ENavigationDecision::Refuse;
    const std::optional<TPageLink> link = ReadPageLink(url);
    if (!link)
        return ENavigationDecision::Refuse;
    // A link with an unknown action does nothing for the program, so the browser navigates;
    // unreadable links are refused above.
    if (link->Kind == EPageLinkKind::Action && link->Info.Action == UA_NONE)
        return ENavigationDecision::Follow;
    return ENavigationDecision::Act;
}

/*
 * Turns a pasted or dropped text into a video identifier through a fixed row of checks, with the
 * three patterns read from the settings store by FromSettings. ReadVideoLink trims the text, then
 * refuses it when it is empty, too long, has no patterns to test against, holds a control
 * character or carries a scheme other than http or https. After that it tries the watch pattern,
 * then the short one, and takes group 1 as the candidate; a bare text is tried only when there is
 * no scheme and an id pattern exists. Every candidate must pass IsIdentifier. VideoLinkRefusalName
 * gives each refusal the name of its status-line string.
 */
#include "search/uVideoLink.h"

#include <optional>

#include <QRegularExpression>

#include "common/DebugLog.h"
#include "common/Pcre2Regex.h"
#include "framework/KvSettings.h"

namespace
{
constexpr int KMaxIdLength = 64;

bool IsPlainWord(const QString& id)
{
    // \A and \z anchor the whole text, so "ab-c_9" passes while "ab c" or "ab/c" fail, even when
    // only part of the text is a plain word.
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    return id.size() <= KMaxIdLength && plain.match(id).hasMatch();
}

bool HasControlCharacter(const QString& text)
{
    // Format characters include invisible marks such as direction overrides; one of them, or a
    // single control or separator character, refuses the whole link.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    return false;
}

// "scheme:" in front, as in "https:", "javascript:" or "file:".
QString SchemeOf(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("\\A([A-Za-z][A-Za-z0-9+.-]*):"));
    return scheme.match(text).captured(1).toLower();
}

std::optional<QString> MatchPattern(const QString& pattern, const QString& text, int group)
{
    // An empty pattern counts as not configured and matches nothing. An invalid one is logged
    // under the "VideoLink" tag and also matches nothing, so a bad setting only closes that route.
    // The pattern is compiled afresh on each call.
    if (pattern.isEmpty())
        return std::nullopt;
    const TPcre2Regex regex(pattern);
    if (!regex.IsValid()) {
        DebugLog::LogTag(QStringLiteral("VideoLink"), regex.ErrorText());
        return std::nullopt;
    }
    return regex.Match(text, group);
}

bool IsIdentifier(const QString& id, const TVideoLinkPatterns& patterns)
{
    if (!IsPlainWord(id))
        return false;
    // The group keeps an alternation inside the anchors: with Id "a|b", an unwrapped "\Aa|b\z"
    // would accept "xb". An empty Id leaves only the plain-word test.
    return patterns.Id.isEmpty() ||
           MatchPattern(QStringLiteral("\\A(?:") + patterns.Id + QStringLiteral(")\\z"), id, 0).has_value();
}

TVideoLink Refused(EVideoLinkRefusal refusal)
{
    return {QString(), refusal};
}
} // namespace

TVideoLinkPatterns TVideoLinkPatterns::FromSettings()
{
    TKvSettings& store = SettingsStore();
    return {store.GetSettingString(QStringLiteral("LinkPattern.watch")),
            store.GetSettingString(QStringLiteral("LinkPattern.short")),
            store.GetSettingString(QStringLiteral("LinkPattern.id"))};
}

TVideoLink ReadVideoLink(const QString& text, const TVideoLinkPatterns& patterns)
{
    const QString link = text.trimmed();
    if (link.isEmpty())
        return Refused(EVideoLinkRefusal::Empty);
    // The limit is measured after trimming, in UTF-16 units.
    if (link.size() > KMaxVideoLinkLength)
        return Refused(EVideoLinkRefusal::TooLong);
    // This comes before any content check, so while no patterns are stored every non-empty text
    // gets NoPatterns rather than NotVideoLink.
    if (patterns.Watch.isEmpty() && patterns.Short.isEmpty() && patterns.Id.isEmpty())
        return Refused(EVideoLinkRefusal::NoPatterns);
    if (HasControlCharacter(link))
        return Refused(EVideoLinkRefusal::NotVideoLink);
    const QString scheme = SchemeOf(link);
    if (!scheme.isEmpty() && scheme != u"http" && scheme != u"https")
        return Refused(EVideoLinkRefusal::NotVideoLink);

    // A group 1 that fails IsIdentifier does not end the search; the short pattern still gets its
    // chance. An empty pattern is skipped through MatchPattern.
    for (const QString& address : {patterns.Watch, patterns.Short}) {
        const std::optional<QString> id = MatchPattern(address, link, 1);
        if (id && IsIdentifier(*id, patterns))
            return {*id, EVideoLinkRefusal::None};
    }
    // Without its pattern, no bare word is taken for an identifier.
    if (scheme.isEmpty() && !patterns.Id.isEmpty() && IsIdentifier(link, patterns))
        return {link, EVideoLinkRefusal::None};
    return Refused(EVideoLinkRefusal::NotVideoLink);
}

QString VideoLinkRefusalName(EVideoLinkRefusal refusal)
{
    // None has no wording and ends with the empty string, as does any value outside the enum.
    switch (refusal) {
    case EVideoLinkRefusal::None:
        break;
    case EVideoLinkRefusal::Empty:
        return QStringLiteral("Status.LinkEmpty");
    case EVideoLinkRefusal::TooLong:
        return QStringLiteral("Status.LinkTooLong");
    case EVideoLinkRefusal::NoPatterns:
        return QStringLiteral("Status.LinkNoPatterns");
    case EVideoLinkRefusal::NotVideoLink:
        return QStringLiteral("Status.LinkNotVideo");
    }
    return QString();
}

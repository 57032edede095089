/*
 * Picks a light or dark colour set from the skin name and the desktop's preference, and builds the
 * JavaScript that applies it. Both scripts toggle the class "dark" on the document root, forcing
 * it on or off rather than flipping it. The start script also copes with a page whose root element
 * does not exist yet.
 */
#include "search/uPageColorScheme.h"

namespace
{
QString DarkValue(EPageColorScheme scheme)
{
    return scheme == EPageColorScheme::Dark ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

EPageColorScheme PageColorSchemeFor(const QString& skin, bool desktopPrefersDark)
{
    // The comparison ignores letter case, so "midnight" also selects the dark set.
    if (skin.compare(QLatin1String("Midnight"), Qt::CaseInsensitive) == 0)
        return EPageColorScheme::Dark;
    if (skin.compare(QLatin1String("Daylight"), Qt::CaseInsensitive) == 0 ||
        skin.compare(QLatin1String("Cassette"), Qt::CaseInsensitive) == 0)
        return EPageColorScheme::Light;
    return desktopPrefersDark ? EPageColorScheme::Dark : EPageColorScheme::Light;
}

QString PageColorSchemeScript(EPageColorScheme scheme)
{
    // The "&&" guard makes the statement do nothing on a page without a root element instead of
    // throwing.
    return QStringLiteral("document.documentElement && document.documentElement.classList.toggle('dark', %1);")
        .arg(DarkValue(scheme));
}

QString PageColorSchemeStartScript(EPageColorScheme scheme)
{
    // When put finds no root, a MutationObserver watches the document's children, calls put on
    // each change and disconnects as soon as the root exists and has received the class.
    return QStringLiteral("(function () {"
                          "  function put() {"
                          "    var root = document.documentElement;"
                          "    if (root) root.classList.toggle('dark', %1);"
                          "    return !!root;"
                          "  }"
                          "  if (!put())"
                          "    new MutationObserver(function (m, o) { if (put()) o.disconnect(); })"
                          "        .observe(document, { childList: true });"
                          "})();")
        .arg(DarkValue(scheme));
}

/*
 * Keeps the player strip's page on the player page: only a main-frame load of that address is
 * allowed; any other navigation is logged and refused.
 */
#include "ui/player/uPlayerPage.h"

#include "common/DebugLog.h"
#include "ui/player/PlayerScheme.h"

bool TPlayerPage::ShowsPlayer() const
{
    return url() == PlayerPageUrl();
}

bool TPlayerPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    if (isMainFrame && url == PlayerPageUrl())
        return true;
    DebugLog::LogTag(QStringLiteral("Player"), QStringLiteral("navigation refused: ") + url.toString());
    return false;
}

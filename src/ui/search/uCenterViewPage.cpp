#include "ui/search/uCenterViewPage.h"

#include <QMetaObject>
#include <QWebEngineSettings>

#include "common/DebugLog.h"
#include "search/uCenterViewLinks.h"
#include "ui/search/XmdScheme.h"

TCenterViewPage::TCenterViewPage(QObject* parent) : QWebEnginePage(parent)
{
    InstallXmdSchemeHandler(profile());
    // A link the program does not act on must not leave Chromium's error page behind.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
}

bool TCenterViewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool)
{
    const QString link = url.toString(QUrl::FullyEncoded);
    const bool userStarted = type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted;
    switch (DecideNavigation(link, userStarted)) {
    case ENavigationDecision::Follow:
        return true;
    case ENavigationDecision::Refuse:
        DebugLog::LogTag(QStringLiteral("CenterView"), QStringLiteral("Refused: ") + link);
        return false;
    case ENavigationDecision::Act:
        break;
    }
    QMetaObject::invokeMethod(
        this,
        [this, link] {
            if (OnPageLink)
                OnPageLink(link);
        },
        Qt::QueuedConnection);
    return false;
}

QWebEnginePage* TCenterViewPage::createWindow(WebWindowType)
{
    return nullptr;
}

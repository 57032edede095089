#include "ui/search/uCenterViewPage.h"

#include <utility>

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "common/DebugLog.h"
#include "search/uCenterViewLinks.h"
#include "ui/framework/PageColorScheme.h"
#include "ui/search/XmdScheme.h"

namespace
{
// Keys that follow a link or send a form (Enter, Space on a button) and those the result
// page turns into a click on an entry's download link (Ctrl+D, the context-menu key).
// Moving keys (Tab, arrows) and typing allow no navigation.
bool IsActivatingKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Menu:
        return true;
    case Qt::Key_D:
        return event.modifiers().testFlag(Qt::ControlModifier);
    default:
        return false;
    }
}
} // namespace

TCenterViewPage::TCenterViewPage(QObject* parent) : QWebEnginePage(parent)
{
    InstallXmdSchemeHandler(profile());
    // A link the program does not act on must not leave Chromium's error page behind.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // The view's input goes to a child widget the engine makes and replaces at will, so the
    // gestures are watched for application-wide.
    qApp->installEventFilter(this);
    TPageColorScheme::Application().AddPage(this);
}

bool TCenterViewPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    if (type != QEvent::MouseButtonRelease && !key)
        return false;
    const QWebEngineView* view = QWebEngineView::forPage(this);
    // By address only: the engine's own objects pass here too, some of them half destroyed
    // while it swaps the widget it renders into (no member of theirs may be called).
    if (!view || (watched != view && !view->findChildren<QObject*>().contains(watched)))
        return false;
    if (key) {
        // Back (Backspace) and reload (F5) would leave the program's pages; Shift goes with
        // them, as Shift+Backspace goes forward.
        const int code = static_cast<QKeyEvent*>(event)->key();
        const bool edits = code == Qt::Key_Backspace && FFieldShown;
        if ((code == Qt::Key_Backspace || code == Qt::Key_F5 || code == Qt::Key_Shift) && !edits)
            return true;
        if (type == QEvent::KeyRelease || !IsActivatingKey(*static_cast<QKeyEvent*>(event)))
            return false;
    }
    FUserGesture = true;
    return false;
}

bool TCenterViewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool)
{
    const QString link = url.toString(QUrl::FullyEncoded);
    const bool gesture = std::exchange(FUserGesture, false);
    const bool userStarted = gesture && (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted);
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

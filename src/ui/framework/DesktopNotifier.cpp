/*
 * Sends desktop notifications over D-Bus without waiting and keeps the file of each one that
 * offers actions. Show sends a Notify call, and Answered stores the returned id with its path or
 * hands the notification to Fallback when the call fails. ActionInvoked opens that file or its
 * folder for a known id, and NotificationClosed forgets the id. A GetCapabilities query sent at
 * construction decides whether bodies are escaped.
 */
#include "ui/framework/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QVariantMap>

#include "common/DebugLog.h"

namespace
{
const QString KService = QStringLiteral("org.freedesktop.Notifications");
const QString KPath = QStringLiteral("/org/freedesktop/Notifications");
const QString KInterface = QStringLiteral("org.freedesktop.Notifications");
const QString KOpen = QStringLiteral("open");
const QString KShowInFolder = QStringLiteral("folder");
// The service's own default time on screen.
constexpr int KDefaultTimeout = -1;
} // namespace

TDesktopNotifier::TDesktopNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), FBus(std::move(bus))
{
    // Both signals are matched by service name, path and interface, so ids from Answered can be
    // looked up when the service reports back.
    FBus.connect(KService, KPath, KInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(ActionInvoked(uint, QString)));
    FBus.connect(KService, KPath, KInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(NotificationClosed(uint, uint)));
    if (!FBus.isConnected())
        return;
    // A service that renders markup in the body would read a title's "<" or "&" as markup.
    auto* capabilities = new QDBusPendingCallWatcher(
        FBus.asyncCall(QDBusMessage::createMethodCall(KService, KPath, KInterface, QStringLiteral("GetCapabilities"))),
        this);
    connect(capabilities, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        // A failed query counts as no markup, so bodies are then sent unescaped.
        FBodyMarkup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
    });
}

void TDesktopNotifier::Show(const TTaskNotification& notification)
{
    // Every notification is logged, including those that go to the fallback.
    DebugLog::LogTag(QStringLiteral("Notify"), notification.Summary + QStringLiteral(": ") + notification.Body);
    if (!FBus.isConnected()) {
        if (Fallback)
            Fallback(notification);
        return;
    }
    QStringList actions;
    // Actions are sent as key/label pairs, and only when there is a path and a way to look up the
    // words. The keys come back in ActionInvoked.
    if (!notification.OpenPath.isEmpty() && AppString)
        actions << KOpen << AppString(QStringLiteral("Notify.Open")) << KShowInFolder
                << AppString(QStringLiteral("Notify.ShowInFolder"));
    // Failures are sent with urgency 1, others with 0.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName()},
                            {QStringLiteral("urgency"), QVariant::fromValue<uchar>(notification.Failure ? 1 : 0)}};
    QDBusMessage message = QDBusMessage::createMethodCall(KService, KPath, KInterface, QStringLiteral("Notify"));
    // Until the service has said otherwise, the body is taken to render markup: escaped text
    // shows as text there, and stays readable elsewhere.
    const QString body = FBodyMarkup ? notification.Body.toHtmlEscaped() : notification.Body;
    // A replaces-id of 0 asks the service for a new notification rather than replacing an earlier
    // one.
    message << QStringLiteral("Varnelo") << 0U << QStringLiteral("varnelo") << notification.Summary << body << actions
            << hints << KDefaultTimeout;
    // Asked without waiting: a slow or missing service must not hold the window.
    auto* call = new QDBusPendingCallWatcher(FBus.asyncCall(message), this);
    // The notification is captured by value, so Answered still has it after Show returns.
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, notification](QDBusPendingCallWatcher* watcher) { Answered(watcher, notification); });
}

void TDesktopNotifier::Answered(QDBusPendingCallWatcher* call, const TTaskNotification& notification)
{
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        DebugLog::LogTag(QStringLiteral("Notify"),
                         QStringLiteral("No notification service: ") + reply.error().message());
        if (Fallback)
            Fallback(notification);
        return;
    }
    // Only notifications with a path are kept, so the table holds just the ones whose actions can
    // be acted on.
    if (!notification.OpenPath.isEmpty())
        FPaths.insert(reply.value(), notification.OpenPath);
}

void TDesktopNotifier::ActionInvoked(uint id, const QString& actionKey)
{
    const QString path = FPaths.value(id);
    if (path.isEmpty() || !OpenPath)
        return;
    // The "folder" key opens the containing folder; any other key opens the file itself.
    OpenPath(actionKey == KShowInFolder ? QFileInfo(path).absolutePath() : path);
}

void TDesktopNotifier::NotificationClosed(uint id, uint)
{
    // The reason is ignored; any close drops the id's path.
    FPaths.remove(id);
}

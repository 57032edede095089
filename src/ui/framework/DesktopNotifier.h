#pragma once

#include <functional>

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include "app/uTaskNotices.h"

class QDBusPendingCallWatcher;

// Shows notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). A written song's notification offers
// "Open" and "Show in folder", which the service reports back as actions. Where no service
// answers, the notification goes to the fallback (the tray icon's message).
class TDesktopNotifier final : public QObject
{
    Q_OBJECT

public:
    explicit TDesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void Show(const TTaskNotification& notification);

    // The words of the actions ("Notify.Open", "Notify.ShowInFolder").
    std::function<QString(const QString& name)> AppString;
    // Opens a file or a folder with the desktop's application for it.
    std::function<void(const QString& path)> OpenPath;
    // Shows what the service could not; false where there is nowhere to show it.
    std::function<void(const TTaskNotification& notification)> Fallback;

private slots:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    void Answered(QDBusPendingCallWatcher* call, const TTaskNotification& notification);

    QDBusConnection FBus;
    QHash<uint, QString> FPaths; // the file of each notification that offers actions
    bool FBodyMarkup = true;     // the service renders markup in the body
};

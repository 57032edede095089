#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

class QVariant;

// The desktop's colour preference as the XDG settings portal tells it
// ("org.freedesktop.appearance" "color-scheme", read once and then followed through the
// portal's SettingChanged signal). Without a bus or a portal the desktop counts as light.
class TDesktopColorScheme final : public QObject
{
    Q_OBJECT

public:
    explicit TDesktopColorScheme(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool PrefersDark() const { return FPrefersDark; }
    // Takes a "color-scheme" value as the portal sends it (1 prefers dark; 0, no
    // preference, and 2, prefers light, are light), possibly wrapped in variants.
    void SetColorSchemeValue(const QVariant& value);

signals:
    void Changed();

private slots:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QDBusConnection FBus;
    bool FPrefersDark = false;
};

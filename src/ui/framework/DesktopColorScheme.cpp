#include "ui/framework/DesktopColorScheme.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariant>

#include "common/DebugLog.h"

namespace
{
const QString KService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString KPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString KInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString KNameSpace = QStringLiteral("org.freedesktop.appearance");
const QString KKey = QStringLiteral("color-scheme");
constexpr uint KPrefersDark = 1;

void Log(const QString& line)
{
    DebugLog::LogTag(QStringLiteral("ColorScheme"), line);
}
} // namespace

TDesktopColorScheme::TDesktopColorScheme(const QDBusConnection& bus, QObject* parent) : QObject(parent), FBus(bus)
{
    if (!FBus.isConnected()) {
        Log(QStringLiteral("no session bus: light pages"));
        return;
    }
    QDBusMessage read = QDBusMessage::createMethodCall(KService, KPath, KInterface, QStringLiteral("Read"));
    read << KNameSpace << KKey;
    // Asked without waiting: a slow or missing portal must not hold up the start.
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // Changes are followed from the bus's first answer on: a hook made while the
        // connection is still being set up never fired. By path and interface only, so no
        // owner of the portal's name has to be learnt first.
        if (!FBus.connect(QString(), KPath, KInterface, QStringLiteral("SettingChanged"), this,
                          SLOT(SettingChanged(QString, QString, QDBusVariant))))
            Log(QStringLiteral("the portal's changes cannot be followed: %1").arg(FBus.lastError().message()));
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            Log(QStringLiteral("no colour preference from the portal: %1").arg(reply.error().message()));
            return;
        }
        SetColorSchemeValue(QVariant::fromValue(reply.value()));
    });
}

void TDesktopColorScheme::SetColorSchemeValue(const QVariant& value)
{
    // The portal's Read wraps the value in a second variant.
    QVariant inner = value;
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    const bool dark = ok && scheme == KPrefersDark;
    if (dark == FPrefersDark)
        return;
    FPrefersDark = dark;
    emit Changed();
}

void TDesktopColorScheme::SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace == KNameSpace && key == KKey)
        SetColorSchemeValue(value.variant());
}

/*
 * Reads the network settings and pushes them into the transfer layer's process-wide defaults.
 * ApplyTransferSettings fills the request limits, the overall speed limit, the proxy (for both the
 * transfers and Qt) and the retry policy. A value that is missing or unusable leaves the built-in
 * default of its struct in place.
 */
#include "framework/KvTransferSettings.h"

#include <algorithm>
#include <limits>

#include "framework/KvSettings.h"
#include "net/NetworkProxy.h"
#include "net/RetryPolicy.h"
#include "net/TransferLimits.h"
#include "net/TransferProxy.h"
#include "net/TransferRateLimit.h"

namespace
{
// Reads the value as a 64-bit integer and keeps it only when it is positive and fits T. For
// example, "0", "-5" and "abc" keep the default, and so does "3000000000" for an int field.
template <typename T>
void Take(TKvSettings& settings, const char* name, T& value)
{
    bool ok = false;
    const qlonglong read = settings.GetSettingString(QLatin1String(name)).trimmed().toLongLong(&ok);
    // Zero would switch a limit off, which is what these limits exist to prevent.
    if (ok && read > 0 && read <= std::numeric_limits<T>::max())
        value = static_cast<T>(read);
}

QString Text(TKvSettings& settings, const char* name)
{
    return settings.GetSettingString(QLatin1String(name));
}

TTransferProxy ProxyFrom(TKvSettings& settings)
{
    TTransferProxy proxy;
    // A mode that does not parse counts as System.
    proxy.Mode = ParseProxyMode(Text(settings, "Net.ProxyMode")).value_or(EProxyMode::System);
    if (proxy.Mode != EProxyMode::Manual)
        return proxy;
    const QString address = Text(settings, "Net.Proxy").trimmed();
    // When the address parses, its scheme, host, port and any user replace the whole proxy.
    if (const std::optional<TTransferProxy> manual = ParseManualProxy(address)) {
        proxy = *manual;
    } else {
        // Requests fail rather than go around the proxy the user chose.
        proxy.Problem = QStringLiteral("the proxy address \"%1\" is not http://HOST:PORT or socks5://HOST:PORT")
                            .arg(address.left(200));
        return proxy;
    }
    // A user named in the address wins over the separate settings.
    if (proxy.User.isEmpty()) {
        proxy.User = Text(settings, "Net.ProxyUser");
        proxy.Password = Text(settings, "Net.ProxyPassword");
    }
    return proxy;
}
} // namespace

void ApplyTransferSettings(TKvSettings& settings)
{
    TTransferLimits limits;
    Take(settings, "Net.ConnectTimeout", limits.ConnectTimeoutSeconds);
    Take(settings, "Net.StallTime", limits.StallSeconds);
    Take(settings, "Net.StallSpeed", limits.StallBytesPerSecond);
    Take(settings, "Net.MaxTextSize", limits.MaxTextSize);
    SetDefaultTransferLimits(limits);

    // The setting is in KiB/s and the transfers take bytes, so 100 becomes 102400; 0 means no
    // limit.
    SetTransferRateLimit(LimitRateSetting(settings) * 1024);
    const TTransferProxy proxy = ProxyFrom(settings);
    SetDefaultTransferProxy(proxy);
    ApplyNetworkProxy(proxy);

    TRetryPolicy retry;
    Take(settings, "Net.RetryTries", retry.Tries);
    bool ok = false;
    // A first wait of 0 s is allowed: the tries then follow each other at once.
    const int seconds = settings.GetSettingString(QStringLiteral("Net.RetryWait")).trimmed().toInt(&ok);
    // The first wait is taken from 0 to 3600 seconds; for example "10" gives 10000 ms, and "-1" or
    // "3601" keep the default.
    if (ok && seconds >= 0 && seconds <= 3600)
        retry.FirstWaitMs = qint64(seconds) * 1000;
    SetDefaultRetryPolicy(retry);
}

qint64 LimitRateSetting(TKvSettings& settings)
{
    bool ok = false;
    const qint64 kibPerSecond = Text(settings, "Net.LimitRate").trimmed().toLongLong(&ok);
    // A value above KMaxLimitRateKiB reads as 0 (no limit), whereas SetLimitRateSetting clamps
    // such a value down to the maximum.
    return ok && kibPerSecond > 0 && kibPerSecond <= KMaxLimitRateKiB ? kibPerSecond : 0;
}

void SetLimitRateSetting(TKvSettings& settings, qint64 kibPerSecond)
{
    // A negative value is stored as 0.
    const qint64 kept = std::clamp<qint64>(kibPerSecond, 0, KMaxLimitRateKiB);
    settings.SetSettingstring(QStringLiteral("Net.LimitRate"), QString::number(kept));
    SetTransferRateLimit(kept * 1024);
}

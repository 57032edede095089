#pragma once

#include <QtGlobal>

class TKvSettings;

// The highest speed limit "Net.LimitRate" takes, in KiB/s (about 1 TiB/s).
inline constexpr qint64 KMaxLimitRateKiB = qint64(1) << 30;

// Sets the limits every request starts with from the settings "Net.ConnectTimeout" and
// "Net.StallTime" (seconds), "Net.StallSpeed" (bytes per second) and "Net.MaxTextSize"
// (bytes), and the retries of download tasks from "Net.RetryTries" (tries per start, 1 for
// none) and "Net.RetryWait" (seconds before the second try, doubling). A missing or
// unusable value keeps the built-in default.
//
// Also the speed limit of all transfers together from "Net.LimitRate" (KiB/s, 0 or
// missing: none), and the proxy from "Net.ProxyMode" (none, system (the default: the
// environment's http_proxy, https_proxy and no_proxy) or manual), "Net.Proxy"
// ("http://HOST:PORT" or "socks5://HOST:PORT"), "Net.ProxyUser" and "Net.ProxyPassword".
// A manual proxy with an unusable address makes every request fail with the reason. Qt's
// application proxy follows the same choice (see NetworkProxy.h).
void ApplyTransferSettings(TKvSettings& settings);

// The speed limit "Net.LimitRate" in KiB/s; 0 for none, and for a value it does not take.
qint64 LimitRateSetting(TKvSettings& settings);
// Stores the speed limit (KiB/s, 0: none; a value over KMaxLimitRateKiB is taken as that)
// and hands it to the transfers at once, running ones included.
void SetLimitRateSetting(TKvSettings& settings, qint64 kibPerSecond);

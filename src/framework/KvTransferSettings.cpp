#include "framework/KvTransferSettings.h"

#include <limits>

#include "framework/KvSettings.h"
#include "net/RetryPolicy.h"
#include "net/TransferLimits.h"

namespace
{
template <typename T>
void Take(TKvSettings& settings, const char* name, T& value)
{
    bool ok = false;
    const qlonglong read = settings.GetSettingString(QLatin1String(name)).trimmed().toLongLong(&ok);
    // Zero would switch a limit off, which is what these limits exist to prevent.
    if (ok && read > 0 && read <= std::numeric_limits<T>::max())
        value = static_cast<T>(read);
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

    TRetryPolicy retry;
    Take(settings, "Net.RetryTries", retry.Tries);
    // A first wait of 0 s is allowed: the tries then follow each other at once.
    bool ok = false;
    const int seconds = settings.GetSettingString(QStringLiteral("Net.RetryWait")).trimmed().toInt(&ok);
    if (ok && seconds >= 0 && seconds <= 3600)
        retry.FirstWaitMs = qint64(seconds) * 1000;
    SetDefaultRetryPolicy(retry);
}

#include "download/TaskStatusText.h"

#include "download/DownloadItem.h"

QString RetryWaitText(const TRetryWait& wait, const QString& pattern)
{
    const QString used = pattern.isEmpty() ? QStringLiteral("retrying in %1 s (try %2 of %3): %4") : pattern;
    return used.arg(wait.SecondsLeft()).arg(wait.Try).arg(wait.Tries).arg(wait.Reason);
}

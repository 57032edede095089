#pragma once

#include <functional>

#include <QString>
#include <QtGlobal>

struct TRetryWait;

// The line a waiting task shows: pattern takes the seconds left, the next try, the number
// of tries and the reason ("retrying in %1 s (try %2 of %3): %4").
QString RetryWaitText(const TRetryWait& wait, const QString& pattern = QString());

// The words of the progress texts, English unless a language gives its own.
struct TProgressWords
{
    QString SizeOf = QStringLiteral("%1 of %2");
    QString Speed = QStringLiteral("%1/s");
    QString TimeLeft = QStringLiteral("%1 left");
    QString Units = QStringLiteral("B KiB MiB GiB TiB"); // bytes, then steps of 1024
    QString DecimalPoint = QStringLiteral(".");

    // The language's words ("Text.SizeOf", "Text.Speed", "Text.TimeLeft", "Text.ByteUnits",
    // "Text.DecimalPoint"); an entry it lacks stays English.
    static TProgressWords FromLanguage(const std::function<QString(const QString& name)>& appString);
};

// "980 B", "12.4 MiB".
QString SizeText(qint64 bytes, const TProgressWords& words = {});
// "0:12", "12:05", "1:02:03".
QString DurationText(qint64 seconds);
// "2.1 MiB/s, 0:12 left": the speed, and the time left when it is known (secondsLeft >= 0).
// Empty while there is no speed yet (under a byte a second).
QString SpeedText(double bytesPerSecond, qint64 secondsLeft, const TProgressWords& words = {});
// "12.4 MiB of 38.0 MiB, 2.1 MiB/s, 0:12 left"; the total, speed and time left only when
// known (total > 0, speed > 0).
QString TransferProgressText(qint64 readed, qint64 total, double bytesPerSecond, qint64 secondsLeft,
                             const TProgressWords& words = {});

/*
 * Formats the status texts of a download: the retry wait line, byte sizes, durations and transfer
 * progress. The words come from TProgressWords, which FromLanguage fills from a lookup.
 * TransferProgressText builds on SizeText and SpeedText, and SpeedText builds on DurationText.
 */
#include "download/TaskStatusText.h"

#include <QStringList>

#include "download/DownloadItem.h"

QString RetryWaitText(const TRetryWait& wait, const QString& pattern)
{
    // An empty pattern falls back to the English one; seconds, try, tries and reason fill %1 to %4
    // in that order.
    const QString used = pattern.isEmpty() ? QStringLiteral("retrying in %1 s (try %2 of %3): %4") : pattern;
    return used.arg(wait.SecondsLeft()).arg(wait.Try).arg(wait.Tries).arg(wait.Reason);
}

TProgressWords TProgressWords::FromLanguage(const std::function<QString(const QString& name)>& appString)
{
    TProgressWords words;
    // Without a lookup every word stays English, and an empty answer for one name keeps that word
    // English too.
    if (!appString)
        return words;
    const auto take = [&appString](const char* name, QString& word) {
        const QString given = appString(QLatin1String(name));
        if (!given.isEmpty())
            word = given;
    };
    take("Text.SizeOf", words.SizeOf);
    take("Text.Speed", words.Speed);
    take("Text.TimeLeft", words.TimeLeft);
    take("Text.ByteUnits", words.Units);
    take("Text.DecimalPoint", words.DecimalPoint);
    return words;
}

QString SizeText(qint64 bytes, const TProgressWords& words)
{
    QStringList units = words.Units.split(u' ', Qt::SkipEmptyParts);
    // A unit list of fewer than two words falls back to the English units.
    if (units.size() < 2)
        units = TProgressWords().Units.split(u' ');
    // Under 1024 bytes the count is shown whole with the first unit; negative counts show as 0.
    if (bytes < 1024)
        return QStringLiteral("%1 %2").arg(std::max<qint64>(bytes, 0)).arg(units.first());
    double value = static_cast<double>(bytes);
    int unit = 0;
    // 1023.96 KiB would round to "1024.0 KiB": the next unit reads better.
    while (unit + 1 < units.size() && value >= 1023.95) {
        value /= 1024;
        ++unit;
    }
    QString number = QString::number(value, 'f', 1);
    // The language's decimal point replaces the dot after formatting.
    number.replace(u'.', words.DecimalPoint);
    return QStringLiteral("%1 %2").arg(number, units.at(unit));
}

QString DurationText(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    // For 3723 seconds: hours 1, minutes 2, rest "03", giving "1:02:03". Minutes are padded to two
    // digits only when hours are shown.
    const QString rest = QStringLiteral("%1").arg(seconds % 60, 2, 10, QChar(u'0'));
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(rest);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QChar(u'0')).arg(rest);
}

QString SpeedText(double bytesPerSecond, qint64 secondsLeft, const TProgressWords& words)
{
    // Below one byte a second there is no speed text at all, and so no time left either.
    if (bytesPerSecond < 1)
        return QString();
    // Rounds the speed to the nearest whole byte before SizeText.
    QString text = words.Speed.arg(SizeText(static_cast<qint64>(bytesPerSecond + 0.5), words));
    if (secondsLeft >= 0)
        text += QStringLiteral(", ") + words.TimeLeft.arg(DurationText(secondsLeft));
    return text;
}

QString TransferProgressText(qint64 readed, qint64 total, double bytesPerSecond, qint64 secondsLeft,
                             const TProgressWords& words)
{
    // Without a known total, only the bytes read so far are shown.
    QString text =
        total > 0 ? words.SizeOf.arg(SizeText(readed, words), SizeText(total, words)) : SizeText(readed, words);
    const QString speed = SpeedText(bytesPerSecond, secondsLeft, words);
    if (!speed.isEmpty())
        text += QStringLiteral(", ") + speed;
    return text;
}

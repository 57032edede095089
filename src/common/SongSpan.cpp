/*
 * Reads a song span typed as start and end times. ParseTimeText accepts seconds, m:ss or h:mm:ss
 * with an optional fraction and returns milliseconds. ReadSongSpan parses both texts and checks
 * them against each other and the song's length, naming the first problem as a refusal.
 * SpanRefusalText turns a refusal into text through a lookup with an English fallback.
 */
#include "common/SongSpan.h"

#include <iterator>

#include <QList>

namespace
{
// Beyond any song and far from overflowing: 9 digits of whole seconds or of a colon field.
constexpr qsizetype KMaxFieldDigits = 9;

std::optional<qint64> ParseDigits(QStringView digits)
{
    // The 9-digit cap keeps each value below one thousand million, so the later multiplications by
    // 60 and 1000 stay far inside qint64.
    if (digits.isEmpty() || digits.size() > KMaxFieldDigits)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The milliseconds of a fraction's digits, the digits after the third cut.
std::optional<qint64> ParseFractionMs(QStringView digits)
{
    // ParseDigits only checks that every character is a digit. Digits past the third are cut and
    // fewer are padded: ".25" gives 250 and ".1239" gives 123.
    if (digits.isEmpty() || digits.size() > KMaxFieldDigits || !ParseDigits(digits))
        return std::nullopt;
    qint64 ms = 0;
    for (qsizetype i = 0; i < 3; ++i)
        ms = ms * 10 + (i < digits.size() ? digits[i].unicode() - u'0' : 0);
    return ms;
}

struct TRefusalWords
{
    ESpanRefusal Refusal;
    const char* Name;
    const char* English;
};
constexpr TRefusalWords KRefusalWords[] = {
    {ESpanRefusal::StartUnreadable, "Text.SpanStartUnreadable",
     "The start is not a time: write m:ss, h:mm:ss or seconds."},
    {ESpanRefusal::EndUnreadable, "Text.SpanEndUnreadable", "The end is not a time: write m:ss, h:mm:ss or seconds."},
    {ESpanRefusal::EndNotAfterStart, "Text.SpanEndNotAfterStart", "The end must come after the start."},
    {ESpanRefusal::StartBeyondLength, "Text.SpanStartBeyondLength", "The start lies beyond the song's end."},
    {ESpanRefusal::EndBeyondLength, "Text.SpanEndBeyondLength", "The end lies beyond the song's end."},
};
} // namespace

std::optional<qint64> ParseTimeText(QStringView text)
{
    text = text.trimmed();
    QStringView whole = text;
    qint64 fractionMs = 0;
    // The split is at the first point; a second point lands in the fraction and fails its digit
    // check.
    if (const qsizetype point = text.indexOf(u'.'); point >= 0) {
        const std::optional<qint64> fraction = ParseFractionMs(text.mid(point + 1));
        if (!fraction)
            return std::nullopt;
        fractionMs = *fraction;
        whole = text.left(point);
    }
    const QList<QStringView> fields = whole.split(u':');
    if (fields.size() > 3)
        return std::nullopt;
    qint64 seconds = 0;
    // For example, "1:02:03.5" gives ((1*60)+2)*60+3 = 3723 s, then 3723500 ms; "75" gives 75000.
    // An empty field, as in "1:" or ".5", fails.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // Only the first field of a colon form may pass 59, and the later ones have two digits at most.
        const bool first = i == 0;
        if (!first && fields[i].size() > 2)
            return std::nullopt;
        const std::optional<qint64> value = ParseDigits(fields[i]);
        if (!value || (!first && *value >= 60))
            return std::nullopt;
        seconds = seconds * 60 + *value;
    }
    return seconds * 1000 + fractionMs;
}

TSpanReading ReadSongSpan(QStringView startText, QStringView endText, qint64 lengthMs)
{
    TSpanReading reading;
    const bool hasStart = !startText.trimmed().isEmpty();
    const bool hasEnd = !endText.trimmed().isEmpty();
    // A blank start reads as 0 and a blank end as 0. hasEnd keeps a blank end out of the order
    // check, so such a span carries end 0.
    const std::optional<qint64> start = hasStart ? ParseTimeText(startText) : qint64(0);
    const std::optional<qint64> end = hasEnd ? ParseTimeText(endText) : qint64(0);
    // Checks run in this order and the first that fails is named; lengthMs of 0 or less skips both
    // length checks. With a length of 180000, start "3:00" is refused, while end "3:00" passes.
    if (!start)
        reading.Refusal = ESpanRefusal::StartUnreadable;
    else if (!end)
        reading.Refusal = ESpanRefusal::EndUnreadable;
    else if (hasEnd && *end <= *start)
        reading.Refusal = ESpanRefusal::EndNotAfterStart;
    else if (lengthMs > 0 && *start >= lengthMs)
        reading.Refusal = ESpanRefusal::StartBeyondLength;
    else if (lengthMs > 0 && *end > lengthMs)
        reading.Refusal = ESpanRefusal::EndBeyondLength;
    else
        reading.Span = {*start, *end};
    return reading;
}

QString SpanRefusalText(ESpanRefusal refusal, const std::function<QString(const QString& name)>& appString)
{
    for (const TRefusalWords& words : KRefusalWords) {
        if (words.Refusal != refusal)
            continue;
        // appString may be empty. An empty lookup result falls back to the English text.
        const QString own = appString ? appString(QLatin1String(words.Name)) : QString();
        return own.isEmpty() ? QLatin1String(words.English) : own;
    }
    // A refusal with no entry in the table gives an empty text.
    return QString();
}

#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringView>
#include <QtGlobal>

// The part of a song a task keeps, in milliseconds from the song's start. The whole song is
// {0, 0}; an end of 0 means the song's own end.
struct TSongSpan
{
    qint64 StartMs = 0;
    qint64 EndMs = 0;

    bool IsWhole() const { return StartMs == 0 && EndMs == 0; }
    bool operator==(const TSongSpan&) const = default;
};

// A time as the user types it: "m:ss", "h:mm:ss" or plain seconds, each with an optional
// decimal fraction ("1:30", "1:02:03", "90", "12.5"), in milliseconds (further decimals are
// cut). Nothing else reads: no sign, no exponent, no empty text, minutes and seconds of a
// colon form below 60.
std::optional<qint64> ParseTimeText(QStringView text);

// Why a typed span is refused.
enum class ESpanRefusal
{
    None,
    StartUnreadable,
    EndUnreadable,
    EndNotAfterStart,
    StartBeyondLength,
    EndBeyondLength,
};

struct TSpanReading
{
    TSongSpan Span;
    ESpanRefusal Refusal = ESpanRefusal::None;
};

// The span of a typed start and end; an empty text is the song's start or end. lengthMs is
// the song's known length (0: unknown), which neither may pass.
TSpanReading ReadSongSpan(QStringView startText, QStringView endText, qint64 lengthMs);

// The reason for a refusal in the language's words ("Text.SpanStartUnreadable", ...; appString
// gives a language entry, empty where it has none), English by default.
QString SpanRefusalText(ESpanRefusal refusal, const std::function<QString(const QString& name)>& appString = {});

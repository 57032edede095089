// Feeds typed text (the download dialog's time fields, varnelo-cli --start and --end) to the
// time reader: whatever comes in, a time that reads is never negative, and a span that is
// taken ends after its start and within the song.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "common/SongSpan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<qint64> ms = ParseTimeText(text); ms && *ms < 0)
        std::abort();
    // The text split in two at its first "|": start and end.
    const qsizetype bar = text.indexOf(u'|');
    const QString start = bar < 0 ? text : text.left(bar);
    const QString end = bar < 0 ? QString() : text.mid(bar + 1);
    constexpr qint64 KLengthMs = 200000;
    const TSpanReading reading = ReadSongSpan(start, end, KLengthMs);
    if (reading.Refusal != ESpanRefusal::None) {
        if (!reading.Span.IsWhole() || SpanRefusalText(reading.Refusal).isEmpty())
            std::abort();
        return 0;
    }
    const TSongSpan& span = reading.Span;
    if (span.StartMs < 0 || span.StartMs >= KLengthMs || span.EndMs < 0 || span.EndMs > KLengthMs ||
        (span.EndMs > 0 && span.EndMs <= span.StartMs))
        std::abort();
    return 0;
}

/*
 * These tests cover reading typed times into milliseconds. The forms are seconds, m:ss or h:mm:ss,
 * each with optional decimals. They check how a typed start and end are weighed against a song
 * length, with one refusal reason per failure, and refusal texts taken from a language lookup with
 * English as the fallback.
 */
#include "common/SongSpan.h"

#include "TestSupport.h"

// Lets gtest print a span as {start, end} in failure messages rather than as raw bytes.
void PrintTo(const TSongSpan& span, std::ostream* os)
{
    *os << '{' << span.StartMs << ", " << span.EndMs << '}';
}

TEST(SongSpan, TimeTextReadsColonFormsAndSecondsWithDecimals)
{
    // No accepted time is negative, so -1 marks a refusal; value_or maps an empty optional to it.
    constexpr qint64 KRefused = -1;
    const struct
    {
        const char* Text;
        qint64 Ms; // KRefused: not a time
    } rows[] = {
        {"90", 90000},
        {"0", 0},
        {"12.5", 12500},
        {"7.25", 7250},
        {"3.1419", 3141}, // decimals after the third are cut
        {"1:30", 90000},
        {"01:30", 90000},
        {"0:05.75", 5750},
        {"1:5", 65000},
        {"75:00", 4500000}, // minutes of "m:ss" may pass 59
        {"1:02:03", 3723000},
        {"1:02:03.5", 3723500},
        {" 2:10 ", 130000},
        {"", KRefused},
        {"   ", KRefused},
        {"abc", KRefused},
        {"1:60", KRefused},
        {"1:60:00", KRefused},
        {"1:123", KRefused},
        {"1:2:3:4", KRefused},
        {"-5", KRefused},
        {"+5", KRefused},
        {"1e3", KRefused},
        {":30", KRefused},
        {"1:", KRefused},
        {"1::30", KRefused},
        {"5.", KRefused},
        {".5", KRefused},
        {"1.2.3", KRefused},
        {"1,5", KRefused},
        {"1:30.x", KRefused},
        {"1 30", KRefused},
        {"\xef\xbc\x91", KRefused}, // a full-width digit
        {"9999999999", KRefused},   // beyond any song, and would overflow further on
        {"1:99999999999:00", KRefused},
    };
    // "1:02:03.5" gives 3600 + 120 + 3 s plus 500 ms, which is 3723500. Parts after a colon must
    // lie within 0–59 and have at most two digits: "1:5" reads as 65000, but "1:123" is refused.
    // Signs, exponents, commas, empty parts, lone dots and non-ASCII digits are refused, and so
    // are values too large for a song.
    for (const auto& row : rows) {
        const std::optional<qint64> ms = ParseTimeText(QString::fromUtf8(row.Text));
        EXPECT_EQ(ms.value_or(KRefused), row.Ms) << "row \"" << row.Text << '"';
    }
}

TEST(SongSpan, TypedSpanIsRefusedWithItsReason)
{
    const struct
    {
        const char* Start;
        const char* End;
        qint64 LengthMs;
        ESpanRefusal Refusal;
        TSongSpan Span;
    } rows[] = {
        {"", "", 200000, ESpanRefusal::None, {0, 0}},
        {"0:30", "", 200000, ESpanRefusal::None, {30000, 0}},
        {"", "2:10", 200000, ESpanRefusal::None, {0, 130000}},
        {"0:30", "2:10", 200000, ESpanRefusal::None, {30000, 130000}},
        {"0:30", "3:20", 200000, ESpanRefusal::None, {30000, 200000}}, // up to the very end
        {"0:30", "9:00", 0, ESpanRefusal::None, {30000, 540000}},      // length unknown
        {"half", "2:10", 200000, ESpanRefusal::StartUnreadable, {}},
        {"half", "never", 200000, ESpanRefusal::StartUnreadable, {}},
        {"0:30", "2:61", 200000, ESpanRefusal::EndUnreadable, {}},
        {"2:10", "0:30", 200000, ESpanRefusal::EndNotAfterStart, {}},
        {"1:00", "60", 200000, ESpanRefusal::EndNotAfterStart, {}},
        {"", "0", 200000, ESpanRefusal::EndNotAfterStart, {}}, // an end of 0 is typed, not the song's end
        {"3:20", "", 200000, ESpanRefusal::StartBeyondLength, {}},
        {"5:00", "", 200000, ESpanRefusal::StartBeyondLength, {}},
        {"0:30", "3:20.5", 200000, ESpanRefusal::EndBeyondLength, {}},
    };
    // An empty field reads as 0: from the start, or to the end. An end exactly at the length of
    // 200000 is allowed, but "3:20.5" is 200500 and refused. A length of 0 skips the length
    // checks, and a start equal to the length is refused.
    for (const auto& row : rows) {
        const TSpanReading reading =
            ReadSongSpan(QString::fromUtf8(row.Start), QString::fromUtf8(row.End), row.LengthMs);
        EXPECT_EQ(reading.Refusal, row.Refusal) << "row \"" << row.Start << "\" to \"" << row.End << '"';
        EXPECT_EQ(reading.Span, row.Span) << "row \"" << row.Start << "\" to \"" << row.End << '"';
        // Only None has empty text, so every refusal has words to show.
        EXPECT_EQ(SpanRefusalText(reading.Refusal).isEmpty(), row.Refusal == ESpanRefusal::None);
    }
}

TEST(SongSpan, RefusalTextTakesTheLanguagesWordsAndFallsBackToEnglish)
{
    // The lookup knows one text name only and gives empty for the rest, so the second check
    // reaches the English fallback.
    const auto german = [](const QString& name) {
        return name == u"Text.SpanEndNotAfterStart" ? QStringLiteral("Das Ende muss nach dem Anfang liegen.")
                                                    : QString();
    };
    EXPECT_EQ(SpanRefusalText(ESpanRefusal::EndNotAfterStart, german), "Das Ende muss nach dem Anfang liegen.");
    EXPECT_EQ(SpanRefusalText(ESpanRefusal::EndBeyondLength, german), "The end lies beyond the song's end.");
}

/*
 * Tests the loudness code: the text forms and arithmetic of ReplayGain, EvenVolumeGain's target
 * and peak ceiling, TLoudnessMeter on a sine in several sample formats and on silence, and the two
 * ReplayGain frames TID3v2 adds to a tag. TLoudness is built here with integrated loudness first,
 * true peak second and the valid flag last. Db turns a linear amplitude into decibels for the
 * checks.
 */
#include "convert/Loudness.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "convert/ID3v2.h"
#include "convert/LoudnessMeter.h"

namespace
{
double Db(double linear)
{
    return 20 * std::log10(linear);
}

// Gain text rounds to two decimals with " dB", and -0.004 gives "0.00 dB" with no minus sign; peak
// text keeps six decimals. For -23 LUFS the gain is 5 dB, the step to -18 LUFS.
TEST(Loudness, TagTexts)
{
    const struct
    {
        double GainDb;
        const char* Text;
    } gains[] = {
        {-3.2149, "-3.21 dB"}, {12.005, "12.01 dB"}, {0.0, "0.00 dB"}, {-0.004, "0.00 dB"}, {-15.0, "-15.00 dB"},
    };
    for (const auto& row : gains)
        EXPECT_EQ(ReplayGainText(row.GainDb), row.Text) << row.GainDb;
    EXPECT_EQ(ReplayPeakText(0.9876543), "0.987654");
    EXPECT_EQ(ReplayPeakText(1.25), "1.250000");
    EXPECT_DOUBLE_EQ(ReplayGainDb({-23.0, 0.5, true}), 5.0);
}

// The gain reaches -18 LUFS unless the true peak would pass -1 dBTP; it never does.
TEST(Loudness, EvenVolumeGainStopsAtThePeakCeiling)
{
    // Quiet: -30 to -18 LUFS is +12 dB, and the -27 dBTP peak ends at -15. Lift stopped: a -6 dBTP
    // peak allows only +5 dB before reaching -1. Exactly at the ceiling: -20 needs +2 and the -3
    // dBTP peak reaches -1. Loud: -8 LUFS is lowered by 10 dB. An unmeasured row gets 0 dB, a gain
    // of 1.
    const struct
    {
        const char* Name;
        TLoudness Loudness;
        double GainDb;
    } rows[] = {
        {"quiet song lifted", {-30.0, std::pow(10.0, -27.0 / 20), true}, 12.0},
        {"loud song lowered", {-8.0, 1.1, true}, -10.0},
        {"lift stopped by the peak", {-30.0, std::pow(10.0, -6.0 / 20), true}, 5.0},
        {"peak exactly at the ceiling after the gain", {-20.0, std::pow(10.0, -3.0 / 20), true}, 2.0},
        {"not measured", {-30.0, 0.1, false}, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const double gain = EvenVolumeGain(row.Loudness);
        EXPECT_NEAR(Db(gain), row.GainDb, 1e-9);
        if (row.Loudness.Valid) {
            // Only measured rows are checked, since an unmeasured row's gain is 1 whatever its
            // peak.
            EXPECT_LE(Db(row.Loudness.TruePeak * gain), KEvenVolumePeakCeilingDb + 1e-9);
        }
    }
}

// A 1 kHz sine of amplitude A in both channels measures 20 log10 A LUFS (K-weighting lifts
// 1 kHz by the 0.691 dB that the formula takes off) and its peak is A, in every sample format.
TEST(LoudnessMeter, SineInEverySampleFormat)
{
    constexpr int KRate = 44100;
    constexpr int KSeconds = 5;
    constexpr double KAmplitude = 0.5;
    const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16,
                                      AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_DBLP, AV_SAMPLE_FMT_U8P};
    for (const AVSampleFormat format : formats) {
        SCOPED_TRACE(av_get_sample_fmt_name(format));
        const int bytes = av_get_bytes_per_sample(format);
        const bool planar = av_sample_fmt_is_planar(format);
        TLoudnessMeter meter(2, KRate, format);
        // Fed in uneven pieces, as decoders hand them over.
        constexpr int KPiece = 1000;
        // One buffer serves both channels. Planar formats put channel 0's KPiece samples first,
        // then channel 1's, while packed formats interleave them, so channel c's sample i sits at
        // c*KPiece + i or at i*2 + c.
        std::vector<uint8_t> buffer(static_cast<size_t>(KPiece * 2 * bytes));
        // Whole pieces only: 220500 frames need 221 pieces, so 221000 frames, slightly over 5 s,
        // are measured.
        for (int start = 0; start < KRate * KSeconds; start += KPiece) {
            for (int i = 0; i < KPiece; ++i) {
                const double value = KAmplitude * std::sin(2 * M_PI * 1000 * (start + i) / KRate);
                for (int c = 0; c < 2; ++c) {
                    uint8_t* at = buffer.data() + (planar ? (c * KPiece + i) : (i * 2 + c)) * bytes;
                    // Planar and packed forms share a sample type, so switching on the packed form
                    // covers both. U8 is unsigned with 128 as zero.
                    switch (av_get_packed_sample_fmt(format)) {
                    case AV_SAMPLE_FMT_FLT: {
                        const auto v = static_cast<float>(value);
                        std::memcpy(at, &v, sizeof v);
                        break;
                    }
                    case AV_SAMPLE_FMT_DBL:
                        std::memcpy(at, &value, sizeof value);
                        break;
                    case AV_SAMPLE_FMT_S16: {
                        const auto v = static_cast<int16_t>(std::lround(value * 32767));
                        std::memcpy(at, &v, sizeof v);
                        break;
                    }
                    case AV_SAMPLE_FMT_S32: {
                        const auto v = static_cast<int32_t>(std::lround(value * 2147483647.0));
                        std::memcpy(at, &v, sizeof v);
                        break;
                    }
                    default: // U8
                        *at = static_cast<uint8_t>(std::lround(128 + value * 128));
                        break;
                    }
                }
            }
            // The second plane starts after channel 0's samples, matching the planar layout above.
            const uint8_t* planes[2] = {buffer.data(), buffer.data() + KPiece * bytes};
            meter.Add(planes, KPiece);
        }
        const TLoudness result = meter.Result();
        ASSERT_TRUE(result.Valid);
        // Amplitude 0.5 is about -6.02 dB, expected as the loudness within 0.05 LU and as the true
        // peak within 0.1 dB.
        EXPECT_NEAR(result.IntegratedLufs, Db(KAmplitude), 0.05);
        EXPECT_NEAR(Db(result.TruePeak), Db(KAmplitude), 0.1);
    }
}

TEST(LoudnessMeter, SilenceAndNothingHaveNoLoudness)
{
    // A meter given no samples and one given 3 s of zeros (the same buffer for both planes) both
    // report no valid loudness.
    TLoudnessMeter nothing(2, 44100, AV_SAMPLE_FMT_FLTP);
    EXPECT_FALSE(nothing.Result().Valid);
    TLoudnessMeter silence(2, 44100, AV_SAMPLE_FMT_FLTP);
    const std::vector<float> zeros(44100 * 3);
    const uint8_t* planes[2] = {reinterpret_cast<const uint8_t*>(zeros.data()),
                                reinterpret_cast<const uint8_t*>(zeros.data())};
    silence.Add(planes, static_cast<int>(zeros.size()));
    EXPECT_FALSE(silence.Result().Valid);
}

// The two ReplayGain frames follow the text frames as Latin-1 user texts; without a valid
// loudness there are none.
TEST(LoudnessTag, ReplayGainFramesInTheTag)
{
    // Builds a TXXX frame whose size fits in the last size byte, enough for the 31 data bytes
    // here.
    const auto frame = [](const QByteArray& data) {
        const auto n = static_cast<char>(data.size());
        return QByteArray("TXXX\0\0\0", 7) + n + QByteArray("\0\0", 2) + data;
    };
    TID3v2 tag;
    tag.SetTitle("T");
    // -14.79 LUFS gives -18 - (-14.79) = -3.21 dB, and the peak is written with six decimals.
    tag.SetReplayGain({-14.79, 0.891251, true});
    const QByteArray bytes = tag.BuildTag();
    const QByteArray title = QByteArray("TIT2\0\0\0\x02\0\0\0T", 12);
    EXPECT_EQ(bytes.mid(10), title + frame(QByteArray("\0REPLAYGAIN_TRACK_GAIN\0-3.21 dB", 31)) +
                                 frame(QByteArray("\0REPLAYGAIN_TRACK_PEAK\0"
                                                  "0.891251",
                                                  31)));
    // The same values with Valid false leave only the title frame.
    tag.SetReplayGain({-14.79, 0.891251, false});
    EXPECT_EQ(tag.BuildTag().mid(10), title);
}
} // namespace

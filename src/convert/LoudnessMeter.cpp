/*
 * Feeds libebur128 with audio in any FFmpeg sample format. Add converts each block to interleaved
 * floats in a buffer reused across calls. Result reads the integrated loudness and the largest
 * per-channel true peak from the same state. The constructor makes that state and the destructor
 * frees it.
 */
#include "convert/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace
{
template <typename T>
float ToFloat(T sample)
{
    // Integers map to [-1, 1): 8-bit is unsigned around 128 (0 gives -1, 255 gives 0.992), and
    // signed types are divided by minus their minimum (int16 -32768 gives -1).
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<float>(sample);
    else if constexpr (std::is_same_v<T, uint8_t>)
        return (static_cast<float>(sample) - 128.0f) / 128.0f;
    else
        return static_cast<float>(static_cast<double>(sample) / -static_cast<double>(std::numeric_limits<T>::min()));
}

// libebur128 reads interleaved samples; FFmpeg's may be planar and of any width.
template <typename T>
void Interleave(const uint8_t* const* data, int count, int channels, bool planar, std::vector<float>& out)
{
    out.resize(static_cast<size_t>(count) * static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        // In a planar format channel c has its own plane, read in a row; in a packed one all
        // channels share plane 0, with sample i of channel c at i * channels + c.
        const T* samples = reinterpret_cast<const T*>(planar ? data[c] : data[0]);
        const int step = planar ? 1 : channels;
        const int first = planar ? 0 : c;
        for (int i = 0; i < count; ++i)
            out[static_cast<size_t>(i) * channels + c] = ToFloat(samples[first + i * step]);
    }
}
} // namespace

TLoudnessMeter::TLoudnessMeter(int channels, int sampleRate, int sampleFormat)
    : FState(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate),
                          EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK)),
      FChannels(channels), FFormat(sampleFormat)
{
    if (!FState)
        throw std::bad_alloc();
}

TLoudnessMeter::~TLoudnessMeter()
{
    ebur128_destroy(&FState);
}

void TLoudnessMeter::Add(const uint8_t* const* data, int count)
{
    if (count <= 0)
        return;
    const auto format = static_cast<AVSampleFormat>(FFormat);
    const bool planar = av_sample_fmt_is_planar(format);
    // The packed counterpart of a planar format selects the sample type; whether the format is
    // planar was noted above.
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        Interleave<uint8_t>(data, count, FChannels, planar, FInterleaved);
        break;
    case AV_SAMPLE_FMT_S16:
        Interleave<int16_t>(data, count, FChannels, planar, FInterleaved);
        break;
    case AV_SAMPLE_FMT_S32:
        Interleave<int32_t>(data, count, FChannels, planar, FInterleaved);
        break;
    case AV_SAMPLE_FMT_S64:
        Interleave<int64_t>(data, count, FChannels, planar, FInterleaved);
        break;
    case AV_SAMPLE_FMT_DBL:
        Interleave<double>(data, count, FChannels, planar, FInterleaved);
        break;
    default: // AV_SAMPLE_FMT_FLT
        Interleave<float>(data, count, FChannels, planar, FInterleaved);
        break;
    }
    ebur128_add_frames_float(FState, FInterleaved.data(), static_cast<size_t>(count));
}

TLoudness TLoudnessMeter::Result() const
{
    TLoudness result;
    // Silence, or audio shorter than one 400 ms block, has no integrated loudness.
    if (ebur128_loudness_global(FState, &result.IntegratedLufs) != EBUR128_SUCCESS ||
        !std::isfinite(result.IntegratedLufs))
        return {};
    for (unsigned c = 0; c < static_cast<unsigned>(FChannels); ++c) {
        double peak = 0;
        // A channel whose peak cannot be read leaves the maximum as it was.
        if (ebur128_true_peak(FState, c, &peak) == EBUR128_SUCCESS)
            result.TruePeak = std::max(result.TruePeak, peak);
    }
    result.Valid = true;
    return result;
}

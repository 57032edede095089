#pragma once

#include <cstdint>
#include <vector>

#include <ebur128.h>

#include "convert/Loudness.h"

// Measures integrated loudness and true peak (EBU R128, ITU-R BS.1770) of audio as it passes,
// so a conversion learns the song's loudness without reading it a second time. One thread at
// a time.
class TLoudnessMeter final
{
public:
    // sampleFormat is an AVSampleFormat; channels in FFmpeg's default order. Throws
    // std::bad_alloc when libebur128 cannot set up.
    TLoudnessMeter(int channels, int sampleRate, int sampleFormat);
    ~TLoudnessMeter();
    TLoudnessMeter(const TLoudnessMeter&) = delete;
    TLoudnessMeter& operator=(const TLoudnessMeter&) = delete;

    // count samples per channel: one plane per channel for a planar format, else one.
    void Add(const uint8_t* const* data, int count);
    // What the audio added so far measures.
    TLoudness Result() const;

private:
    ebur128_state* FState;
    int FChannels;
    int FFormat;
    std::vector<float> FInterleaved;
};

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include "convert/ConversionError.h"
#include "convert/Loudness.h"

class TGrowingInput;

// One audio conversion as the encoder's worker runs it: decode the input's audio (video is
// dropped), resample, encode and mux. The result is written to a temporary file beside the
// output and renamed to the output's name only when the run finished, so a failed or
// stopped run never leaves a half-written file under that name.
struct TAudioJob
{
    QString InputFile;
    QString ForceFormat; // input container; empty: probe
    // Set: the input is read through it while its transfer is still writing it.
    std::shared_ptr<TGrowingInput> Source;
    QString OutputFile;
    QString FileExt;    // ".mp3": chooses the output container
    QString AudioCodec; // encoder name; empty: the container's default
    int AudioChannels = 2;
    int AudioSampleRate = 44100;
    int64_t AudioBitrate = 128000; // bit/s
    int64_t TimeStart = 0;         // microseconds of the input skipped
    int64_t TimeLength = 0;        // microseconds written at most; 0 or less: no limit
    // The written audio's loudness is measured as it is written (TAudioJobResult::Loudness).
    bool MeasureLoudness = false;
    // The samples are brought to the ReplayGain reference loudness (EvenVolumeGain) before
    // they are encoded. The gain must be known before the first frame is encoded, so the
    // input is decoded once more, quickly and without encoding, to measure it first. Needs a
    // whole file: a growing input cannot be read twice.
    bool EvenVolume = false;
};

// Kind None: the output file is complete under its name; Stopped: ended by the stop flag.
struct TAudioJobResult
{
    TConversionError Error;
    // Of the written audio as it decodes; valid only when MeasureLoudness and not silent.
    TLoudness Loudness;

    bool Finished() const { return !Error.IsError(); }
};

// Receives the audio written so far and the expected total (0 when unknown), in microseconds.
using TAudioJobProgress = std::function<void(int64_t doneUs, int64_t totalUs)>;

// Runs the job on the calling thread. The stop flag is polled between packets.
TAudioJobResult RunAudioJob(const TAudioJob& job, const std::atomic<bool>& stop, const TAudioJobProgress& progress);

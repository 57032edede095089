#pragma once

#include <memory>

#include <QString>

#include "common/SongSpan.h"
#include "convert/FFEncoder.h"

class TGrowingInput;

// What one conversion of the queue reads and writes.
struct TConversionRequest
{
    QString InputFile;
    QString OutputFile;
    QString ConvertType = QStringLiteral(".mp3"); // with or without its "."
    int Bitrate = 128;                            // kbit/s
    int Length = 0;                               // seconds; 0 or less: the whole input
    bool MeasureLoudness = true;                  // for the ReplayGain tags (TConversionReply::Loudness)
    bool EvenVolume = false;                      // see TAudioJob; not with a growing Source
    TSongSpan Span;                               // the part of the input kept
    // Set: InputFile is read through it while its transfer still writes it.
    std::shared_ptr<TGrowingInput> Source;
};

// The output options of an audio conversion: convertType with or without its ".", length in
// seconds (0 or less: the whole input), bitrate in kbit/s, and the part of the input kept (a
// span without an end ends at length).
TOutputOptions MakeAudioOutputOptions(const QString& outputPath, const QString& convertType, int length, int bitrate,
                                      const TSongSpan& span = {});

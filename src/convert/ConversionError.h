#pragma once

#include <QString>

// Why a conversion did not give its MP3 file, as the transfer's errors have kinds.
enum class EConversionError
{
    None,      // the output is complete
    Stopped,   // stopped before it ended (the task was removed or the program ends)
    NoEncoder, // the libraries cannot write MP3
    NotMedia,  // the input is no media or has no audio
    Read,      // the input is damaged or cannot be read
    Encode,    // the audio could not be decoded, resampled or encoded
    Write,     // the output cannot be written or put in place
    Truncated, // the audio is shorter than the song
    Tags,      // the MP3 was written but its tags could not be
};

struct TConversionError
{
    EConversionError Kind = EConversionError::None;
    QString Text; // the reason in words, for the log and the tool tip

    bool IsError() const { return Kind != EConversionError::None; }
};

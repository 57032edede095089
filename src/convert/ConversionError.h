#pragma once

#include <QString>

// Why a conversion ended without its MP3. Every end of a conversion carries one, so the
// caller can tell the user what went wrong, not only that it did.
enum class EConversionError
{
    None,      // the output is complete
    Stopped,   // the caller stopped it, or the transfer it followed was given up
    NoEncoder, // the libraries cannot write MP3 (no encoder, no container)
    NotMedia,  // the input is no media, or it has no audio stream
    Read,      // the input is damaged or cannot be read
    Encode,    // resampling or encoding failed, or the run could not be set up
    Write,     // the output cannot be created, written or put under its name
    Truncated, // the input ends before the length its container announces
    Tags,      // the MP3 is complete but its tags could not be written
};

struct TConversionError
{
    EConversionError Kind = EConversionError::None;
    QString Text; // one line in plain words; empty when there is nothing to add

    bool IsError() const { return Kind != EConversionError::None; }
};

// A short English word for the kind, the same in every release, for logs and varnelo-cli.
QString ConversionErrorWord(EConversionError kind);
// The word and the text as one line ("not media: no decodable audio stream ...").
QString ConversionErrorLine(const TConversionError& error);

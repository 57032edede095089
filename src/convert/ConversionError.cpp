/*
 * Gives each conversion error kind a short fixed word and joins that word with the error's text
 * into one line for logs and messages.
 */
#include "convert/ConversionError.h"

QString ConversionErrorWord(EConversionError kind)
{
    switch (kind) {
    case EConversionError::None:
        return QStringLiteral("none");
    case EConversionError::Stopped:
        return QStringLiteral("stopped");
    case EConversionError::NoEncoder:
        return QStringLiteral("no encoder");
    case EConversionError::NotMedia:
        return QStringLiteral("not media");
    case EConversionError::Read:
        return QStringLiteral("read");
    case EConversionError::Encode:
        return QStringLiteral("encode");
    case EConversionError::Write:
        return QStringLiteral("write");
    case EConversionError::Truncated:
        return QStringLiteral("truncated");
    case EConversionError::Tags:
        return QStringLiteral("tags");
    }
    // Reached only by a value outside the named kinds, such as one cast from an integer; every
    // named kind returns inside the switch.
    return QStringLiteral("unknown");
}

QString ConversionErrorLine(const TConversionError& error)
{
    const QString word = ConversionErrorWord(error.Kind);
    // An empty text gives the bare word, so a stop with no text reads "stopped", not "stopped: ".
    return error.Text.isEmpty() ? word : word + QStringLiteral(": ") + error.Text;
}

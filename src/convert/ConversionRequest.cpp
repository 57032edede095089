#include "convert/ConversionRequest.h"

TOutputOptions MakeAudioOutputOptions(const QString& outputPath, const QString& convertType, int length, int bitrate)
{
    const QString type = convertType.startsWith(u'.') ? convertType.mid(1) : convertType;
    TOutputOptions options;
    options.FileName = outputPath;
    options.FileExt = u'.' + type;
    options.DisableVideo = true;
    options.AudioChannels = 2;
    options.AudioSampleRate = 44100;
    options.AudioBitrate = static_cast<int64_t>(bitrate) * 1000;
    if (type == u"mp3")
        options.AudioCodec = QStringLiteral("libmp3lame");
    else if (type == u"aac")
        options.AudioCodec = QStringLiteral("libfaac");
    options.VideoBitrate = 200000;
    options.TimeStart = 0;
    // A length of 0 (unknown) means the whole input, not an empty file.
    options.TimeLength = length > 0 ? static_cast<int64_t>(length) * 1000000 : 0;
    return options;
}

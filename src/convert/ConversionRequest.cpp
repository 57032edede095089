#include "convert/ConversionRequest.h"

TOutputOptions MakeAudioOutputOptions(const QString& outputPath, const QString& convertType, int length, int bitrate,
                                      const TSongSpan& span)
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
    options.TimeStart = qMax<int64_t>(span.StartMs, 0) * 1000;
    // A length of 0 (unknown) means the whole input, not an empty file; so does a length the
    // start already lies beyond, as the announced length is only the site's word.
    const int64_t endUs = span.EndMs > 0 ? span.EndMs * 1000 : qMax(length, 0) * int64_t(1000000);
    options.TimeLength = endUs > options.TimeStart ? endUs - options.TimeStart : 0;
    return options;
}

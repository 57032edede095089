#pragma once

#include <map>

#include <QString>

// MP3 files as tools we did not write see them.
namespace TestSupport
{
// ffprobe: "codec_name", "bit_rate" (of the first stream) and "duration" (of the file).
std::map<QString, QString> ProbeOf(const QString& file);
// ffprobe's decoded samples of the first audio stream, in seconds: exact to the sample, where
// the file's "duration" counts whole frames and the encoder's delay.
double DecodedSecondsOf(const QString& file);
// mutagen's view of the ID3v2 tag: "minor version|title|artist|album".
QString TagsOf(const QString& file);
// mutagen's view of the ID3v2 tag's pictures: "type|MIME type|SHA-1 of the bytes" for each,
// joined by ";"; empty without one.
QString PicturesOf(const QString& file);
} // namespace TestSupport

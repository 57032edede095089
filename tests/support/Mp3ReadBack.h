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
// mutagen's view of the ReplayGain 2.0 track frames: "gain|peak" as written ("-3.21 dB|0.987654"),
// a missing one empty.
QString ReplayGainOf(const QString& file);

// What the ffmpeg program's ebur128 filter reports for the whole file; both NaN when it
// reports nothing.
struct TMeasuredLoudness
{
    double IntegratedLufs;
    double TruePeakDb; // dBTP
};
TMeasuredLoudness FfmpegLoudnessOf(const QString& file);
} // namespace TestSupport

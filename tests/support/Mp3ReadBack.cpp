/*
 * These helpers read a written audio file back with outside tools so tests can check it. ffprobe
 * gives stream values and the decoded length, python3 with mutagen gives ID3 tags, pictures and
 * ReplayGain frames, and ffmpeg's ebur128 filter gives loudness. Each helper runs one process
 * through RunProcess and parses its text. Missing output leaves empty strings, an empty map entry,
 * 0 or NaN.
 */
#include "Mp3ReadBack.h"

#include <limits>

#include <QRegularExpression>
#include <QStringList>

#include "ProgramRun.h"

namespace TestSupport
{
namespace
{
QString OutputOf(const QString& program, const QStringList& args)
{
    // Only standard output is used, read as UTF-8 and trimmed; the exit status and standard error
    // are ignored.
    return QString::fromUtf8(RunProcess(program, args).Out).trimmed();
}

// What the Python statements print, run with the file's ID3 tag read by mutagen as t.
QString Id3Script(const QString& file, const QString& statements)
{
    // The file name goes in as sys.argv[1], not into the script text, so quotes in it cannot break
    // the Python code.
    return OutputOf(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys; from mutagen.id3 import ID3; t = ID3(sys.argv[1]); ") + statements,
                     file});
}
} // namespace

std::map<QString, QString> ProbeOf(const QString& file)
{
    std::map<QString, QString> values;
    const QString text = OutputOf(QStringLiteral("ffprobe"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                   QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                                   QStringLiteral("stream=codec_name,bit_rate:format=duration"), QStringLiteral("-of"),
                                   QStringLiteral("default=noprint_wrappers=1"), file});
    // Each "key=value" line becomes one entry, e.g. "codec_name=mp3" gives values["codec_name"] =
    // "mp3". Empty output still yields one entry with an empty key.
    for (const QString& line : text.split(u'\n'))
        values[line.section(u'=', 0, 0)] = line.section(u'=', 1);
    return values;
}

double DecodedSecondsOf(const QString& file)
{
    const QString text = OutputOf(QStringLiteral("ffprobe"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                   QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                                   QStringLiteral("frame=nb_samples:stream=sample_rate"), QStringLiteral("-of"),
                                   QStringLiteral("compact"), file});
    qint64 samples = 0;
    int rate = 0;
    // "frame|nb_samples=1152", "stream|sample_rate=44100|side_data|..." (the ReplayGain tags
    // come back as side data).
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        // The second "|" field after its "=", e.g. "1152" from "frame|nb_samples=1152".
        const QString value = line.section(u'|', 1, 1).section(u'=', 1);
        if (line.startsWith(QStringLiteral("frame|nb_samples=")))
            samples += value.toLongLong();
        else if (line.startsWith(QStringLiteral("stream|sample_rate=")))
            rate = value.toInt();
    }
    // The frames' sample counts are summed and divided by the sample rate: 100 frames of 1152
    // samples at 44100 Hz give about 2.61 s. Without a rate the result is 0.
    return rate > 0 ? static_cast<double>(samples) / rate : 0;
}

QString TagsOf(const QString& file)
{
    // Prints the ID3 minor version, then the title, artist and album, joined by "|". A missing
    // frame makes the script stop with an error, and the result is empty.
    return Id3Script(file, QStringLiteral("print(t.version[1], t['TIT2'], t['TPE1'], t['TALB'], sep='|')"));
}

QString PicturesOf(const QString& file)
{
    // Each attached picture becomes type|mime|SHA-1 of its data, joined by ";". A file without
    // pictures gives an empty text.
    return Id3Script(file,
                     QStringLiteral("import hashlib; "
                                    "print(';'.join('%d|%s|%s' % (p.type, p.mime, hashlib.sha1(p.data).hexdigest()) "
                                    "for p in t.getall('APIC')))"));
}

QString ReplayGainOf(const QString& file)
{
    // A missing frame prints as empty, so a file without ReplayGain gives "|".
    return Id3Script(
        file, QStringLiteral("f = lambda k: str(t[k]) if k in t else ''; "
                             "print(f('TXXX:REPLAYGAIN_TRACK_GAIN'), f('TXXX:REPLAYGAIN_TRACK_PEAK'), sep='|')"));
}

TMeasuredLoudness FfmpegLoudnessOf(const QString& file)
{
    const TProgramRun run =
        RunProcess(QStringLiteral("ffmpeg"), {QStringLiteral("-nostats"), QStringLiteral("-i"), file,
                                              QStringLiteral("-af"), QStringLiteral("ebur128=peak=true"),
                                              QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    // Only the summary at the end counts, not the running values before it.
    const QString text = QString::fromUtf8(run.Err).section(QStringLiteral("Summary:"), -1);
    const auto number = [&text](const char* pattern) {
        const QRegularExpressionMatch match = QRegularExpression(QLatin1String(pattern)).match(text);
        // Takes the first capture of the pattern in the summary, or NaN when the pattern is
        // absent.
        return match.hasMatch() ? match.captured(1).toDouble() : std::numeric_limits<double>::quiet_NaN();
    };
    // Integrated loudness in LUFS, then true peak in dBFS.
    return {number(R"(\bI:\s+(-?[0-9.]+|-inf) LUFS)"), number(R"(\bPeak:\s+(-?[0-9.]+|-inf) dBFS)")};
}
} // namespace TestSupport

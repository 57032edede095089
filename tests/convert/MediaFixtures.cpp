/*
 * Builds sample media files for the convert tests on first request and offers helpers that run
 * external programs and read results back through ffprobe and ffmpeg. Media() is the entry point:
 * it looks in a per-run cache, otherwise picks a file name with FileName() and has Make() write
 * the file into one temporary folder shared by the whole test run. Make() either runs ffmpeg on
 * generated sources, derives a cut copy of another kind through a recursive Media() call, or
 * writes seeded random bytes. Probe() and DecodesCleanly() go through Run(), so every external
 * program call uses the same process runner.
 */
#include "MediaFixtures.h"

#include <map>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "ProgramRun.h"

namespace MediaFixtures
{
namespace
{
// The function-local static creates the folder on first use and keeps it until the test program
// exits, so every path Media() hands out stays valid for the whole run.
QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// Result is true only for exit code 0. "-y" lets ffmpeg overwrite an existing output, and
// "-loglevel error" keeps its output to errors.
bool Ffmpeg(const QStringList& args)
{
    return Run(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args) == 0;
}

// Input arguments for a 160x120, 15 frames per second test pattern; callers add "-t" to bound its
// length.
const QStringList KVideoSource = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15"};

// Copies the first size * percentKept / 100 bytes, so a 200000-byte source at the default 50 gives
// 100000 bytes. A source that cannot be opened, including the empty path Media() returns on
// failure, gives false, and so does a source so small that nothing gets written.
bool Truncate(const QString& from, const QString& to, int percentKept = 50)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(in.read(in.size() * percentKept / 100)) > 0;
}

// Pads the head with pseudo-random bytes up to 64 * 1024 = 65536 bytes; a 13-byte head leaves
// 65523 random bytes. The fixed seed makes the content identical on every run.
bool RandomFile(const QString& to, const QByteArray& head)
{
    QByteArray bytes = head;
    QRandomGenerator random(4711);
    while (bytes.size() < 64 * 1024)
        bytes.append(static_cast<char>(random.generate() & 0xFF));
    QFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Derived kinds call Media() for their full source, so the full file is made once and reused from
// the cache. An enum value with no case falls through to false.
bool Make(EMedia kind, const QString& path)
{
    switch (kind) {
    case KFlv:
        return Ffmpeg(KVideoSource + QStringList{"-f", "lavfi", "-i", "sine=f=440:sample_rate=22050", "-t", "4", "-c:v",
                                                 "flv", "-c:a", "libmp3lame", "-ar", "22050", "-ac", "1", path});
    case KMp4:
    case KMp4FastStart:
        return Ffmpeg(KVideoSource +
                      QStringList{"-f", "lavfi", "-i", "anoisesrc=d=4:c=pink:r=48000:a=0.3", "-t", "4", "-c:v",
                                  "libx264", "-preset", "ultrafast", "-c:a", "aac", "-ac", "2"} +
                      (kind == KMp4FastStart ? QStringList{"-movflags", "+faststart"} : QStringList()) +
                      QStringList{path});
    case KTruncatedFlv:
        return Truncate(Media(KFlv), path);
    case KTruncatedMp4:
        return Truncate(Media(KMp4), path);
    case KTruncatedFastStart:
        return Truncate(Media(KMp4FastStart), path);
    case KVideoOnly:
        return Ffmpeg(KVideoSource + QStringList{"-t", "2", "-c:v", "libx264", "-preset", "ultrafast", path});
    case KGarbage:
        return RandomFile(path, {});
    case KEmpty:
        // The file is first written through RandomFile and then cut to zero length.
        return RandomFile(path, {}) && QFile(path).resize(0);
    case KBrokenHeader:
        // The 13 given bytes are taken as the head, and the rest of the 64 KiB is random.
        return RandomFile(path, QByteArray("FLV\x01\x05\0\0\0\x09\0\0\0\0", 13));
    case KLongFlv:
        return Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:sample_rate=22050", "-t", "30", "-c:a", "libmp3lame", "-ar",
                       "22050", "-ac", "1", path});
    case KNearlyWholeFlv:
        return Truncate(Media(KLongFlv), path, 95);
    }
    return false;
}

// Each kind has its own name, so kinds never overwrite each other in the shared folder.
const char* FileName(EMedia kind)
{
    switch (kind) {
    case KFlv:
        return "song.flv";
    case KMp4:
        return "song.mp4";
    case KMp4FastStart:
        return "faststart.mp4";
    case KTruncatedFlv:
        return "truncated.flv";
    case KTruncatedMp4:
        return "truncated.mp4";
    case KTruncatedFastStart:
        return "truncated-faststart.mp4";
    case KVideoOnly:
        return "video-only.mp4";
    case KGarbage:
        return "garbage.flv";
    case KEmpty:
        return "empty.flv";
    case KBrokenHeader:
        return "broken-header.flv";
    case KLongFlv:
        return "long.flv";
    case KNearlyWholeFlv:
        return "nearly-whole.flv";
    }
    return "unknown";
}
} // namespace

// Failures are cached as an empty path too, so a kind whose ffmpeg run failed is not tried again.
// The entry is stored only after Make() returns, so the recursive Media() call made for a derived
// kind cannot see a half-made entry for that kind.
QString Media(EMedia kind)
{
    static std::map<EMedia, QString> made;
    const auto found = made.find(kind);
    if (found != made.end())
        return found->second;
    const QString path = Folder().filePath(QString::fromLatin1(FileName(kind)));
    const QString result = Make(kind, path) ? path : QString();
    made[kind] = result;
    return result;
}

// Standard output and standard error are decoded as UTF-8 and copied only into the pointers that
// are not null. The exit code comes from TestSupport::RunProcess unchanged.
int Run(const QString& program, const QStringList& args, QString* out, QString* err)
{
    const TestSupport::TProgramRun run = TestSupport::RunProcess(program, args);
    if (out)
        *out = QString::fromUtf8(run.Out);
    if (err)
        *err = QString::fromUtf8(run.Err);
    return run.ExitCode;
}

// ffprobe prints one key=value line per entry. The key is the part before the first '=' and the
// value is everything after it. Keys that are missing keep the TAudioInfo defaults, and values
// that do not parse become 0. Duration comes from the format entries, so it is the container's
// length; the other fields come from the first audio stream.
TAudioInfo Probe(const QString& fileName)
{
    QString out;
    Run(QStringLiteral("ffprobe"),
        {"-v", "error", "-select_streams", "a:0", "-show_entries",
         "stream=codec_name,sample_rate,channels,bit_rate:format=format_name,duration", "-of",
         "default=noprint_wrappers=1", fileName},
        &out);
    TAudioInfo info;
    for (const QString& line : out.split(u'\n')) {
        const QString key = line.section(u'=', 0, 0);
        const QString value = line.section(u'=', 1);
        if (key == u"format_name")
            info.Format = value;
        else if (key == u"codec_name")
            info.Codec = value;
        else if (key == u"sample_rate")
            info.SampleRate = value.toInt();
        else if (key == u"channels")
            info.Channels = value.toInt();
        else if (key == u"bit_rate")
            info.BitRate = value.toLongLong();
        else if (key == u"duration")
            info.Duration = value.toDouble();
    }
    return info;
}

// "-xerror" stops ffmpeg at the first error, and the null muxer decodes without writing anything.
// The result needs both a zero exit code and an empty stderr, because an error can be logged while
// the exit code stays 0.
bool DecodesCleanly(const QString& fileName)
{
    QString err;
    const int code = Run(QStringLiteral("ffmpeg"),
                         {"-hide_banner", "-v", "error", "-xerror", "-i", fileName, "-f", "null", "-"}, nullptr, &err);
    return code == 0 && err.trimmed().isEmpty();
}
} // namespace MediaFixtures

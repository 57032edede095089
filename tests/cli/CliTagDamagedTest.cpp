// varnelo-cli tag on MP3 files whose ID3v2 tag holds frames TagLib cannot read: the edit
// keeps every frame mutagen sees (or is refused and leaves the file as it was), and
// tag --show shows what can be read.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "ProgramRun.h"
#include "TestSupport.h"

namespace
{
using TestSupport::ReadFile;
using TestSupport::TProgramRun;

TProgramRun RunCli(const QStringList& args)
{
    return TestSupport::RunProgram(QStringLiteral("varnelo-cli"), args);
}

// mutagen's view: every frame by its key, the frames it keeps without reading them, and a
// digest of the audio between the ID3v2 tag and an ID3v1 tag.
const char* const KMutagenScript = R"(
import hashlib, json, sys
from mutagen.id3 import ID3
name = sys.argv[1]
tag = ID3(name, translate=False)
data = open(name, 'rb').read()
end = len(data) - 128 if data[-128:-125] == b'TAG' else len(data)
print(json.dumps({'frames': {k: repr(v) for k, v in tag.items()},
                  'unknown': [f.hex() for f in tag.unknown_frames],
                  'audio': hashlib.sha256(data[tag.size:end]).hexdigest()}))
)";

// translate=False keeps each frame in the version found in the file, so 2.3 and 2.4 tags are
// compared as written. The audio digest stops 128 bytes short only when an ID3v1 "TAG" trailer is
// present. If the script fails, the failure is recorded and an empty object comes back.
QJsonObject MutagenView(const QString& file)
{
    const TProgramRun run =
        TestSupport::RunProcess(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), KMutagenScript, file});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    return QJsonDocument::fromJson(run.Out).object();
}

// Seven bits per byte, most significant first, high bit always clear: 200 is 0b1_1001000, giving
// 00 00 01 48.
QByteArray Synchsafe(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 7)
        bytes[i] = char(value & 0x7F);
    return bytes;
}

// A plain 32-bit big-endian size, as 2.3 frame headers store it.
QByteArray BigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 8)
        bytes[i] = char(value & 0xFF);
    return bytes;
}

// A frame header claiming storedSize bytes of data: synchsafe in 2.4, plain in 2.3.
QByteArray FrameHeader(int version, const char* id, quint32 storedSize, quint16 flags = 0)
{
    // Four id bytes, four size bytes and two flag bytes make a 10-byte header, which is why a POPM
    // with no data is reported as "POPM (10 bytes)" and one with two data bytes as "POPM (12
    // bytes)".
    return QByteArray(id) + (version == 4 ? Synchsafe(storedSize) : BigEndian(storedSize)) + char(flags >> 8) +
           char(flags);
}

QByteArray Frame(int version, const char* id, const QByteArray& data, quint16 flags = 0)
{
    return FrameHeader(version, id, static_cast<quint32>(data.size()), flags) + data;
}

QByteArray Text(int version, const char* id, const char* text)
{
    // The leading zero is the text encoding byte (Latin-1), and the text gets no terminator.
    return Frame(version, id, QByteArray(1, '\0') + text);
}

// Title, artist, album, a comment, the track and the date, as a player would write them.
QByteArray SoundFrames(int version)
{
    // The comment data needs its explicit length 21 because of the embedded zeros: 1 encoding
    // byte, "eng", "note", a zero, 12 comment characters. TIT2 takes 10+1+9 = 20 bytes and TPE1
    // 10+1+10 = 21, so left(41) below cuts right after title and artist.
    return Text(version, "TIT2", "Old Title") + Text(version, "TPE1", "Old Artist") +
           Text(version, "TALB", "Old Album") + Frame(version, "COMM", QByteArray("\0engnote\0kept comment", 21)) +
           Text(version, "TRCK", "3/12") + Text(version, version == 4 ? "TDRC" : "TYER", "2001");
}

QByteArray Unsynchronised(const QByteArray& bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out.append(bytes[i]);
        // A zero follows every 0xFF that is last or is followed by a byte of 0xE0 or more or by
        // zero; the end test comes first so bytes[i + 1] is never read past the end. The PRIV
        // bytes FF E0 FF 00 FF become FF 00 E0 FF 00 00 FF 00.
        const bool needsZero = i + 1 == bytes.size() || quint8(bytes[i + 1]) >= 0xE0 || bytes[i + 1] == 0;
        if (quint8(bytes[i]) == 0xFF && needsZero)
            out.append('\0');
    }
    return out;
}

QByteArray Tag(int version, char flags, const QByteArray& frames)
{
    // 32 zero bytes of padding follow the frames; the synchsafe size counts this body but not the
    // 10-byte header.
    const QByteArray body = frames + QByteArray(32, '\0');
    return QByteArray("ID3") + char(version) + '\0' + flags + Synchsafe(static_cast<quint32>(body.size())) + body;
}

// One second of sound without tags, made once.
QByteArray Audio()
{
    // Kept static so ffmpeg runs once for the whole test program; if it fails, audio stays empty
    // and the next call tries again. The -id3v2_version 0 and -write_xing 0 options make the only
    // tag the one each row prepends.
    static QTemporaryDir folder;
    static QByteArray audio;
    if (audio.isEmpty()) {
        const QString file = folder.filePath(QStringLiteral("audio.mp3"));
        const TProgramRun run = TestSupport::RunProcess(
            QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "sine=d=1", "-c:a", "libmp3lame",
                                       "-id3v2_version", "0", "-write_xing", "0", file});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        audio = ReadFile(file);
    }
    return audio;
}

TEST(CliTagDamaged, KeepsEveryFrameOrRefusesAndShowsWhatItCanRead)
{
    ASSERT_FALSE(Audio().isEmpty());
    const QByteArray popm("a@b\0\x80\0\0\0\x05", 9);
    // The frame flags follow ID3v2.4: 0x0001 data length indicator, 0x0002 unsynchronisation,
    // 0x0009 compression with a length indicator, and header flag 0x80 marks a whole 2.3 tag
    // unsynchronised. The plain-size row stores 206 as 00 00 00 CE, not valid synchsafe; the last
    // row claims 2^24 bytes of tag with no padding.
    const struct
    {
        const char* Name;
        QByteArray Tag;
        const char* Unreadable; // in the ID3v2.Unreadable line of --show; nullptr: no such line
        // When true, the edit must fail and leave the file byte for byte as written.
        bool Refused;
    } rows[] = {
        {"empty POPM before the title", Tag(4, 0, Frame(4, "POPM", {}) + SoundFrames(4)), "POPM (10 bytes)", false},
        {"POPM with a data length indicator and no data",
         Tag(4, 0, Frame(4, "POPM", QByteArray(2, '\0'), 0x0001) + SoundFrames(4)), "POPM (12 bytes)", false},
        {"POPM whose size runs past the tag",
         Tag(4, 0, SoundFrames(4).left(41) + FrameHeader(4, "POPM", 100000) + popm + SoundFrames(4).mid(41)),
         "bytes that start no frame", false},
        {"POPM flagged unsynchronised with a bare 0xFF 0xE0",
         Tag(4, 0, Frame(4, "POPM", QByteArray("a@b\0\xFF\xE0\0\0\x05", 9), 0x0002) + SoundFrames(4)), nullptr, false},
        {"POPM with a plain size over 127 in a 2.4 tag",
         Tag(4, 0, Frame(3, "POPM", QByteArray(200, 'x') + popm.mid(3)) + SoundFrames(4)), nullptr, false},
        {"compressed POPM that does not inflate",
         Tag(4, 0, Frame(4, "POPM", QByteArray("\0\0\0\x09garbage!!", 13), 0x0009) + SoundFrames(4)), nullptr, false},
        {"unsynchronised 2.3 tag with an empty POPM",
         Tag(3, char(0x80),
             Unsynchronised(Frame(3, "POPM", {}) + SoundFrames(3) +
                            Frame(3, "PRIV", QByteArray("owner\0\xFF\xE0\xFF\0\xFF", 11)))),
         "POPM (10 bytes)", false},
        {"tag longer than the file", QByteArray("ID3\x04\0\0", 6) + Synchsafe(1 << 24) + SoundFrames(4),
         "claims more bytes", true},
    };
    QTemporaryDir folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString file = folder.filePath(QStringLiteral("song.mp3"));
        // Every row overwrites the same file, so no row sees another's tag.
        ASSERT_TRUE(TestSupport::WriteFile(file, row.Tag + Audio()));

        const TProgramRun shown = RunCli({QStringLiteral("tag"), QStringLiteral("--show"), file});
        // --show must succeed and read the title for every row, the refused one included.
        EXPECT_EQ(shown.ExitCode, 0) << shown.Err.toStdString();
        EXPECT_TRUE(shown.Out.contains("ID3v2.Title: Old Title\n")) << shown.Out.toStdString();
        // The expected unreadable text must come after this label, not just anywhere in the
        // output.
        const qsizetype unreadable = shown.Out.indexOf("ID3v2.Unreadable: ");
        if (row.Unreadable)
            EXPECT_GT(shown.Out.indexOf(row.Unreadable, unreadable), unreadable) << shown.Out.toStdString();
        else
            EXPECT_LT(unreadable, 0) << shown.Out.toStdString();

        // mutagen is not run on the refused row; for the others the view is taken before the edit
        // to compare against afterwards.
        const QJsonObject before = row.Refused ? QJsonObject() : MutagenView(file);
        const TProgramRun edit = RunCli({QStringLiteral("tag"), file, QStringLiteral("--title"), "New Title"});
        if (row.Refused) {
            EXPECT_EQ(edit.ExitCode, 1);
            EXPECT_TRUE(edit.Err.contains("left as it was")) << edit.Err.toStdString();
            EXPECT_EQ(ReadFile(file), row.Tag + Audio());
            continue;
        }
        ASSERT_EQ(edit.ExitCode, 0) << edit.Err.toStdString();
        // The expected view is the earlier one with only TIT2 replaced; row.Tag[3] is the tag's
        // major version byte.
        QJsonObject expected = before;
        QJsonObject frames = expected[QStringLiteral("frames")].toObject();
        // Only the title changed: in 2.3 as the program writes it, in 2.4 as UTF-8.
        frames[QStringLiteral("TIT2")] = row.Tag[3] == 3
                                             ? QStringLiteral("TIT2(encoding=<Encoding.LATIN1: 0>, text=['New Title'])")
                                             : QStringLiteral("TIT2(encoding=<Encoding.UTF8: 3>, text=['New Title'])");
        expected[QStringLiteral("frames")] = frames;
        // Comparing the whole JSON text means every other frame, every frame mutagen keeps unread
        // and the audio digest must survive the edit unchanged.
        EXPECT_EQ(QJsonDocument(MutagenView(file)).toJson(), QJsonDocument(expected).toJson());
        EXPECT_TRUE(
            RunCli({QStringLiteral("tag"), QStringLiteral("--show"), file}).Out.contains("ID3v2.Title: New Title\n"));
    }
}
} // namespace

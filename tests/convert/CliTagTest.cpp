/*
 * Tests the varnelo-cli executable by running it as a child process and checking its exit codes,
 * its output and the files it leaves. The convert tests check the result with Probe and
 * DecodedSecondsOf. The tag tests read the ID3 frames back through python3 and mutagen, using
 * either the inline script or the id3_fixtures.py helper, which also builds the tagged input
 * files. ConvertedSong converts one MP4 once and caches the path, so every test that needs a song
 * shares that MP3 and copies it before changing it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "MediaFixtures.h"
#include "Mp3ReadBack.h"
#include "TestSupport.h"

using namespace MediaFixtures;
using namespace TestSupport;

namespace
{
QString Cli()
{
    // The executable is looked up in the folder that ProgramDir returns, not on the search path.
    return QDir(ProgramDir()).filePath("varnelo-cli");
}

// mutagen's reading of the ID3v2 tag (without merging ID3v1) and of the last 128 bytes.
const char* const KMutagenScript = R"(
import json, sys
from mutagen.id3 import ID3, ParseID3v1
name = sys.argv[1]
tag = ID3(name, v2_version=3, translate=False, load_v1=False)
with open(name, 'rb') as f:
    f.seek(-128, 2)
    v1 = ParseID3v1(f.read(), v2_version=3) or {}
def text(frames, key):
    frame = frames.get(key)
    return str(frame.text[0]) if frame is not None and frame.text else ''
def enc(key):
    frame = tag.get(key)
    return int(frame.encoding) if frame is not None else -1
print(json.dumps({'version': list(tag.version),
    'title': text(tag, 'TIT2'), 'artist': text(tag, 'TPE1'), 'album': text(tag, 'TALB'),
    'titleEncoding': enc('TIT2'), 'frames': sorted(tag.keys()),
    'v1title': text(v1, 'TIT2'), 'v1artist': text(v1, 'TPE1'), 'v1album': text(v1, 'TALB')}))
)";

QJsonObject ReadWithMutagen(const QString& file)
{
    QString out, err;
    // The script receives the file as sys.argv[1]. Because it loads with load_v1=False, the v2
    // fields come only from the ID3v2 tag, while the v1 fields come from parsing the last 128
    // bytes on their own. A missing frame yields an empty string and an encoding of -1.
    const int code = MediaFixtures::Run("/usr/bin/python3", {"-c", KMutagenScript, file}, &out, &err);
    EXPECT_EQ(code, 0) << err.toStdString();
    // If the script fails or prints no JSON, this returns an empty object, so the field checks
    // that follow fail too rather than crashing.
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// A converted song, made once.
QString ConvertedSong()
{
    // Both statics live until the process ends, so the folder and the song survive across tests. A
    // failed conversion leaves song empty, which means the next caller runs the conversion again.
    static QTemporaryDir folder;
    static QString song;
    if (song.isEmpty()) {
        const QString path = folder.filePath("song.mp3");
        QString out, err;
        const int code =
            MediaFixtures::Run(Cli(), {"convert", Media(KMp4), path, "--bitrate", "192", "--length", "3"}, &out, &err);
        EXPECT_EQ(code, 0) << err.toStdString();
        // The CLI prints the output path on stdout, and the test checks that this is the same path
        // it asked for.
        EXPECT_EQ(out.trimmed(), path);
        if (code == 0)
            song = path;
    }
    return song;
}

TEST(CliConvert, ConvertsWithBitrateAndLength)
{
    const QString song = ConvertedSong();
    ASSERT_FALSE(song.isEmpty());
    const TAudioInfo info = Probe(song);
    EXPECT_EQ(info.Codec, "mp3");
    EXPECT_EQ(info.SampleRate, 44100);
    EXPECT_EQ(info.Channels, 2);
    // A --bitrate of 192 is in kbit/s and reads back from the probe as 192000 bit/s.
    EXPECT_EQ(info.BitRate, 192000);
    EXPECT_NEAR(info.Duration, 3.0, 0.15);
}

// --start and --end keep that part of the input, read back as ffprobe decodes it; with
// --length the input ends there, so a part without an end stops at it.
TEST(CliConvert, StartAndEndKeepThatPart)
{
    // Each row's Seconds value is worked out from its arguments: 12.25 − 5.5 = 6.75, and a start
    // of 20 with the input ending at --length 25 leaves 5.
    const struct
    {
        const char* Name;
        QStringList Args;
        double Seconds;
    } rows[] = {
        {"both", {"--start", "0:05.5", "--end", "12.25"}, 6.75},
        {"start, ending at --length", {"--start", "0:20", "--length", "25"}, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QTemporaryDir folder;
        const QString path = folder.filePath("part.mp3");
        QString err;
        ASSERT_EQ(MediaFixtures::Run(Cli(), QStringList{"convert", Media(KLongFlv), path} << row.Args, nullptr, &err),
                  0)
            << err.toStdString();
        // The 30 ms tolerance is much tighter than the 0.15 s allowed for the plain --length
        // check.
        EXPECT_NEAR(DecodedSecondsOf(path), row.Seconds, 0.030);
    }
}

TEST(CliConvert, FailuresExitNonZeroAndLeaveNoFile)
{
    struct Row
    {
        const char* Name;
        QStringList Args; // OUT is appended
        int Code;
    };
    const Row rows[] = {
        {"truncated input", {"convert", Media(KTruncatedFlv)}, 1},
        {"not media", {"convert", Media(KGarbage)}, 1},
        {"bad bitrate", {"convert", Media(KFlv), "--bitrate", "x"}, 2},
        {"missing output", {"convert"}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        QTemporaryDir folder;
        QString err;
        // Only rows with more than one argument get an output path appended. The "missing output"
        // row passes just "convert", so the CLI sees no input or output and must exit with 2.
        const QStringList args = row.Args.size() > 1 ? row.Args + QStringList{folder.filePath("out.mp3")} : row.Args;
        EXPECT_EQ(MediaFixtures::Run(Cli(), args, nullptr, &err), row.Code);
        EXPECT_FALSE(err.isEmpty());
        // Listing hidden files as well means that a leftover temporary part file would also fail
        // the check.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST(CliTag, MutagenReadsBackWhatWasWritten)
{
    const QString song = ConvertedSong();
    ASSERT_FALSE(song.isEmpty());
    const double duration = Probe(song).Duration;
    struct Row
    {
        const char* Name;
        QString Title;
        QString Artist;
        QString Album;
        // The expected encoding follows from the text: titles that fit in Latin-1 are stored as 0,
        // and anything else as 1.
        int TitleEncoding; // 0 Latin-1, 1 UTF-16 with BOM
        // The ID3v1 title field holds 30 bytes, so the 40-character title reads back cut to 30.
        // Rows whose text falls outside Latin-1 expect a question mark in place of each such
        // character.
        QString V1Title;   // what the single-byte tag can hold
    };
    const Row rows[] = {
        {"Latin-1", QStringLiteral(u"Caf\u00E9 del Mar"), QStringLiteral(u"K\u00FCnstler"),
         QStringLiteral(u"Stra\u00DFe"), 0, QStringLiteral(u"Caf\u00E9 del Mar")},
        {"Japanese", QStringLiteral(u"\u65E5\u672C\u306E\u6B4C"),
         QStringLiteral(u"\u30A2\u30FC\u30C6\u30A3\u30B9\u30C8"), "Album", 1, "????"},
        {"Cyrillic with an emoji, no album", QStringLiteral(u"\u041F\u0435\u0441\u043D\u044F \U0001F3B5"),
         QStringLiteral(u"\u0410\u0440\u0442\u0438\u0441\u0442"), "", 1, "????? ?"},
        {"long Latin-1 title", QString(40, u'x'), "A", "B", 0, QString(30, u'x')},
    };
    QTemporaryDir folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString file = folder.filePath("tagged.mp3");
        // QFile::copy does not overwrite an existing file, so the previous row's output has to be
        // removed first.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(song, file));
        QString err;
        ASSERT_EQ(MediaFixtures::Run(Cli(),
                                     {"tag", file, "--title", row.Title, "--artist", row.Artist, "--album", row.Album},
                                     nullptr, &err),
                  0)
            << err.toStdString();

        const QJsonObject tag = ReadWithMutagen(file);
        // A version of [2, 3, 0] means the CLI writes ID3v2.3 whatever text it is given.
        EXPECT_EQ(tag["version"].toArray(), QJsonArray({2, 3, 0}));
        EXPECT_EQ(tag["title"].toString(), row.Title);
        EXPECT_EQ(tag["artist"].toString(), row.Artist);
        EXPECT_EQ(tag["album"].toString(), row.Album);
        EXPECT_EQ(tag["titleEncoding"].toInt(), row.TitleEncoding);
        EXPECT_EQ(tag["v1title"].toString(), row.V1Title);
        // Only the length of the v1 artist is compared, because characters outside Latin-1 are
        // replaced there while the count stays the same.
        EXPECT_EQ(tag["v1artist"].toString().size(), row.Artist.size());
        EXPECT_EQ(tag["v1album"].toString(), row.Album);

        EXPECT_TRUE(DecodesCleanly(file));
        // Tagging must leave the audio frames alone, so the decoded duration may not move by more
        // than 30 ms.
        EXPECT_NEAR(Probe(file).Duration, duration, 0.03);

        QString shown;
        ASSERT_EQ(MediaFixtures::Run(Cli(), {"tag", "--show", file}, &shown), 0);
        EXPECT_TRUE(shown.contains("ID3v2: 2.3")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("ID3v2.Title: " + row.Title)) << shown.toStdString();
        EXPECT_TRUE(shown.contains("ID3v1.Title: " + row.V1Title)) << shown.toStdString();
    }
}

// The tag fixtures of id3_fixtures.py: made with mutagen, or by hand where mutagen writes
// no such tag.
const QString KTagFixtures = QStringLiteral(VARNELO_SOURCE_DIR "/tests/convert/id3_fixtures.py");

QJsonObject ReadFrames(const QString& file)
{
    QString out, err;
    // The helper prints every frame it reads as one JSON object, and the test compares that object
    // as a whole.
    EXPECT_EQ(MediaFixtures::Run("/usr/bin/python3", {KTagFixtures, "read", file}, &out, &err), 0) << err.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

bool MakeTagged(const QString& file, const QString& audio, const QStringList& versionAndOptions)
{
    QString err;
    // The extra arguments list the ID3v2 minor version first and then options such as unsync or
    // exthdr, and the audio comes from the given file.
    const int code = MediaFixtures::Run(
        "/usr/bin/python3", QStringList{KTagFixtures, "make", file, audio} + versionAndOptions, nullptr, &err);
    EXPECT_EQ(code, 0) << err.toStdString();
    return code == 0;
}

// Every version TagLib reads, unsynchronised and with extended headers: only the given
// fields change, pictures, lyrics, user texts and comments stay, and so does the audio.
TEST(CliTag, ChangesOnlyTheGivenFields)
{
    const QString song = ConvertedSong();
    ASSERT_FALSE(song.isEmpty());
    QTemporaryDir folder;
    const QString file = folder.filePath("tagged.mp3");
    ASSERT_TRUE(MakeTagged(file, song, {"3"}));
    // The 2.3 fixture serves as the baseline. Every row expects this same object once its version
    // and the fields it changed have been replaced.
    const QJsonObject made = ReadFrames(file); // what every fixture holds, as mutagen reads it
    ASSERT_EQ(made["title"].toString(), "Old Title");
    ASSERT_EQ(made["pictures"].toArray().size(), 1);
    struct Row
    {
        const char* Name;
        QStringList Fixture; // version and options of id3_fixtures.py make
        QStringList Args;    // what to change, as --title T ...
        int Version;         // after the change
    };
    const Row rows[] = {
        {"2.2, becomes 2.3", {"2"}, {"--title", "New Title"}, 3},
        {"2.2 unsynchronised", {"2", "unsync"}, {"--artist", QStringLiteral(u"K\u00FCnstler")}, 3},
        {"2.3", {"3"}, {"--artist", "New Artist", "--album", "New Album"}, 3},
        {"2.3 unsynchronised", {"3", "unsync"}, {"--album", ""}, 3},
        {"2.3 extended header", {"3", "exthdr"}, {"--title", QStringLiteral(u"\u65E5\u672C")}, 3},
        {"2.3 both", {"3", "unsync", "exthdr"}, {"--title", "T", "--artist", "A", "--album", "B"}, 3},
        {"2.4", {"4"}, {"--title", QStringLiteral(u"\u041F\u0435\u0441\u043D\u044F \U0001F3B5")}, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        QFile::remove(file);
        ASSERT_TRUE(MakeTagged(file, song, row.Fixture));
        QString shown;
        ASSERT_EQ(MediaFixtures::Run(Cli(), {"tag", "--show", file}, &shown), 0);
        // The first fixture argument is the minor version, so "2" must show as "ID3v2: 2.2" before
        // the change.
        EXPECT_TRUE(shown.contains("ID3v2: 2." + row.Fixture.first())) << shown.toStdString();
        EXPECT_TRUE(shown.contains("ID3v2.Title: Old Title\n")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("ID3v2.Comment: kept comment\n")) << shown.toStdString();

        QString err;
        ASSERT_EQ(MediaFixtures::Run(Cli(), QStringList{"tag", file} + row.Args, nullptr, &err), 0)
            << err.toStdString();
        QJsonObject expected = made;
        // A 2.2 tag is rewritten as 2.3, while a 2.4 tag keeps version 4.
        expected["version"] = row.Version;
        // The arguments come in pairs. mid(2) removes the leading dashes, so "--title", "New
        // Title" sets expected["title"]. Checking i + 1 guards against an odd count.
        for (qsizetype i = 0; i + 1 < row.Args.size(); i += 2)
            expected[row.Args[i].mid(2)] = row.Args[i + 1];
        EXPECT_EQ(ReadFrames(file), expected);
    }
}

TEST(CliTag, MissingFileFails)
{
    QTemporaryDir folder;
    // Tagging a file that does not exist exits with 1 and must not create it. A bare "tag" exits
    // with 2, the same code the convert table uses for bad arguments.
    EXPECT_EQ(MediaFixtures::Run(Cli(), {"tag", folder.filePath("none.mp3"), "--title", "x"}), 1);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("none.mp3")));
    EXPECT_EQ(MediaFixtures::Run(Cli(), {"tag"}), 2);
}
} // namespace

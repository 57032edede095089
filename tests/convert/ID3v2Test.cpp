/*
 * Tests TID3v2 and its helpers. It checks the exact bytes BuildTag produces (a v2.3 header with a
 * synchsafe size, text frames in a fixed order, then a cover), the text encodings written and
 * read, and how ReadFromFile treats other versions and damaged headers. It also checks how
 * SaveToFile, RemoveFromFile and WriteMp3Tags rewrite a file: replacing an encoder's tag, keeping
 * the audio and an ID3v1 trailer, keeping permissions, leaving nothing beside the file, failing
 * without change at a file-size limit, and writing through a symbolic link. Expected bytes are
 * assembled with the local Frame, Tag and Latin1Text helpers, so each check compares whole byte
 * strings.
 */
#include "convert/ID3v2.h"

#include <csignal>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "convert/CoverPicture.h"
#include "convert/ID3v1.h"
#include "convert/ID3v2Frames.h"

using namespace TestSupport;

namespace
{
// 2004 bytes with no "ID3" at the start, so a tag found in front of them was written by the code
// under test.
const QByteArray KAudio = QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(2000, '\x33');

// Builds a v2.3 frame: four-byte ID, then the data size as a plain big-endian 32-bit number (not
// synchsafe), then a zero flag byte and flags2. For example, 5 data bytes give size bytes 00 00 00
// 05, and flags2 0x80 marks the compressed frame in the read test.
QByteArray Frame(const char* id, const QByteArray& data, char flags2 = 0)
{
    QByteArray f(id, 4);
    const auto n = static_cast<quint32>(data.size());
    f.append(static_cast<char>(n >> 24)).append(static_cast<char>(n >> 16));
    f.append(static_cast<char>(n >> 8)).append(static_cast<char>(n));
    f.append('\0').append(flags2);
    return f + data;
}

// A tag of the given major version; frames plus padding, size field synchsafe.
QByteArray Tag(char version, const QByteArray& frames, int padding = 0)
{
    const auto size = static_cast<quint32>(frames.size() + padding);
    QByteArray t("ID3", 3);
    // Major version, then revision 0 and flags 0.
    t.append(version).append('\0').append('\0');
    // Four bytes of seven bits each, highest first; e.g. a size of 300 gives 00 00 02 2C (2*128 +
    // 44).
    for (int shift = 21; shift >= 0; shift -= 7)
        t.append(static_cast<char>((size >> shift) & 0x7F));
    return t + frames + QByteArray(padding, '\0');
}

// Text frame data: encoding byte 0 (Latin-1), then the text with no terminator.
QByteArray Latin1Text(const QByteArray& text)
{
    return QByteArray(1, '\0') + text;
}

class ID3v2Test : public ::testing::Test
{
protected:
    QTemporaryDir FDir;
    QString Path(const QString& name) const { return FDir.filePath(name); }
};

// Only fields that were set become frames, so no TPE1 appears. The last header byte 0x1C is 28:
// the 38 bytes less the 10-byte header, i.e. frames of 10 + 6 and 10 + 2 bytes with no padding.
TEST_F(ID3v2Test, CompactTagLayout)
{
    TID3v2 tag;
    tag.SetTitle("Hello");
    tag.SetAlbum("X");
    const QByteArray bytes = tag.BuildTag();
    ASSERT_EQ(bytes.size(), 38);
    EXPECT_EQ(bytes.left(10), QByteArray("ID3\x03\0\0\0\0\0\x1C", 10));
    EXPECT_EQ(bytes.mid(10), Frame("TIT2", Latin1Text("Hello")) + Frame("TALB", Latin1Text("X")));
    EXPECT_FALSE(bytes.contains("TPE1"));
}

// Fields are set in reverse so the check proves BuildTag orders frames by its own table, not by
// call order. The comment frame holds encoding 0, language "eng", an empty description ended by a
// zero, then the text.
TEST_F(ID3v2Test, AllFramesInTableOrderAndCommentLayout)
{
    TID3v2 tag;
    tag.SetComment("nice");
    tag.SetGenre("Rock");
    tag.SetYear("2009");
    tag.SetTrack(7);
    tag.SetAlbum("B");
    tag.SetArtist("A");
    tag.SetTitle("T");
    const QByteArray expected = Frame("TIT2", Latin1Text("T")) + Frame("TPE1", Latin1Text("A")) +
                                Frame("TALB", Latin1Text("B")) + Frame("TRCK", Latin1Text("7")) +
                                Frame("TYER", Latin1Text("2009")) + Frame("TCON", Latin1Text("Rock")) +
                                Frame("COMM", QByteArray("\0eng\0nice", 9));
    EXPECT_EQ(tag.BuildTag().mid(10), expected);
}

// Only a JPEG or PNG picture (by its first bytes) of at most 1 MiB becomes the cover; it
// follows the text frames as a front cover with an empty description.
TEST_F(ID3v2Test, CoverFollowsTheTextFramesAndOnlyAPictureIsTaken)
{
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(100, 'j');
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(100, 'p');
    // Each row says whether SetCover takes the bytes and with which MIME type. An empty Mime means
    // SetCover must return false, CoverProblem must give a reason, and no APIC frame is built.
    // KMaxCoverSize is the exact limit: a picture of that size is taken, and one byte more is
    // refused.
    const struct
    {
        const char* Name;
        QByteArray Picture;
        QByteArray Mime; // empty: refused
    } rows[] = {
        {"JPEG", jpeg, "image/jpeg"},
        {"PNG", png, "image/png"},
        {"JPEG of exactly 1 MiB", jpeg + QByteArray(KMaxCoverSize - jpeg.size(), 'x'), "image/jpeg"},
        {"JPEG over 1 MiB", jpeg + QByteArray(KMaxCoverSize - jpeg.size() + 1, 'x'), ""},
        {"GIF", QByteArray("GIF89a") + QByteArray(100, 'g'), ""},
        {"an error page", QByteArray("<html><body>Not Found</body></html>"), ""},
        {"a cut JPEG signature", QByteArray("\xFF\xD8", 2), ""},
        {"nothing", QByteArray(), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TID3v2 tag;
        tag.SetTitle("T");
        tag.SetAlbum("B");
        EXPECT_EQ(tag.SetCover(row.Picture), !row.Mime.isEmpty());
        // CoverProblem is empty exactly when SetCover accepts, so the two checks agree on every
        // row.
        EXPECT_EQ(CoverProblem(row.Picture).isEmpty(), !row.Mime.isEmpty());
        QByteArray frames = Frame("TIT2", Latin1Text("T")) + Frame("TALB", Latin1Text("B"));
        if (!row.Mime.isEmpty())
            frames += Frame("APIC", QByteArray(1, '\0') + row.Mime + QByteArray("\0\x03\0", 3) + row.Picture);
        EXPECT_EQ(tag.BuildTag().mid(10), frames);
    }
}

TEST_F(ID3v2Test, SynchsafeSizeOfALargeTag)
{
    TID3v2 tag;
    // 20000 bytes of frames: one title frame of 11 + 19989 bytes.
    tag.SetTitle(QString(19989, u'a'));
    const QByteArray bytes = tag.BuildTag();
    ASSERT_EQ(bytes.size(), 20010);
    // 20000 in seven-bit groups is 1*16384 + 28*128 + 32, giving 00 01 1C 20; a plain big-endian
    // size would be 00 00 4E 20.
    EXPECT_EQ(bytes.mid(6, 4), QByteArray("\x00\x01\x1C\x20", 4));
}

// A user text frame: description, terminator, value; both in UTF-16 when either needs it.
TEST_F(ID3v2Test, UserTextFrameLayout)
{
    // Encoding 1 is UTF-16 little-endian with the FF FE byte order mark before each string. The
    // description ends in a two-byte zero and the value has no terminator; Latin-1 rows use
    // encoding 0 and a single zero, and an empty value adds nothing after it.
    const struct
    {
        const char* Name;
        QString Description;
        QString Value;
        QByteArray Data;
    } rows[] = {
        {"Latin-1", "Gain", "-3.21 dB", QByteArray("\0Gain\0-3.21 dB", 14)},
        {"empty value", "Peak", "", QByteArray("\0Peak\0", 6)},
        {"value outside Latin-1", "G", QStringLiteral(u"\u6B4C"),
         QByteArray("\x01\xFF\xFEG\0\0\0\xFF\xFE\x4C\x6B", 11)},
        {"description outside Latin-1", QStringLiteral(u"\u0436"), "1",
         QByteArray("\x01\xFF\xFE\x36\x04\0\0\xFF\xFE"
                    "1\0",
                    11)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ID3v2Frames::EncodeUserTextFrame(row.Description, row.Value), Frame("TXXX", row.Data));
    }
}

// The title gets encoding 1: byte order mark and little-endian code units, no terminator. The
// comment mixes U+00E9, which Latin-1 could hold, with U+0436, which it cannot, so the whole frame
// goes UTF-16, and even its empty description gets its own byte order mark and two-byte zero.
TEST_F(ID3v2Test, NonLatinTextIsWrittenAsUtf16WithByteOrderMark)
{
    TID3v2 tag;
    tag.SetTitle(QStringLiteral(u"\u65E5\u672C"));
    tag.SetComment(QStringLiteral(u"\u00E9\u0436"));
    const QByteArray bytes = tag.BuildTag();
    EXPECT_EQ(bytes.mid(10), Frame("TIT2", QByteArray("\x01\xFF\xFE\xE5\x65\x2C\x67", 7)) +
                                 Frame("COMM", QByteArray("\x01"
                                                          "eng\xFF\xFE\0\0\xFF\xFE\xE9\0\x36\x04",
                                                          14)));
}

// Each row is wrapped in a v2.3 tag with 16 bytes of padding before the audio, so Size must count
// the header, the frames and the padding.
TEST_F(ID3v2Test, ReadsFramesInEveryTextEncoding)
{
    struct Row
    {
        const char* Name;
        QByteArray Frames;
        QString Title;
        uint8_t Track;
        QString Genre;
        QString Comment;
    };
    // Latin-1 text is cut at its first zero and trimmed. TRCK reads the leading number of "03/10"
    // as 3 and a non-number as 0. A bare "(13)" genre reads empty, "(17)Rock" keeps the text after
    // the parenthesis, and a parenthesis later in the text stays. The comment reads without its
    // description. Both UTF-16 byte orders, encoding 2 and UTF-8 decode. A later frame of the same
    // ID replaces the earlier one, dropping an odd trailing UTF-16 byte, and a compressed frame
    // gives no title.
    const Row rows[] = {
        {"Latin-1, track 03/10, genre (13)",
         Frame("TIT2", Latin1Text("  Caf\xE9 \0junk")) + Frame("TRCK", Latin1Text("03/10")) +
             Frame("TCON", Latin1Text("(13)")),
         QStringLiteral(u"Caf\u00E9"), 3, "", ""},
        {"genre (17)Rock, comment with description",
         Frame("TCON", Latin1Text("(17)Rock")) + Frame("COMM", QByteArray("\0engdesc\0nice", 13)), "", 0, "Rock",
         "nice"},
        {"genre with parentheses later stays", Frame("TCON", Latin1Text("Rock (Live)")), "", 0, "Rock (Live)", ""},
        {"UTF-16 LE with BOM",
         Frame("TIT2", QByteArray("\x01\xFF\xFE\xE5\x65\x2C\x67\0\0", 9)) +
             Frame("COMM", QByteArray("\x01"
                                      "eng\xFF\xFE\0\0\xFF\xFE"
                                      "o\0k\0",
                                      14)),
         QStringLiteral(u"\u65E5\u672C"), 0, "", "ok"},
        {"UTF-16 BE with BOM", Frame("TIT2", QByteArray("\x01\xFE\xFF\x65\xE5", 5)), QStringLiteral(u"\u65E5"), 0, "",
         ""},
        {"UTF-16 BE without BOM", Frame("TIT2", QByteArray("\x02\x04\x36", 3)), QStringLiteral(u"\u0436"), 0, "", ""},
        {"UTF-8", Frame("TIT2", QByteArray("\x03\xD0\xB6z", 4)), QStringLiteral(u"\u0436z"), 0, "", ""},
        {"later frame of the same ID wins, odd UTF-16 byte ignored",
         Frame("TIT2", Latin1Text("first")) + Frame("TIT2", QByteArray("\x01\xFF\xFEx\0y", 6)), "x", 0, "", ""},
        {"track that is no number", Frame("TRCK", Latin1Text("abc")), "", 0, "", ""},
        {"compressed frame is skipped", Frame("TIT2", Latin1Text("zzzz"), '\x80') + Frame("TALB", Latin1Text("B")), "",
         0, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString file = Path("read.mp3");
        ASSERT_TRUE(WriteFile(file, Tag(3, row.Frames, 16) + KAudio));
        TID3v2 tag;
        ASSERT_TRUE(tag.ReadFromFile(file));
        EXPECT_TRUE(tag.Exists());
        EXPECT_EQ(tag.VersionID(), 3);
        EXPECT_EQ(tag.Size(), row.Frames.size() + 16 + 10);
        EXPECT_EQ(tag.Title(), row.Title);
        EXPECT_EQ(tag.Track(), row.Track);
        EXPECT_EQ(tag.Genre(), row.Genre);
        EXPECT_EQ(tag.Comment(), row.Comment);
    }
}

// A v2.4 tag is found and sized but its frames are not read, so the title stays empty. Setting
// byte 6 to 0x7F makes the synchsafe size far larger than the file, so the header counts as a tag
// with Size 0 and nothing is read. Without "ID3" there is no tag, and ReadFromFile returns true in
// all three cases.
TEST_F(ID3v2Test, OtherVersionsAndDamagedHeadersAreNotScanned)
{
    struct Row
    {
        const char* Name;
        QByteArray Bytes;
        bool Exists;
        int Size;
    };
    const QByteArray frames = Frame("TIT2", Latin1Text("v"));
    QByteArray huge = Tag(3, frames);
    huge[6] = 0x7F; // claims far more than the file holds
    const Row rows[] = {
        {"v2.4 tag", Tag(4, frames) + KAudio, true, static_cast<int>(frames.size()) + 10},
        {"size beyond the file", huge + KAudio, true, 0},
        {"no tag", KAudio, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString file = Path("other.mp3");
        ASSERT_TRUE(WriteFile(file, row.Bytes));
        TID3v2 tag;
        ASSERT_TRUE(tag.ReadFromFile(file));
        EXPECT_EQ(tag.Exists(), row.Exists);
        EXPECT_EQ(tag.Size(), row.Size);
        EXPECT_EQ(tag.Title(), "");
    }
}

// Four bytes are too few for the 10-byte header, so reading and saving fail and the file keeps its
// bytes. Saving to a missing path fails without creating it. Removing from a file with no tag
// fails, leaves it unchanged and leaves no "~" file beside it.
TEST_F(ID3v2Test, ShortFilesAndRemovingWithoutTagFail)
{
    const QString tiny = Path("tiny.mp3");
    ASSERT_TRUE(WriteFile(tiny, "ID3\x03"));
    TID3v2 tag;
    EXPECT_FALSE(tag.ReadFromFile(tiny));
    tag.SetTitle("x");
    EXPECT_FALSE(tag.SaveToFile(tiny));
    EXPECT_EQ(ReadFile(tiny), "ID3\x03");
    EXPECT_FALSE(tag.SaveToFile(Path("missing.mp3")));
    EXPECT_FALSE(QFileInfo::exists(Path("missing.mp3")));

    const QString plain = Path("plain.mp3");
    ASSERT_TRUE(WriteFile(plain, KAudio));
    EXPECT_FALSE(tag.RemoveFromFile(plain));
    EXPECT_EQ(ReadFile(plain), KAudio);
    EXPECT_FALSE(QFileInfo::exists(plain + "~"));
}

// Whatever tag led the file is replaced by exactly BuildTag's bytes. A v2.4 tag with 100 bytes of
// padding is dropped whole, and a file without a tag gets one put in front. A tag whose size
// overruns the file is kept as data behind the new tag, since that size cannot mark where the
// audio begins. The ID3v1 trailer stays at the end in every row.
TEST_F(ID3v2Test, RebuildReplacesTheOldTagAndKeepsAudioAndTrailer)
{
    const QByteArray trailer = "TAG" + QByteArray(125, 'v');
    struct Row
    {
        const char* Name;
        QByteArray Head;
        QByteArray Rest; // what must follow the new tag
    };
    QByteArray huge = Tag(3, Frame("TIT2", Latin1Text("v")));
    huge[6] = 0x7F;
    const Row rows[] = {
        {"encoder's v2.4 tag with padding", Tag(4, Frame("TSSE", Latin1Text("Lavf")), 100), KAudio + trailer},
        {"no tag", QByteArray(), KAudio + trailer},
        {"damaged size: nothing is dropped", huge, huge + KAudio + trailer},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString file = Path("rebuild.mp3");
        ASSERT_TRUE(WriteFile(file, row.Head + KAudio + trailer));
        TID3v2 tag;
        tag.SetTitle("New");
        ASSERT_TRUE(tag.SaveToFile(file));
        const QByteArray newTag = tag.BuildTag();
        EXPECT_EQ(ReadFile(file), newTag + row.Rest);
        // Nothing of the rewrite is left beside the file.
        EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("rebuild.mp3")});
    }
}

TEST_F(ID3v2Test, RemoveDropsTheTagAndKeepsPermissions)
{
    const QString file = Path("remove.mp3");
    ASSERT_TRUE(WriteFile(file, Tag(3, Frame("TIT2", Latin1Text("x"))) + KAudio));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    TID3v2 tag;
    ASSERT_TRUE(tag.RemoveFromFile(file));
    // The 10-byte header and its frame are gone, leaving exactly the audio bytes.
    EXPECT_EQ(ReadFile(file), KAudio);
    // A read-only file stays read-only.
    EXPECT_EQ(QFileInfo(file).permissions() &
                  (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::ReadOwner | QFileDevice::ReadOther);
}

// WriteMp3Tags sets title, artist and album in both tags and writes a v2.3 tag in front. Other
// frames of an existing v2.3 tag, such as TYER, carry over; from a v2.4 tag nothing does. Year,
// track and genre of the ID3v1 tag are kept.
TEST_F(ID3v2Test, WriteMp3TagsKeepsOtherFieldsOfExistingTags)
{
    struct Row
    {
        const char* Name;
        char Version;
        QString ExpectYear;
    };
    const Row rows[] = {{"v2.3 tag: year kept", 3, "1987"}, {"v2.4 tag: nothing kept", 4, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString file = Path("tags.mp3");
        QByteArray v1("TAG", 3);
        // Hand-built ID3v1 tag with "2001" at offset 93 (3 + 90) and a 28-byte comment area. A
        // zero at 125, track 5 at 126 and genre 0x11 at 127 follow, for 128 bytes.
        v1 += QByteArray(90, '\0') + "2001" + QByteArray(28, '\0') + QByteArray("\0\x05\x11", 3);
        ASSERT_TRUE(
            WriteFile(file, Tag(row.Version, Frame("TYER", Latin1Text("1987")) + Frame("TIT2", Latin1Text("old"))) +
                                KAudio + v1));
        WriteMp3Tags(file, QStringLiteral(u"\u041F\u0435\u0441\u043D\u044F"), "Artist", "");

        TID3v2 v2;
        ASSERT_TRUE(v2.ReadFromFile(file));
        EXPECT_EQ(v2.VersionID(), 3);
        EXPECT_EQ(v2.Title(), QStringLiteral(u"\u041F\u0435\u0441\u043D\u044F"));
        EXPECT_EQ(v2.Artist(), "Artist");
        EXPECT_EQ(v2.Album(), "");
        EXPECT_EQ(v2.Year(), row.ExpectYear);

        TID3v1 one;
        ASSERT_TRUE(one.ReadFromFile(file));
        // The five Cyrillic letters have no Latin-1 form, so each becomes "?" in the ID3v1 title.
        EXPECT_EQ(one.Title(), "?????");
        EXPECT_EQ(one.Artist(), "Artist");
        EXPECT_EQ(one.Year(), "2001");
        EXPECT_EQ(one.Track(), 5);
        EXPECT_EQ(one.GenreID(), 0x11);
        const QByteArray bytes = ReadFile(file);
        // The audio sits right after the new v2 tag, and exactly one 128-byte ID3v1 tag follows
        // it.
        EXPECT_EQ(bytes.mid(v2.Size(), KAudio.size()), KAudio);
        EXPECT_EQ(bytes.size(), v2.Size() + KAudio.size() + 128);
    }
    // A missing file is not created.
    WriteMp3Tags(Path("absent.mp3"), "t", "a", "b");
    EXPECT_FALSE(QFileInfo::exists(Path("absent.mp3")));
}
// Both tags change in one rewrite: a failure half-way (a full disk, played by a file-size
// limit) leaves the file exactly as it was, old ID3v1 tag included.
TEST_F(ID3v2Test, AFailedTagWriteLeavesTheFileAsItWas)
{
    const QString file = Path("full-disk.mp3");
    const QByteArray before =
        Tag(3, Frame("TIT2", Latin1Text("Old"))) + QByteArray(64 * 1024, '\x33') + "TAG" + QByteArray(125, 'o');
    ASSERT_TRUE(WriteFile(file, before));
    // RLIMIT_FSIZE caps a write at 16 KiB, below the 64 KiB file. SIGXFSZ is ignored so the
    // over-limit write returns an error instead of ending the process. Both are restored right
    // after the call so the reads below run without the limit.
    rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteMp3Tags(file, "New", "Artist", "Album");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("full-disk.mp3")});
}

// The link path is handed over. Afterwards the link is still a link and the tag is in the file it
// points to, so the rewrite replaces the target's content, not the link.
TEST_F(ID3v2Test, TaggingThroughALinkRewritesTheFileItNames)
{
    const QString real = Path("real.mp3");
    const QString link = Path("link.mp3");
    ASSERT_TRUE(WriteFile(real, KAudio));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(WriteMp3Tags(link, "Title", "Artist", "Album"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(real));
    EXPECT_EQ(tag.Title(), QStringLiteral("Title"));
}
} // namespace

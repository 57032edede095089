/*
 * Checks TID3v1 against the 128-byte trailer layout. It covers saving a tag onto a plain audio
 * file, reading hand-built tags back, files that are too short or have no tag, replacing and
 * removing a tag, keeping a read-only file's permissions, and the genre-name lookup. Each fixture
 * test works in its own QTemporaryDir and moves bytes through the TestSupport helpers WriteFile
 * and ReadFile. The offsets checked here (title at 3, artist 33, album 63, year 93, comment 97,
 * genre 127) are the layout SaveToFile must keep.
 */
#include "convert/ID3v1.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"

using namespace TestSupport;

namespace
{
// 300 bytes that hold no "TAG" marker, so any tag found at the end was written by the code under
// test, and the prefix check can prove these bytes come through untouched.
const QByteArray KAudio = QByteArray(300, '\x55');

// Builds a 128-byte tag by hand: "TAG", the title at offset 3, up to 30 comment bytes at 97 and
// the genre byte at 127. Every other byte, artist, album and year included, stays zero; a title
// over 30 bytes would run into the artist field, so callers keep it short.
QByteArray RawTag(const QByteArray& title, const QByteArray& comment30, uint8_t genre)
{
    QByteArray tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    tag.replace(97, comment30.size(), comment30);
    tag[127] = static_cast<char>(genre);
    return tag;
}

// Each test gets a fresh temporary directory that goes away with the fixture; Path names a file
// inside it.
class ID3v1Test : public ::testing::Test
{
protected:
    QTemporaryDir FDir;
    QString Path(const QString& name) const { return FDir.filePath(name); }
};

TEST_F(ID3v1Test, SavedLayoutMatchesFieldOffsets)
{
    struct Row
    {
        const char* Name;
        QString Title;
        QString Comment;
        uint8_t Track;
        int GenreId; // -1: none set
        QByteArray ExpectTitle;
        QByteArray ExpectComment; // all 30 bytes at offset 97
        uint8_t ExpectGenre;
    };
    const QByteArray comment30 = QByteArray(30, 'c');
    // Every row gives the year "19999" to show that only four characters are stored. The track
    // rows pin the v1.1 rule: with track 0 the comment keeps all 30 bytes, while a nonzero track
    // cuts it to 28, writes a zero at byte 125 and the track at 126. A genre never set saves as
    // 255.
    const Row rows[] = {
        {"plain v1.0, no genre", "Song", "", 0, -1, "Song", QByteArray(30, '\0'), 255},
        {"35-byte title cut to 30", QString(35, u't'), "", 0, 12, QByteArray(30, 't'), QByteArray(30, '\0'), 12},
        {"trailing spaces dropped", "Hi   \t ", "", 0, 0, "Hi", QByteArray(30, '\0'), 0},
        {"track 0 keeps the 30-byte comment", "", QString(30, u'c'), 0, 17, "", comment30, 17},
        {"track 3 writes 28 bytes, 0, 3", "", QString(30, u'c'), 3, 17, "",
         QByteArray(28, 'c') + QByteArray("\0\x03", 2), 17},
        {"non-Latin-1 becomes ?", QStringLiteral(u"a\u65E5b"), "", 0, -1, "a?b", QByteArray(30, '\0'), 255},
        {"Latin-1 stays one byte", QStringLiteral(u"Caf\u00E9"), "", 0, -1, "Caf\xE9", QByteArray(30, '\0'), 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row rewrites the same file from plain audio, so the size check below holds only if
        // SaveToFile appended exactly one tag.
        const QString file = Path("layout.mp3");
        ASSERT_TRUE(WriteFile(file, KAudio));
        TID3v1 tag;
        tag.SetTitle(row.Title);
        tag.SetArtist("Artist");
        tag.SetAlbum("Album");
        tag.SetYear("19999");
        tag.SetComment(row.Comment);
        tag.SetTrack(row.Track);
        if (row.GenreId >= 0)
            tag.SetGenreID(static_cast<uint8_t>(row.GenreId));
        ASSERT_TRUE(tag.SaveToFile(file));

        const QByteArray bytes = ReadFile(file);
        // 300 audio bytes plus one 128-byte tag: 428.
        ASSERT_EQ(bytes.size(), KAudio.size() + 128);
        EXPECT_EQ(bytes.left(KAudio.size()), KAudio);
        const QByteArray t = bytes.mid(KAudio.size());
        EXPECT_EQ(t.left(3), "TAG");
        // Short fields are padded with zero bytes to 30, e.g. "Song" plus 26 zeros.
        EXPECT_EQ(t.mid(3, 30), row.ExpectTitle + QByteArray(30 - row.ExpectTitle.size(), '\0'));
        EXPECT_EQ(t.mid(33, 30), "Artist" + QByteArray(24, '\0'));
        EXPECT_EQ(t.mid(63, 30), "Album" + QByteArray(25, '\0'));
        // Four bytes only, so "19999" arrives as "1999".
        EXPECT_EQ(t.mid(93, 4), "1999");
        EXPECT_EQ(t.mid(97, 30), row.ExpectComment);
        EXPECT_EQ(static_cast<uint8_t>(t[127]), row.ExpectGenre);
    }
}

// Bytes 125 and 126 of the tag (comment bytes 28 and 29) decide the version. A zero or a space
// followed by a nonzero, non-space byte reads as v1.1 (VersionID 2) with that byte as the track.
// Zero/zero, space/space and a comment filling all 30 bytes read as v1.0 (VersionID 1, track 0),
// and the comment comes back without its trailing zeros or spaces.
TEST_F(ID3v1Test, ReadsVersionTrackAndFields)
{
    struct Row
    {
        const char* Name;
        QByteArray Tag;
        uint8_t Version;
        uint8_t Track;
        QByteArray Comment;
    };
    const QByteArray c28 = QByteArray(28, 'k');
    const Row rows[] = {
        {"bytes 125/126 = 0/7: v1.1 track 7", RawTag("T", c28 + QByteArray("\0\x07", 2), 1), 2, 7, c28},
        {"bytes 125/126 = space/x: v1.1", RawTag("T", c28 + " x", 1), 2, 'x', c28},
        {"bytes 125/126 = 0/0: v1.0", RawTag("T", c28, 1), 1, 0, c28},
        {"full 30-byte comment: v1.0", RawTag("T", QByteArray(30, 'z'), 1), 1, 0, QByteArray(30, 'z')},
        {"two trailing spaces: v1.0", RawTag("T", c28 + "  ", 1), 1, 0, c28},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString file = Path("read.mp3");
        // The tag is the last 128 bytes of the file, where ReadFromFile looks for it.
        ASSERT_TRUE(WriteFile(file, KAudio + row.Tag));
        TID3v1 tag;
        ASSERT_TRUE(tag.ReadFromFile(file));
        EXPECT_TRUE(tag.Exists());
        EXPECT_EQ(tag.VersionID(), row.Version);
        EXPECT_EQ(tag.Track(), row.Track);
        EXPECT_EQ(tag.Comment(), QString::fromLatin1(row.Comment));
        EXPECT_EQ(tag.Title(), "T");
        EXPECT_EQ(tag.GenreID(), 1);
        EXPECT_EQ(tag.Genre(), "Classic Rock");
    }
}

// Reading a file without a tag succeeds, but it clears what the object held before: Exists is
// false, the title set earlier is gone and the genre is back to 255. Removing from such a file
// succeeds and changes nothing.
TEST_F(ID3v1Test, NoTagAndShortFiles)
{
    const QString plain = Path("plain.mp3");
    ASSERT_TRUE(WriteFile(plain, KAudio));
    TID3v1 tag;
    tag.SetTitle("stale");
    EXPECT_TRUE(tag.ReadFromFile(plain));
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.Title(), "");
    EXPECT_EQ(tag.GenreID(), 255);
    EXPECT_TRUE(tag.RemoveFromFile(plain));
    EXPECT_EQ(ReadFile(plain), KAudio);

    const QString tiny = Path("tiny.mp3");
    // 127 bytes, one short of a tag: reading and saving both fail and the file keeps its bytes, as
    // a missing file also fails to read.
    ASSERT_TRUE(WriteFile(tiny, QByteArray(127, 'x')));
    EXPECT_FALSE(tag.ReadFromFile(tiny));
    tag.SetTitle("x");
    EXPECT_FALSE(tag.SaveToFile(tiny));
    EXPECT_EQ(ReadFile(tiny), QByteArray(127, 'x'));
    EXPECT_FALSE(tag.ReadFromFile(Path("missing.mp3")));
}

// Saving over an existing tag overwrites its 128 bytes instead of appending a second tag. Genre 3,
// read from the old tag, survives because the same object is saved; RemoveFromFile then cuts the
// file back to the audio alone.
TEST_F(ID3v1Test, ReplacingATagKeepsLengthAndRemoveCutsIt)
{
    const QString file = Path("replace.mp3");
    ASSERT_TRUE(WriteFile(file, KAudio + RawTag("Old", "", 3)));
    TID3v1 tag;
    ASSERT_TRUE(tag.ReadFromFile(file));
    tag.SetTitle("New title");
    ASSERT_TRUE(tag.SaveToFile(file));
    EXPECT_EQ(QFileInfo(file).size(), KAudio.size() + 128);
    TID3v1 again;
    ASSERT_TRUE(again.ReadFromFile(file));
    EXPECT_EQ(again.Title(), "New title");
    EXPECT_EQ(again.GenreID(), 3);

    EXPECT_TRUE(again.RemoveFromFile(file));
    EXPECT_EQ(ReadFile(file), KAudio);
}

// The file is replaced, not written in place: its tag changes, its permissions do not.
TEST_F(ID3v1Test, ReadOnlyFileIsTaggedAndStaysReadOnly)
{
    const QString file = Path("ro.mp3");
    ASSERT_TRUE(WriteFile(file, KAudio));
    // Only the read bits for owner and group: saving must still succeed and leave exactly these
    // bits.
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(file, readOnly));
    TID3v1 tag;
    tag.SetTitle("x");
    ASSERT_TRUE(tag.SaveToFile(file));
    // Masking with the read and write bits of all three classes ignores execute and special bits
    // in the comparison.
    const QFileDevice::Permissions all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFileInfo(file).permissions() & all, readOnly);
    EXPECT_EQ(QFileInfo(file).size(), KAudio.size() + 128);
}

// The expected names are the exact strings ID3v1GenreName returns, spelled as the table stores
// them, so any change to the table text shows up here. Ids past the last entry (148, 255) and a
// negative id give an empty name.
TEST(ID3v1Genres, NamesAsTheListSpellsThem)
{
    struct Row
    {
        int Id;
        const char* Name;
    };
    const Row rows[] = {{0, "Blues"},
                        {17, "Rock"},
                        {67, "Psychadelic"},
                        {79, "Hard Rock"},
                        {80, "Folk"},
                        {85, "Bebob"},
                        {92, "Progessive Rock"},
                        {123, "A capella"},
                        {144, "Trash Metal"},
                        {147, "Synthpop"},
                        {148, ""},
                        {255, ""},
                        {-1, ""}};
    for (const Row& row : rows)
        EXPECT_EQ(ID3v1GenreName(row.Id), row.Name) << "genre " << row.Id;
}
} // namespace

// The prepare-download dialog's rules without a window: bitrates, titles, file names,
// the save folder, unique names and the recent lists.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "app/uCommonFunc.h"
#include "app/uPrepareDownloadRules.h"
#include "framework/KvSettings.h"

namespace
{
// Text of the list's clear entry, passed to every AddRecent call; adding this text as an item
// leaves the list unchanged.
const QString KClear = QStringLiteral("- Clear -");

// Positions 0 to 3 give 64, 128, 192 and 320. Every other position, including 4, -1 and 1000,
// falls back to 128.
TEST(PrepareDownloadRules, BitrateOfEveryPositionIsOneAnEncoderTakes)
{
    const struct
    {
        int Index;
        int Bitrate;
    } cases[] = {{0, 64}, {1, 128}, {2, 192}, {3, 320}, {4, 128}, {-1, 128}, {1000, 128}};
    for (const auto& c : cases) {
        EXPECT_EQ(BitrateOfIndex(c.Index), c.Bitrate) << c.Index;
        // The expected index comes from the same rule. For example, 3 stays 3, while 4, -1 and
        // 1000 become 1, the position of 128, so both functions agree on the fallback.
        EXPECT_EQ(ValidBitrateIndex(c.Index), c.Index >= 0 && c.Index < 4 ? c.Index : 1) << c.Index;
    }
}

// DownloadTitle does no percent-decoding: "%20%26" comes back as given. Only an empty title is
// replaced, by "undefined".
TEST(PrepareDownloadRules, TitleIsTakenAsDecodedAlready)
{
    EXPECT_EQ(DownloadTitle(QStringLiteral("C++ Song")), QStringLiteral("C++ Song"));
    EXPECT_EQ(DownloadTitle(QStringLiteral("Tom%20%26 Jerry")), QStringLiteral("Tom%20%26 Jerry"));
    EXPECT_EQ(DownloadTitle(QString()), QStringLiteral("undefined"));
}

TEST(PrepareDownloadRules, LeftCharsKeepsSurrogatePairsWhole)
{
    const QString note = QString::fromUtf8("\xF0\x9D\x84\x9E"); // one character, two UTF-16 units
    EXPECT_EQ(LeftChars(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    // "ab" plus the note is four UTF-16 units. A limit of 3 would end inside the pair, so the pair
    // is dropped and "ab" is left.
    EXPECT_EQ(LeftChars(QStringLiteral("ab") + note, 3), QStringLiteral("ab"));
    EXPECT_EQ(LeftChars(QStringLiteral("ab") + note, 4), QStringLiteral("ab") + note);
    // A limit longer than the text returns the text whole.
    EXPECT_EQ(LeftChars(QStringLiteral("ab"), 30), QStringLiteral("ab"));
}

TEST(PrepareDownloadRules, ProposedFileNameAndHint)
{
    // Without a template, as ever; a "/" of a field does not make a folder.
    EXPECT_EQ(ProposedFileName(QString(), {QStringLiteral("Waterloo"), QStringLiteral("Abba"), {}, {}}),
              QStringLiteral("Abba-Waterloo.mp3"));
    // With no artist the name is the title alone, without the dash.
    EXPECT_EQ(ProposedFileName(QString(), {QStringLiteral("Waterloo"), {}, {}, {}}), QStringLiteral("Waterloo.mp3"));
    // The slash inside the artist field is dropped, not kept as a folder.
    EXPECT_EQ(ProposedFileName(QString(), {QStringLiteral("Highway"), QStringLiteral("AC/DC"), {}, {}}),
              QStringLiteral("ACDC-Highway.mp3"));
    // The slash written in the template itself does make the folder part "Gold/".
    EXPECT_EQ(ProposedFileName(QStringLiteral("%album%/%title%"),
                               {QStringLiteral("Waterloo"), {}, QStringLiteral("Gold"), {}}),
              QStringLiteral("Gold/Waterloo.mp3"));
    // 30 characters plus ".mp3" is 34 and needs no hint; 31 plus ".mp3" is 35 and does.
    EXPECT_FALSE(FileNameNeedsHint(QString(30, u'x') + QStringLiteral(".mp3")));
    EXPECT_TRUE(FileNameNeedsHint(QString(31, u'x') + QStringLiteral(".mp3")));
}

TEST(PrepareDownloadRules, SaveFileNameCleansAndAddsTheExtension)
{
    const struct
    {
        const char* Typed;
        const char* Name;
    } cases[] = {
        {"song.MP3", "song.MP3"},  {"song", "song.mp3"},  {"a:b?c", "abc.mp3"},       {"?*:", "undefined.mp3"},
        {".mp3", "undefined.mp3"}, {"  x.mp3 ", "x.mp3"}, {"a/../b.mp3", "a..b.mp3"}, {"mp3", "mp3.mp3"},
    };
    // The cases show the rules: an existing extension keeps its case, and ":", "?", "*" and "/"
    // are dropped. A stem left empty becomes "undefined", outer spaces are trimmed, and "mp3"
    // without a dot counts as a stem.
    for (const auto& c : cases)
        EXPECT_EQ(SaveFileName(QString::fromUtf8(c.Typed), QStringLiteral(".mp3")), QString::fromUtf8(c.Name))
            << c.Typed;
}

TEST(PrepareDownloadRules, SaveFileNameLeavesRoomForNumberTemporaryAndPartialFiles)
{
    const QString cyrillic = QString::fromUtf8("\xD0\x96"); // 2 bytes in UTF-8
    const QString note = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // Each stem is far over the limit: 300 one-byte, 200 two-byte and 100 four-byte characters,
    // that is 300, 400 and 400 bytes.
    for (const QString& stem : {QString(300, u'a'), cyrillic.repeated(200), note.repeated(100)}) {
        const QString name = SaveFileName(stem, QStringLiteral(".mp3"));
        EXPECT_TRUE(name.endsWith(QLatin1String(".mp3")));
        EXPECT_LE(name.toUtf8().size(), KMaxSaveFileNameBytes);
        // The cut lands less than 4 bytes below the limit, since the widest character takes 4
        // bytes.
        EXPECT_GT(name.toUtf8().size(), KMaxSaveFileNameBytes - 4);
        // Decoding and encoding again gives back the same text only if no UTF-8 sequence was cut.
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "a character was split";
        // The worst case the program writes next to it: "(99999)" is not reached in practice.
        EXPECT_LE((QStringLiteral(".(9999)") + name + QStringLiteral(".mtd.0123abcd.part")).toUtf8().size(), 255);
    }
}

// Folder and name are joined by exactly one slash, however the folder ends. Doubled slashes and
// "." are normalised away, the root gives "/song.mp3", and a leading "~" becomes the home folder.
TEST(PrepareDownloadRules, FullPathJoinsFolderAndNameOnce)
{
    const struct
    {
        QString Folder;
        QString Path;
    } cases[] = {
        {QStringLiteral("/music"), QStringLiteral("/music/song.mp3")},
        {QStringLiteral("/music/"), QStringLiteral("/music/song.mp3")},
        {QStringLiteral("/music//pop/."), QStringLiteral("/music/pop/song.mp3")},
        {QStringLiteral("/"), QStringLiteral("/song.mp3")},
        {QStringLiteral("~/Music"), QDir::homePath() + QStringLiteral("/Music/song.mp3")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveToFullPath(c.Folder, QStringLiteral("song"), QStringLiteral(".mp3")), c.Path)
            << c.Folder.toStdString();
}

// Only absolute paths are accepted, and missing folders along them are created. Relative paths,
// "." among them, are refused, and so is a path that is an existing file or lies beneath one.
TEST(PrepareDownloadRules, SaveFolderIsAcceptedWhenAbsoluteAndCreatable)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    ASSERT_TRUE(TestSupport::WriteFile(base + QStringLiteral("/file"), "x"));
    const struct
    {
        QString Folder;
        bool Accepted;
    } cases[] = {
        {base, true},
        {base + QStringLiteral("/new/deeper"), true},
        {QStringLiteral("relative/folder"), false},
        {QStringLiteral("."), false},
        {base + QStringLiteral("/file"), false},
        {base + QStringLiteral("/file/below"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrepareSaveFolder(c.Folder), c.Accepted) << c.Folder.toStdString();
    // Both levels of the accepted missing path were really created.
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/new/deeper")).isDir());
    // The refused relative path created nothing in the working folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative")));
}

TEST(PrepareDownloadRules, TildeStandsForTheHomeFolderOnlyAtTheStart)
{
    EXPECT_EQ(ExpandSaveFolder(QStringLiteral("~")), QDir::homePath());
    EXPECT_EQ(ExpandSaveFolder(QStringLiteral("~/Music")), QDir::homePath() + QStringLiteral("/Music"));
    // "~" expands only as the whole path or before "/". "~other" and a "~" in the middle stay
    // literal.
    EXPECT_EQ(ExpandSaveFolder(QStringLiteral("~other/Music")), QStringLiteral("~other/Music"));
    EXPECT_EQ(ExpandSaveFolder(QStringLiteral("/a/~/b")), QStringLiteral("/a/~/b"));
}

TEST(PrepareDownloadRules, FixFileNameNumbersInFrontUntilNothingTakesTheName)
{
    // "(n)" goes before the file name part, not before the folder.
    const QSet<QString> taken = {QStringLiteral("/m/Song.mp3"), QStringLiteral("/m/(1)Song.mp3")};
    const auto isTaken = [&](const QString& path) { return taken.contains(path); };
    // Song.mp3 and (1)Song.mp3 are taken, so counting from 1 reaches (2).
    EXPECT_EQ(FixFileName(QStringLiteral("/m/Song.mp3"), isTaken), QStringLiteral("/m/(2)Song.mp3"));
    // A free name comes back unchanged, with no number.
    EXPECT_EQ(FixFileName(QStringLiteral("/m/Free.mp3"), isTaken), QStringLiteral("/m/Free.mp3"));
}

TEST(PrepareDownloadRules, TemporaryNamesOfTwoTasksDifferWhenTheListIsAsked)
{
    // The first task's temporary file does not exist yet; only the list knows its name.
    QSet<QString> listed;
    // Checking the disk alone would hand the second task the first task's name, because neither
    // file exists yet.
    const auto isTaken = [&](const QString& path) { return QFileInfo::exists(path) || listed.contains(path); };
    QTemporaryDir temp;
    const QString first = FixFileName(temp.path() + QStringLiteral("/Song.mp3.mtd"), isTaken);
    listed.insert(first);
    const QString second = FixFileName(temp.path() + QStringLiteral("/Song.mp3.mtd"), isTaken);
    EXPECT_NE(first, second);
    // The first call got the bare name, so the second gets the first number, (1).
    EXPECT_EQ(second, temp.path() + QStringLiteral("/(1)Song.mp3.mtd"));
}

TEST(PrepareDownloadRules, AddRecentPutsNewestFirstAndKeepsTen)
{
    QStringList list;
    for (int i = 1; i <= 11; ++i)
        list = AddRecent(list, QStringLiteral("/f%1").arg(i), KClear);
    // Eleven additions, newest first: /f11 down to /f2 remain, and /f1 fell off the end.
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), QStringLiteral("/f11"));
    EXPECT_EQ(list.last(), QStringLiteral("/f2"));
    list = AddRecent(list, QStringLiteral("/f5"), KClear);
    EXPECT_EQ(list.first(), QStringLiteral("/f5"));
    // Adding an entry already listed moves it to the front instead of repeating it.
    EXPECT_EQ(list.count(QStringLiteral("/f5")), 1);
    // An empty item is ignored.
    EXPECT_EQ(AddRecent({QStringLiteral("a")}, QString(), KClear), QStringList{QStringLiteral("a")});
    EXPECT_EQ(AddRecent({QStringLiteral("a")}, KClear, KClear), QStringList{QStringLiteral("a")});
    // Entries are compared case-sensitively, so "abba" is added in front of "Abba" rather than
    // replacing it.
    EXPECT_EQ(AddRecent({QStringLiteral("Abba")}, QStringLiteral("abba"), KClear),
              (QStringList{QStringLiteral("abba"), QStringLiteral("Abba")}));
}

// Each test starts from fresh data folders and releases the settings store before and after, so no
// stored value leaks between tests.
class RecentListStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
    }
    void TearDown() override { ReleaseSettingsStore(); }
};

TEST_F(RecentListStore, SavedListLoadsBackCutToTen)
{
    QStringList list;
    for (int i = 0; i < 12; ++i)
        list.append(QStringLiteral("Artist %1").arg(i));
    SaveRecentList(SettingsStore(), QStringLiteral("Artist"), list);
    // Twelve entries were saved, but the stored count is cut to 10.
    EXPECT_EQ(SettingsStore().GetSettingInteger(QStringLiteral("ArtistCount")), 10);
    EXPECT_EQ(LoadRecentList(SettingsStore(), QStringLiteral("Artist")), list.mid(0, 10));
}

TEST_F(RecentListStore, StoredCountIsClampedAndEmptyEntriesSkipped)
{
    TKvSettings& settings = SettingsStore();
    // Album0 to Album19 are stored, all with text except Album1, which is empty.
    for (int i = 0; i < 20; ++i)
        settings.SetSettingstring(QStringLiteral("Album%1").arg(i), i == 1 ? QString() : QStringLiteral("A%1").arg(i));
    const struct
    {
        int Count;
        qsizetype Loaded;
    } cases[] = {{-5, 0}, {0, 0}, {3, 2}, {10, 9}, {2000000000, 9}};
    for (const auto& c : cases) {
        settings.SetSettingInteger(QStringLiteral("AlbumCount"), c.Count);
        const QStringList list = LoadRecentList(settings, QStringLiteral("Album"));
        EXPECT_EQ(list.size(), c.Loaded) << c.Count;
        EXPECT_FALSE(list.contains(QString()));
    }
}
} // namespace

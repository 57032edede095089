/*
 * These tests cover TMemIniFile parsing: sections and keys match in any case, the first value
 * wins, and blanks around names and values are trimmed. Comments and lines before any section are
 * dropped. They also check an atomic save followed by a reload, section and key removal, and the
 * fallback to Latin-1 for files that are not valid UTF-8.
 */
#include "common/MemIniFile.h"

#include <QTemporaryDir>

#include "TestSupport.h"

TEST(MemIniFile, ReadsTheFileRules)
{
    TMemIniFile ini;
    // The orphan line before any section is dropped. The first App.Name value wins over the later
    // app.name, and only the first '=' splits, so the value keeps its inner '='. [SETTING] further
    // down merges into the earlier section.
    ini.SetText(QStringLiteral("orphan=1\n ; comment\n[Setting]\n  App.Name =  Varnelo = Tool \nEmpty=\n"
                               "app.name=second\n[other]\nx=1\r\n[SETTING]\nlate=2\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("setting"), QStringLiteral("APP.NAME"), QString()),
              QStringLiteral("Varnelo = Tool"));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("setting"), QStringLiteral("Empty")));
    // An empty value still counts as present and reads as empty, not as the default.
    EXPECT_EQ(ini.ReadString(QStringLiteral("setting"), QStringLiteral("Empty"), QStringLiteral("d")), QString());
    EXPECT_EQ(ini.ReadString(QStringLiteral("setting"), QStringLiteral("late"), QString()), QStringLiteral("2"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("setting"), QStringLiteral("orphan")));
    // Each section is listed once, spelled as it first appeared.
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Setting"), QStringLiteral("other")}));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("other"), QStringLiteral("x"), 0), 1);
}

TEST(MemIniFile, SavesAtomicallyAndReadsBack)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/setting.dat");
    TMemIniFile ini(file);
    // A ';' inside a value is data, not a comment, and non-ASCII text must survive the write and
    // the reread.
    ini.WriteString(QStringLiteral("setting"), QStringLiteral("Title"), QStringLiteral("日本 ; not a comment"));
    ini.WriteInteger(QStringLiteral("setting"), QStringLiteral("RunTimes"), 3);
    ini.WriteBool(QStringLiteral("ShowAgain"), QStringLiteral("5"), false);
    ASSERT_TRUE(ini.UpdateFile());
    // Only the target remains after the save; no temporary file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("setting.dat")});

    TMemIniFile back(file);
    EXPECT_EQ(back.ReadString(QStringLiteral("SETTING"), QStringLiteral("title"), QString()),
              QStringLiteral("日本 ; not a comment"));
    EXPECT_FALSE(back.ReadBool(QStringLiteral("ShowAgain"), QStringLiteral("5"), true));
    // Erasing a section and deleting a key both match names in any case.
    back.EraseSection(QStringLiteral("showagain"));
    back.DeleteKey(QStringLiteral("setting"), QStringLiteral("TITLE"));
    EXPECT_EQ(back.ReadSections(), QStringList{QStringLiteral("setting")});
    EXPECT_EQ(back.ReadSection(QStringLiteral("setting")), QStringList{QStringLiteral("RunTimes")});

    // A folder that cannot be written fails and leaves nothing behind.
    EXPECT_FALSE(back.SaveToFile(dir.path() + QStringLiteral("/missing/setting.dat")));
}

TEST(MemIniFile, ReadsLatin1FilesThatAreNotUtf8)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/old.ini");
    // A lone byte E9 is not valid UTF-8, so the reader falls back to Latin-1 and gets é.
    ASSERT_TRUE(TestSupport::WriteFile(file, "[a]\nname=Caf\xE9\n"));
    EXPECT_EQ(TMemIniFile(file).ReadString(QStringLiteral("a"), QStringLiteral("name"), QString()),
              QStringLiteral("Café"));
}

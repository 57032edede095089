/*
 * Checks where TKvSettings keeps user data: under the shared all-users root or under the current
 * user's root. The choice is recorded in cfg/UserFlag.ini under the current user's root. Tests
 * write const.dat, the flag file or the environment before constructing TKvSettings, which reads
 * them when built, and then inspect the chosen path, the created setting.dat and the flag
 * afterwards. Switching folders later opens that folder's own file, and rewriting the flag
 * replaces the file instead of editing it in place.
 */
#include <optional>
#include <vector>

#include <unistd.h>

#include <QFile>

#include "SettingsFixture.h"
#include "common/FileFunctions.h"
#include "common/MemIniFile.h"
#include "common/PathFunctions.h"
#include "framework/KvSettings.h"

namespace
{
using TSettingsFolderTest = TSettingsFixture;

// Returns nullopt when the key is absent, so a row can tell "no flag written" from "flag false".
// The default of true is never reached because existence is checked first.
std::optional<bool> ReadAllUsersFlag()
{
    const TMemIniFile flags(TSettingsFixture::CurrentUserRoot() + QStringLiteral("/cfg/UserFlag.ini"));
    if (!flags.ValueExists(QStringLiteral("Flag"), QStringLiteral("AllUsers")))
        return std::nullopt;
    return flags.ReadBool(QStringLiteral("Flag"), QStringLiteral("AllUsers"), true);
}

TEST_F(TSettingsFolderTest, TheFlagFileChoosesTheFolderAndTheFirstChoiceSticks)
{
    struct TRow
    {
        const char* Name;
        bool NoAllUser;
        std::optional<bool> FlagBefore;
        bool AllUsersWritable;
        bool ExpectAllUser;
        std::optional<bool> FlagAfter;
    };
    const std::vector<TRow> rows = {
        {"no flag, shared folder writable", false, {}, true, true, true},
        {"no flag, shared folder not writable", false, {}, false, false, false},
        {"false flag sticks though writable", false, false, true, false, false},
        {"true flag kept while writable", false, true, true, true, true},
        {"true flag falls back when not writable", false, true, false, false, false},
        {"NoAllUser ignores a true flag", true, true, true, false, true},
        {"NoAllUser writes no flag", true, {}, true, false, {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // All rows run inside one test, so SetUp and TearDown are called by hand to give every row
        // fresh folders.
        SetUp();
        if (row.NoAllUser)
            WriteProgramFile(QStringLiteral("const.dat"), "[setting]\nApp.ConfigPath=cfg\nSetting.NoAllUser=1\n");
        if (!row.AllUsersWritable) {
            // A folder below a plain file can never be made.
            const QString blocker = AllUsersRoot() + QStringLiteral("/blocker");
            ASSERT_TRUE(TestSupport::WriteFile(blocker, "x"));
            // Pointing the shared data location at that plain file makes the shared folder
            // unwritable for the store.
            qputenv("VARNELO_COMMON_APPDATA_DIR", blocker.toLocal8Bit());
        }
        if (row.FlagBefore) {
            QDir().mkpath(CurrentUserRoot() + QStringLiteral("/cfg"));
            ASSERT_TRUE(TestSupport::WriteFile(CurrentUserRoot() + QStringLiteral("/cfg/UserFlag.ini"),
                                               *row.FlagBefore ? "[Flag]\nAllUsers=1\n" : "[Flag]\nAllUsers=0\n"));
        }

        TKvSettings settings;
        EXPECT_EQ(settings.AllUser(), row.ExpectAllUser);
        const QString expectedRoot = row.ExpectAllUser ? AllUsersRoot() : CurrentUserRoot();
        // The store reports the long form of the root, with a trailing '/'.
        EXPECT_EQ(settings.UserDataPath(), GetLongPath(expectedRoot) + QStringLiteral("/cfg/"));
        // setting.dat is created in whichever folder was chosen.
        EXPECT_TRUE(QFile::exists(settings.UserDataPath() + QStringLiteral("setting.dat")));
        EXPECT_EQ(ReadAllUsersFlag(), row.FlagAfter);
        TearDown();
    }
}

// Each folder has its own setting.dat. A value written in the shared one is absent after switching
// to the user's, and it comes back after switching back.
TEST_F(TSettingsFolderTest, SwitchingTheFolderOpensThatFoldersFile)
{
    TKvSettings settings;
    ASSERT_TRUE(settings.AllUser());
    settings.SetSettingstring(QStringLiteral("Where"), QStringLiteral("shared"));
    settings.SetAllUser(false);
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("Where")), QString());
    settings.SetSettingstring(QStringLiteral("Where"), QStringLiteral("mine"));
    settings.SetAllUser(true);
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("Where")), QStringLiteral("shared"));
    // SetAllUserFlag records the choice in the flag file without switching folders.
    settings.SetAllUserFlag(false);
    EXPECT_EQ(ReadAllUsersFlag(), false);
}

// Named after the data folder, which varnelo and varnelo-cli of one installation share.
TEST_F(TSettingsFolderTest, WithoutConfigPathTheFolderIsNamedAfterTheDataFolder)
{
    WriteProgramFile(QStringLiteral("const.dat"), "[setting]\nApp.Name=x\n");
    TKvSettings settings;
    // The expected folder name is the application folder with every '/' turned into '_'. An
    // absolute path therefore starts with '_'.
    QString word = GetAppDir();
    word.replace(u'/', u'_');
    ASSERT_TRUE(word.startsWith(u'_'));
    EXPECT_EQ(settings.UserDataPathCurrentUser(), CurrentUserRoot() + u'/' + word + u'/');
    EXPECT_EQ(settings.UserDataPathAllUsers(), AllUsersRoot() + u'/' + word + u'/');
}

TEST_F(TSettingsFolderTest, TheFlagFileIsReplacedAtomically)
{
    TKvSettings settings;
    const QString file = CurrentUserRoot() + QStringLiteral("/cfg/UserFlag.ini");
    const QString oldName = file + QStringLiteral(".old");
    ASSERT_TRUE(QFile::copy(file, oldName + QStringLiteral(".copy")));
    // A hard link keeps the old file under a second name. An in-place rewrite would show the new
    // flag through it, while a rename over the name leaves the old bytes there.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(oldName).constData()), 0);
    settings.SetAllUserFlag(false);
    EXPECT_EQ(TestSupport::ReadFile(oldName), TestSupport::ReadFile(oldName + QStringLiteral(".copy")));
    EXPECT_EQ(ReadAllUsersFlag(), false);
}
} // namespace

/*
 * These tests cover path helpers: joining, resolving beside a file, trailing separators, file
 * titles and cleaning file names. They cover file helpers: unique names, wildcard listing,
 * clearing folders, writing text, creation time and the access check. They check how a program's
 * data folder is found in a build tree and in an installed tree. They check folders and stored
 * values read from an environment rooted in a temporary folder, and the single-instance lock.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "common/FileFunctions.h"
#include "common/PathFunctions.h"
#include "common/SystemFunctions.h"

using TestSupport::ReadFile;
using TestSupport::WriteFile;

TEST(PathFunctions, CombinePath)
{
    const struct
    {
        const char* base;
        const char* relative;
        const char* expected;
    } rows[] = {
        {"/a", "b/c", "/a/b/c"}, {"/a/", "b\\c", "/a/b/c"},
        {"/a/", "/x", "/x"},     {"/a", "http://h/x", "http://h/x"},
        {"rel", "b", "b"},       {"", "b", "b"},
    };
    // A relative part that is absolute or a URL replaces the base, a base that is itself relative
    // is ignored, and backslashes become '/'.
    for (const auto& row : rows)
        EXPECT_EQ(CombinePath(QString::fromLatin1(row.base), QString::fromLatin1(row.relative)),
                  QString::fromLatin1(row.expected))
            << "row " << row.base << " + " << row.relative;
    // The base names a file, so its last part is dropped and the relative path joins its folder:
    // /opt/v plus res/a.html.
    EXPECT_EQ(GetPathRelativeToFile(QStringLiteral("/opt/v/varnelo"), QStringLiteral("res/a.html")),
              QStringLiteral("/opt/v/res/a.html"));
    EXPECT_EQ(IncludeBackslash(QString()), QString());
    // Backslashes become '/' and one trailing '/' is added; empty input stays empty rather than
    // becoming "/".
    EXPECT_EQ(IncludeBackslash(QStringLiteral("a\\b")), QStringLiteral("a/b/"));
}

TEST(PathFunctions, FileNamesAndTitles)
{
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("/x/English.lan")), QStringLiteral("English"));
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("/x/readme")), QStringLiteral("readme"));
    // Only the last extension is cut, and the dot in the folder name x.d is not taken for one.
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("/x.d/a.b.c")), QStringLiteral("a.b"));
    // Characters not allowed in file names, quotes, apostrophes and line breaks are removed and
    // outer blanks trimmed. Slashes go too, so "../../etc/passwd" becomes one name with no folder
    // parts.
    EXPECT_EQ(MakeValidFileName(QStringLiteral("  AC/DC: Live?  ")), QStringLiteral("ACDC Live"));
    EXPECT_EQ(MakeValidFileName(QStringLiteral("\t\"It's\" <a|b*c>\r\nd\re\nf ")), QStringLiteral("Its abcdef"));
    EXPECT_EQ(MakeValidFileName(QStringLiteral("../../etc/passwd")), QStringLiteral("....etcpasswd"));
}

TEST(FileFunctions, UniqueNamesListingAndClearing)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // The name is only checked to start with the prefix, end with ".mtd" and not exist yet.
    const QString name = GetUniqueFileName(folder, QStringLiteral("dl"), QStringLiteral("mtd"));
    EXPECT_TRUE(name.startsWith(folder + QStringLiteral("dl")));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".mtd")));
    EXPECT_FALSE(QFileInfo::exists(name));

    ASSERT_TRUE(WriteFile(folder + QStringLiteral("a.lan"), "x"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("b.txt"), "x"));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("sub.lan/deeper")));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("sub.lan/deeper/c"), "x"));
    QStringList files;
    ListFiles(folder + QStringLiteral("*.lan"), files, true);
    // Only the file a.lan is listed: the folder sub.lan matches the pattern but is no file, and c
    // below it does not match.
    EXPECT_EQ(files, QStringList{folder + QStringLiteral("a.lan")});

    // With false the files go and subfolders stay; with true everything below goes, while the
    // folder itself remains.
    EXPECT_TRUE(ClearDirectory(folder, false));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("sub.lan")});
    EXPECT_TRUE(ClearDirectory(folder, true));
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder));
}

TEST(FileFunctions, WriteTextFileAndCreationTime)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/setting.dat");
    WriteTextFile(QStringLiteral(" "), file);
    // The text is written exactly, with no line break added.
    EXPECT_EQ(ReadFile(file), QByteArray(" "));
    QDateTime created;
    EXPECT_TRUE(GetFileCreationTime(file, created));
    // The creation time comes back as UTC; a missing file gives false.
    EXPECT_EQ(created.timeSpec(), Qt::UTC);
    EXPECT_FALSE(GetFileCreationTime(dir.path() + QStringLiteral("/missing"), created));
    EXPECT_TRUE(CheckFileAccess(dir.path()));
    EXPECT_FALSE(CheckFileAccess(dir.path() + QStringLiteral("/missing")));
}

TEST(FileFunctions, TheDataFolderIsBesideABuiltProgramOrUnderShareOfAnInstalledOne)
{
    const struct
    {
        const char* Name;
        QStringList Files; // made under a fresh root
        const char* Program;
        const char* Data;
    } rows[] = {
        {"build tree", {"build/bin/const.dat"}, "build/bin", "build/bin"},
        {"installed tree", {"usr/share/varnelo/const.dat"}, "usr/bin", "usr/share/varnelo"},
        {"data beside the program wins", {"usr/bin/const.dat", "usr/share/varnelo/const.dat"}, "usr/bin", "usr/bin"},
        {"a share folder without const.dat", {"usr/share/varnelo/res/x"}, "usr/bin", "usr/bin"},
        {"no data anywhere", {}, "opt/bin", "opt/bin"},
    };
    // A const.dat beside the program wins. Otherwise a share folder of an installed tree is used,
    // but only if it holds const.dat. With neither, the program's own folder is the data folder,
    // always ending in '/'.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QTemporaryDir root;
        // Resolving the temporary root first gives the expected paths the same spelling as a
        // resolved result.
        const QString base = QFileInfo(root.path()).canonicalFilePath() + u'/';
        QDir().mkpath(base + QLatin1String(row.Program));
        for (const QString& file : row.Files) {
            QDir().mkpath(QFileInfo(base + file).path());
            WriteTextFile(QStringLiteral("[setting]"), base + file);
        }
        EXPECT_EQ(DataFolderOfProgram(base + QLatin1String(row.Program)), base + QLatin1String(row.Data) + u'/');
    }
}

TEST(SystemFunctions, FoldersFollowTheEnvironmentAndStoredValuesStayInTheirRoot)
{
    const QString root = TestSupport::ResetDataFolders();
    // Every expected path lies under the root that ResetDataFolders returns, so the test never
    // reads the real user or machine folders.
    EXPECT_EQ(GetShellFolder(QStringLiteral("AppData")), root + QStringLiteral("/home/.local/share"));
    EXPECT_EQ(GetCommonShellFolder(QStringLiteral("Common AppData")), root + QStringLiteral("/machine/var-lib"));
    // GetShellFolder also answers the common name, with the same path as GetCommonShellFolder; an
    // unknown name gives an empty string.
    EXPECT_EQ(GetShellFolder(QStringLiteral("Common AppData")), root + QStringLiteral("/machine/var-lib"));
    EXPECT_EQ(GetShellFolder(QStringLiteral("Nothing")), QString());

    const QString key = root + QStringLiteral("/machine/etc/varnelo");
    ASSERT_TRUE(QDir().mkpath(key));
    // A stored value is a file named after the value in the key's folder; the trailing line break
    // is dropped on reading.
    ASSERT_TRUE(WriteFile(key + QStringLiteral("/CHL"), "demo\n"));
    EXPECT_EQ(RegReadString(ERegRoot::LocalMachine, QStringLiteral("varnelo"), QStringLiteral("CHL"),
                            QStringLiteral("unknow")),
              QStringLiteral("demo"));
    EXPECT_EQ(
        RegReadString(ERegRoot::LocalMachine, QStringLiteral("varnelo"), QStringLiteral("X"), QStringLiteral("unknow")),
        QStringLiteral("unknow"));
    // A key that climbs out with ".." gives the default, so reads stay under their root.
    EXPECT_EQ(RegReadString(ERegRoot::LocalMachine, QStringLiteral("../etc/varnelo"), QStringLiteral("CHL"),
                            QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(SystemFunctions, SingleInstanceLockIsHeldOnce)
{
    // The process id in the name keeps parallel test runs from sharing a lock.
    const QString name = QStringLiteral("varnelo-test-%1").arg(QCoreApplication::applicationPid());
    EXPECT_TRUE(CheckSingleInstance(name));
    // The first call holds the lock, so a second call in the same process must be refused.
    EXPECT_FALSE(CheckSingleInstance(name));
}

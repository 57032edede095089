// Each tree as a user gets it, installed by "cmake --install" or unpacked from the Debian
// package: every file in its place, the desktop's files valid, one version everywhere, and
// the programs run from there against the demo site, sharing one data folder.
#include <future>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QUuid>

#include "DemoSiteFixture.h"
#include "ReleaseTrees.h"
#include "TestSupport.h"
#include "common/MemIniFile.h"
#include "framework/KvInstanceChannel.h"
#include "framework/KvMain.h"

namespace
{
using TestSupport::TProgramRun;

// The version every program, the metainfo and const.dat must report.
const QString KVersion = QStringLiteral(VARNELO_PROJECT_VERSION);
const QString KDesktopEntry = QStringLiteral("share/applications/" VARNELO_APP_ID ".desktop");
const QString KMetainfo = QStringLiteral("share/metainfo/" VARNELO_APP_ID ".metainfo.xml");

// Each test runs once for every tree in KReleaseTrees.
class TReleaseTreeTest : public ::testing::TestWithParam<TReleaseTree>
{
protected:
    // A path inside the tree under test.
    QString Path(const QString& relative) const { return TreePath(GetParam(), relative); }
};

// Width and height from a PNG file's header.
QSize PngSize(const QString& file)
{
    const QByteArray bytes = TestSupport::ReadFile(file);
    // Files shorter than the header, or not starting with the PNG signature, give an empty QSize,
    // which equals no expected size.
    if (bytes.size() < 24 || !bytes.startsWith("\x89PNG"))
        return {};
    // Reads four bytes big-endian; e.g. 00 00 01 00 at offset 16 gives a width of 256.
    const auto number = [&](int at) {
        return (uchar(bytes[at]) << 24) | (uchar(bytes[at + 1]) << 16) | (uchar(bytes[at + 2]) << 8) |
               uchar(bytes[at + 3]);
    };
    // Width and height sit at offsets 16 and 20, in the IHDR chunk that the PNG standard puts
    // first.
    return {number(16), number(20)};
}

QStringList Entries(const QString& folder)
{
    // Sorted by name and including hidden entries, so lists compare exactly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

std::optional<int> Ask(const QString& channel, const QString& request)
{
    // The test's own event loop stays free while the request waits.
    auto answer =
        std::async(std::launch::async, [&] { return SendInstanceRequest(channel, request, QString(), 2000); });
    TestSupport::WaitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    // If WaitUntil gives up before the answer is ready, get() still blocks until
    // SendInstanceRequest returns.
    return answer.get();
}

TEST_P(TReleaseTreeTest, EveryFileLiesInItsPlace)
{
    // A missing bin folder means the release_trees fixture never made the trees.
    ASSERT_TRUE(QFileInfo(Path(QStringLiteral("bin"))).isDir()) << "run the test through ctest: the fixture "
                                                                   "release_trees makes the trees";
    const QStringList files = {
        QStringLiteral("share/varnelo/const.dat"),
        QStringLiteral("share/varnelo/res/result.html"),
        QStringLiteral("share/varnelo/res/loading.html"),
        QStringLiteral("share/varnelo/res/page/style.css"),
        QStringLiteral("share/varnelo/res/icons/varnelo.svg"),
        QStringLiteral("share/varnelo/lang/Deutsch.lan"),
        QStringLiteral("share/varnelo/lang/Español.lan"),
        QStringLiteral("share/varnelo/lang/Français.lan"),
        KDesktopEntry,
        KMetainfo,
        QStringLiteral("share/icons/hicolor/scalable/apps/varnelo.svg"),
        QStringLiteral("share/man/man1/varnelo.1.gz"),
        QStringLiteral("share/man/man1/varnelo-cli.1.gz"),
        QStringLiteral("share/doc/varnelo/README.md"),
    };
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo(Path(file)).isFile()) << file.toStdString();
    // bin holds exactly these two programs and nothing else.
    EXPECT_EQ(Entries(Path(QStringLiteral("bin"))), QStringList({"varnelo", "varnelo-cli"}));
    // What a build may keep beside its programs but never ships: a distributor's file points
    // at a local site, the English pack is compiled in.
    for (const char* absent : {"share/varnelo/oem.const.dat", "share/varnelo/lang/builtin"})
        EXPECT_FALSE(QFileInfo::exists(Path(QLatin1String(absent)))) << absent;
    // Each hicolor size must hold a square PNG of exactly that size.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString png = QStringLiteral("share/icons/hicolor/%1x%1/apps/varnelo.png").arg(size);
        EXPECT_EQ(PngSize(Path(png)), QSize(size, size)) << png.toStdString();
    }
}

TEST_P(TReleaseTreeTest, TheDesktopEntryAndTheMetainfoValidateAndPointIntoTheTree)
{
    const TProgramRun entry = TestSupport::RunProcess(QStringLiteral("desktop-file-validate"), {Path(KDesktopEntry)});
    EXPECT_EQ(entry.ExitCode, 0);
    // The validator must print nothing at all, warnings and hints included.
    EXPECT_EQ(entry.Out + entry.Err, QByteArray()) << "no hint either";
    const TProgramRun metainfo =
        TestSupport::RunProcess(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                                 QStringLiteral("--pedantic"), Path(KMetainfo)});
    EXPECT_EQ(metainfo.ExitCode, 0) << metainfo.Out.toStdString();
    // Any pedantic note names itself in the output, so this fails even on notes that leave the
    // exit code 0.
    EXPECT_FALSE(metainfo.Out.contains("pedantic")) << metainfo.Out.toStdString();

    // The entry starts a program of this tree and shows a picture of the theme; it handles
    // no file type.
    const TMemIniFile desktop(Path(KDesktopEntry));
    const QString section = QStringLiteral("Desktop Entry");
    // Exec is the bare program name, not a path.
    EXPECT_EQ(desktop.ReadString(section, QStringLiteral("Exec"), QString()), QStringLiteral("varnelo"));
    EXPECT_EQ(desktop.ReadString(section, QStringLiteral("Icon"), QString()), QStringLiteral("varnelo"));
    EXPECT_FALSE(desktop.ValueExists(section, QStringLiteral("MimeType")));
    EXPECT_TRUE(TestSupport::ReadFile(Path(KMetainfo))
                    .contains("<launchable type=\"desktop-id\">" VARNELO_APP_ID ".desktop</launchable>"));
}

TEST_P(TReleaseTreeTest, OneVersionEverywhereAndAskingForItMakesNoDataFolder)
{
    // A user with an empty home, so any folder the runs create shows up.
    const TFreshUser user;
    for (const char* program : {"varnelo", "varnelo-cli"}) {
        const TProgramRun run = user.Run(GetParam(), QLatin1String(program), {QStringLiteral("--version")});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // Exactly the program name, a space, the version and a newline on standard output.
        EXPECT_EQ(QString::fromUtf8(run.Out), QLatin1String(program) + u' ' + KVersion + u'\n');
    }
    const TProgramRun help = user.Run(GetParam(), QStringLiteral("varnelo"), {QStringLiteral("--help")});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Out.startsWith("Usage: varnelo ")) << help.Out.toStdString();
    // Asking for the version or help leaves the home empty.
    EXPECT_EQ(Entries(user.Path(QStringLiteral("home"))), QStringList());

    // Only the first release element is matched, so the newest must be listed first.
    const QRegularExpressionMatch release = QRegularExpression(QStringLiteral("<release version=\"([^\"]+)\""))
                                                .match(QString::fromUtf8(TestSupport::ReadFile(Path(KMetainfo))));
    EXPECT_EQ(release.captured(1), KVersion) << "the newest release comes first in the metainfo";
    const TMemIniFile constants(Path(QStringLiteral("share/varnelo/const.dat")));
    // App.Ver must start with the version followed by a dot, so it carries at least one more
    // component.
    EXPECT_TRUE(constants.ReadString(QStringLiteral("setting"), QStringLiteral("App.Ver"), QString())
                    .startsWith(KVersion + u'.'));
}

TEST_P(TReleaseTreeTest, AFreshUserDownloadsWithTheCliAndTheProgramUsesTheSameSettings)
{
    TDemoSite& site = TestSupport::DemoSite();
    const TFreshUser user;
    // The data folder lies below DataHome, as checked again at the end.
    const QString dataFolder = user.DataHome() + QStringLiteral("/varnelo/");
    // A channel of its own, so that runs of the program in parallel never meet.
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(dataFolder);
    // Presets App.GUID so the test knows the channel name the program will listen on.
    ASSERT_TRUE(
        TestSupport::WriteFile(dataFolder + QStringLiteral("setting.dat"), "[setting]\nApp.GUID=" + guid.toUtf8()));

    // The first contact with the maker's server brings the site's service information.
    const TProgramRun update =
        user.Run(GetParam(), QStringLiteral("varnelo-cli"),
                 {QStringLiteral("--set"), QStringLiteral("URL.Update=") + site.BaseUrl() + QStringLiteral("/update"),
                  QStringLiteral("update")});
    ASSERT_EQ(update.ExitCode, 0) << update.Err.toStdString();
    const TProgramRun search =
        user.Run(GetParam(), QStringLiteral("varnelo-cli"), {QStringLiteral("search"), QStringLiteral("demo")});
    ASSERT_EQ(search.ExitCode, 0) << search.Err.toStdString();
    // The first line of search output starting with digits and a tab; the captured second field is
    // looked up with FindSong.
    const QRegularExpressionMatch first =
        QRegularExpression(QStringLiteral("^\\d+\\t([^\\t]+)\\t"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(search.Out));
    ASSERT_TRUE(first.hasMatch()) << search.Out.toStdString();
    const TDemoSong* song = site.FindSong(first.captured(1));
    ASSERT_NE(song, nullptr);

    const QString music = user.Path(QStringLiteral("Music"));
    // The song is named as Id, Title and Artist joined by '='.
    const TProgramRun get =
        user.Run(GetParam(), QStringLiteral("varnelo-cli"),
                 {QStringLiteral("get"), song->Id + u'=' + song->Title + u'=' + song->Artist, QStringLiteral("--album"),
                  QStringLiteral("Release"), QStringLiteral("--dir"), music});
    ASSERT_EQ(get.ExitCode, 0) << get.Err.toStdString();
    const QStringList mp3 = QDir(music).entryList({QStringLiteral("*.mp3")}, QDir::Files);
    // Exactly one mp3 must result; the folder's full listing is shown otherwise.
    ASSERT_EQ(mp3.size(), 1) << Entries(music).join(u' ').toStdString();
    const TProgramRun tags = user.Run(GetParam(), QStringLiteral("varnelo-cli"),
                                      {QStringLiteral("tag"), QStringLiteral("--show"), music + u'/' + mp3.first()});
    EXPECT_TRUE(QString::fromUtf8(tags.Out).contains(song->Artist)) << tags.Out.toStdString();
    EXPECT_TRUE(tags.Out.contains("Release")) << tags.Out.toStdString();

    // The program finds the service information the CLI stored: its first show opens the
    // site's hot-songs page.
    const int before = site.RequestCount(QStringLiteral("/hot"));
    QProcess program;
    // The same environment as the CLI runs, so both use one data folder.
    program.setProcessEnvironment(user.Environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(TreePath(GetParam(), QStringLiteral("bin/varnelo")), QStringList());
    ASSERT_TRUE(program.waitForStarted());
    const QString channel = InstanceChannelName(KMainFormClass, guid);
    // Polls the running program until it answers IfBusy with 0; an empty optional, meaning no
    // answer yet, never equals 0.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return Ask(channel, KvRequest::IfBusy) == 0; }, 120000));
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return site.RequestCount(QStringLiteral("/hot")) > before; }, 60000));
    // A second start with -s; the running program is then expected to exit normally with code 0.
    const TProgramRun stop = user.Run(GetParam(), QStringLiteral("varnelo"), {QStringLiteral("-s")});
    EXPECT_EQ(stop.ExitCode, 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    // One data folder for both, named by the shipped const.dat.
    EXPECT_EQ(Entries(user.DataHome()), QStringList{QStringLiteral("varnelo")});
    const TMemIniFile settings(dataFolder + QStringLiteral("setting.dat"));
    // Each key is written by a different program, so both must have used this one file.
    EXPECT_TRUE(settings.ValueExists(QStringLiteral("setting"), QStringLiteral("DownloadURL"))) << "stored by the CLI";
    EXPECT_EQ(settings.ReadString(QStringLiteral("setting"), QStringLiteral("Language"), QString()),
              QStringLiteral("English"))
        << "stored by the program";
}

// One instance per tree, named by the tree's Name.
INSTANTIATE_TEST_SUITE_P(Trees, TReleaseTreeTest, ::testing::ValuesIn(KReleaseTrees),
                         [](const ::testing::TestParamInfo<TReleaseTree>& tree) {
                             return std::string(tree.param.Name);
                         });
} // namespace

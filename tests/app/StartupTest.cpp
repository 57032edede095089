/*
 * Runs the real program in sandboxes and checks its command line: first-start settings, handing
 * arguments to a running copy, stop, restart, install switches, help and version, autorun and the
 * debug log. A test typically starts a first copy with Start and waits until it is ready. It then
 * drives that copy through a second start with Run, or through Ask requests, and waits for it to
 * exit. What the running copy received is read back from its debug log by HandedOver, so a test
 * that needs it starts the first copy with "-d".
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "DemoSearch.h"
#include "DemoSiteFixture.h"
#include "ProgramSandbox.h"
#include "TestSupport.h"
#include "framework/KvInstanceChannel.h"

// The real program against itself: two processes, a fresh user, no display where none is
// needed.
namespace
{
// Collects, in log order, the text after each "[KvMain] CmdParam: " marker in the debug log. That
// is one entry per handed-over argument, and an empty string when the argument was empty.
QStringList HandedOver(const TProgramSandbox& run)
{
    QStringList texts;
    const QString marker = QStringLiteral("[KvMain] CmdParam: ");
    for (const QString& line : QString::fromUtf8(TestSupport::ReadFile(run.DebugLog())).split(u'\n')) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            texts.append(line.mid(at + marker.size()));
    }
    return texts;
}

// Polls the process state and gives up, returning false, after 60 seconds.
bool WaitForExit(QProcess& process)
{
    return TestSupport::WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000);
}

TEST(StartupTest, TheFirstStartCreatesTheSettingsAndEachStartCountsOnce)
{
    TProgramSandbox run;
    QProcess& first = run.Start({});
    ASSERT_TRUE(run.WaitUntilReady());
    // The count comes first; the engine then records the skin and the language it chose.
    EXPECT_EQ(TestSupport::ReadFile(run.SettingFile()),
              QByteArray("[setting]\nRunTimes=1\nSkin=Default\nLanguage=English\n\n"));
    // Killed like a crash: its lock and socket stay behind and must not block the next start.
    first.kill();
    ASSERT_TRUE(WaitForExit(first));

    QProcess& second = run.Start({});
    ASSERT_TRUE(run.WaitUntilReady());
    // The count rises once per start, also after a start that was killed.
    EXPECT_TRUE(TestSupport::ReadFile(run.SettingFile()).contains("RunTimes=2\n"));
    int code = -1;
    ASSERT_TRUE(run.Run({QStringLiteral("-s")}, code, false));
    ASSERT_TRUE(WaitForExit(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST(StartupTest, ASecondCopyHandsOverItsFirstArgumentUnlessItIsASwitchAndEnds)
{
    TProgramSandbox run;
    QProcess& first = run.Start({QStringLiteral("-d")});
    ASSERT_TRUE(run.WaitUntilReady());

    const QString path = QStringLiteral("/tmp/My Music/Song \u00e4 \u4e2d.mp3");
    // A switch given first hands over nothing. An empty argument is handed over as an empty
    // string. A path with spaces and non-ASCII characters is handed over whole, and the "-d" after
    // it is not.
    const QList<QStringList> starts = {
        {QStringLiteral("-h"), QStringLiteral("/tmp/x.mp3")},
        {QString()},
        {path, QStringLiteral("-d")},
    };
    for (const QStringList& arguments : starts) {
        SCOPED_TRACE(arguments.join(u'|').toStdString());
        int code = -1;
        ASSERT_TRUE(run.Run(arguments, code)) << "a second copy ends by itself";
        EXPECT_EQ(code, 0);
    }
    // Requests are answered in order: once the last one is there, all are.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return HandedOver(run).size() >= 2; }));
    // The "-h" start handed nothing over, so exactly two entries arrive: the empty one, then the
    // path.
    EXPECT_EQ(HandedOver(run), (QStringList{QString(), path}));
    // The first copy keeps running through every handover.
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST(StartupTest, StopClosesTheRunningCopyAndNeedsNoDisplay)
{
    // The stop switch is accepted with a dash and in its slash form.
    for (const QString& stop : {QStringLiteral("-s"), QStringLiteral("/S")}) {
        SCOPED_TRACE(stop.toStdString());
        TProgramSandbox run;
        QProcess& first = run.Start({});
        ASSERT_TRUE(run.WaitUntilReady());
        int code = -1;
        ASSERT_TRUE(run.Run({stop}, code, false));
        EXPECT_EQ(code, 0);
        ASSERT_TRUE(WaitForExit(first));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
    }
    // With nothing running there is nothing to stop, and no window either.
    TProgramSandbox idle;
    int code = -1;
    ASSERT_TRUE(idle.Run({QStringLiteral("-s")}, code, false));
    EXPECT_EQ(code, 0);
}

TEST(StartupTest, InstallAndUninstallSwitchesEndAtOnceAndTouchNoData)
{
    // The switches are recognised in either prefix form, in either case, and also after a file
    // name.
    const QList<QStringList> rows = {
        {QStringLiteral("-i")},
        {QStringLiteral("/U")},
        {QStringLiteral("/tmp/song.mp3"), QStringLiteral("-I")},
    };
    for (const QStringList& arguments : rows) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        TProgramSandbox run;
        int code = -1;
        ASSERT_TRUE(run.Run(arguments, code, false));
        EXPECT_EQ(code, 0);
        // None of these starts creates a data folder.
        EXPECT_FALSE(run.AnyDataFolderExists());
    }
}

TEST(StartupTest, HelpAndVersionAnswerWithoutDisplayOrData)
{
    const struct
    {
        const char* Name;
        QStringList Arguments;
        const char* OutPattern;
    } rows[] = {
        {"help", {"--help"}, R"(^Usage: varnelo \[SWITCH\]\.\.\. \[FILE\]\n(.*\n)*  -h +start hidden)"},
        {"help among switches", {"-s", "--help", "-d"}, "^Usage: varnelo "},
        {"version", {"--version"}, R"(^varnelo \d+\.\d+\.\d+\n$)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TProgramSandbox run;
        const TestSupport::TProgramRun result = run.Capture(row.Arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
        const QString out = QString::fromUtf8(result.Out);
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(row.OutPattern)).match(out).hasMatch()) << out.toStdString();
        EXPECT_FALSE(run.AnyDataFolderExists());
    }
    // "-h" starts hidden: with "-a" and log-on start off, that start ends at once, silently.
    TProgramSandbox hidden;
    const TestSupport::TProgramRun result = hidden.Capture({QStringLiteral("-h"), QStringLiteral("-a")}, true);
    EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    EXPECT_EQ(result.Out, QByteArray());
}

TEST(StartupTest, AutorunStartsOnlyWhenTheSettingAllowsIt)
{
    {
        TProgramSandbox refused;
        int code = -1;
        // Without App.Autorun set, an autorun start ends on its own with code 0.
        ASSERT_TRUE(refused.Run({QStringLiteral("-a")}, code)) << "ends by itself";
        EXPECT_EQ(code, 0);
    }
    TProgramSandbox allowed("App.Autorun=1\n");
    QProcess& process = allowed.Start({QStringLiteral("/a")});
    ASSERT_TRUE(allowed.WaitUntilReady());
    // An answer to GetAppID shows that the running copy took the request.
    EXPECT_EQ(allowed.Ask(KvRequest::GetAppID), 777);
    EXPECT_EQ(allowed.Ask(KvRequest::CloseApp), 0);
    ASSERT_TRUE(WaitForExit(process));
}

TEST(StartupTest, TheDebugSwitchAndSettingsTurnTheLogOn)
{
    // Each start is refused right after the debug decision ("-a" without "App.Autorun").
    const struct
    {
        const char* Name;
        QStringList Arguments;
        QByteArray Settings;
        bool Logged;
    } rows[] = {
        {"nothing", {}, "", false},
        {"-d", {"-D"}, "", true},
        {"Debug.Enabled", {}, "Debug.Enabled=1\n", true},
        {"Debug.Enabled as text", {}, "Debug.Enabled=true\n", false},
        {"Debug.Disabled vetoes Debug.Enabled", {}, "Debug.Enabled=1\nDebug.Disabled=1\n", false},
        {"-d wins over Debug.Disabled", {"/d"}, "Debug.Disabled=1\n", true},
    };
    // The rows show the rules: "-D" and "/d" turn the log on in either form. Debug.Enabled turns
    // it on only with the value 1, not as text. Debug.Disabled overrides Debug.Enabled but not the
    // switch.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TProgramSandbox run;
        run.WriteSettings(row.Settings);
        int code = -1;
        // "-a" is added to every row so that each start ends right after the debug decision.
        ASSERT_TRUE(run.Run(QStringList(row.Arguments) << QStringLiteral("-a"), code));
        const QByteArray log = TestSupport::ReadFile(run.DebugLog());
        EXPECT_EQ(log.contains("Enter Debug Mode..."), row.Logged) << log.toStdString();
        // The store's own lines go to the same channel.
        EXPECT_EQ(log.contains("[KvSettings] Setting Not Found :App.Autorun"), row.Logged) << log.toStdString();
    }
}

TEST(StartupTest, RestartClosesTheRunningCopyAndTakesItsPlace)
{
    TProgramSandbox run;
    QProcess& first = run.Start({});
    ASSERT_TRUE(run.WaitUntilReady());
    // The restarting copy first waits for the running one to exit, then becomes ready itself.
    QProcess& second = run.Start({QStringLiteral("-r")});
    ASSERT_TRUE(WaitForExit(first));
    ASSERT_TRUE(run.WaitUntilReady());
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_EQ(run.Ask(KvRequest::CloseApp), 0);
    ASSERT_TRUE(WaitForExit(second));
}

TEST(StartupTest, AgainstTheSiteTheProgramShowsTheHotSongsPageAndStopsCleanly)
{
    TDemoSite& site = TestSupport::DemoSite();
    TProgramSandbox run(DemoServiceInfo(site.BaseUrl()).Text().toUtf8());
    // The demo site is shared between tests, so only requests after this count are attributed to
    // this start.
    const int before = site.RequestCount(QStringLiteral("/hot"));
    QProcess& first = run.Start({});
    ASSERT_TRUE(run.WaitUntilReady());
    // The first show opens the hot-songs page, and the browser fetches it.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return site.RequestCount(QStringLiteral("/hot")) > before; }, 60000));
    int code = -1;
    ASSERT_TRUE(run.Run({QStringLiteral("-s")}, code, false));
    ASSERT_TRUE(WaitForExit(first));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    const QByteArray settings = TestSupport::ReadFile(run.SettingFile());
    // The language chosen by the engine is still recorded after a normal stop.
    EXPECT_TRUE(settings.contains("Language=English\n")) << settings.toStdString();
}
} // namespace

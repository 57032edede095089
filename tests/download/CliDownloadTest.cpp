/*
 * Runs the varnelo-cli download command as a separate process against a demo web site that each
 * test starts and stops. The tests cover how many transfers run at once, how the list file is
 * saved, resumed or set aside when damaged, how duplicate tasks are refused, how failures are
 * reported and which partial files they leave, how a cut transfer resumes, and how signals end a
 * run. The results are checked through exit codes, stderr text, the files written and the site's
 * request counters. Most runs go through RunCli, which turns off the wait between retries.
 */
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "DemoSite.h"
#include "DemoVideo.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "common/MemIniFile.h"
#include "download/DownloadListFile.h"

namespace
{
using TestSupport::ReadFile;
using TestSupport::TProgramRun;

// The --set option goes ahead of the given arguments, so it applies to every command a test runs.
TProgramRun RunCli(const QStringList& args)
{
    // Retries follow each other at once: no test waits real seconds.
    return TestSupport::RunProgram(QStringLiteral("varnelo-cli"),
                                   QStringList{QStringLiteral("--set"), QStringLiteral("Net.RetryWait=0")} + args);
}

// SetUp asserts that the site started, so a test never runs against a site that is down. Dir is a
// fresh temporary folder for each test.
class CliDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Site.Start(0)); }
    void TearDown() override { Site.Stop(); }

    // The resolver settings of the demo site as --set options.
    QStringList SettingOptions() const
    {
        // Every name=value pair from DemoResolverSettings becomes its own "--set" and value pair.
        QStringList options;
        const TNameValueList settings = DemoResolverSettings(Site.BaseUrl(), 1);
        for (int i = 0; i < settings.Count(); ++i)
            options << QStringLiteral("--set") << settings[i];
        return options;
    }

    TDemoSite Site;
    QTemporaryDir Dir;
};

// Ten songs with at most three transfers at once: every file equals the served media.
TEST_F(CliDownloadTest, TenSongsThreeAtATime)
{
    QStringList args = SettingOptions();
    args << QStringLiteral("download") << QStringLiteral("--max-tasks") << QStringLiteral("3");
    struct TExpected
    {
        QString File;
        QString Media;
    };
    QList<TExpected> expected;
    const auto& songs = Site.Songs();
    // Songs are taken in turn with i % size. The first five tasks name a song through the
    // "youtube:" form and should match the site's flv media; the last five fetch the mp4 file
    // directly.
    for (int i = 0; i < 10; ++i) {
        const TDemoSong& song = songs[i % songs.size()];
        const QString file = Dir.filePath(QStringLiteral("song%1.mtd").arg(i));
        if (i < 5) {
            args << QStringLiteral("youtube:") + song.Id + u'=' + file;
            expected.append({file, Site.MediaFile(song.Id, QStringLiteral("flv"))});
        } else {
            args << Site.BaseUrl() + QStringLiteral("/media/") + song.Id + QStringLiteral(".mp4=") + file;
            expected.append({file, Site.MediaFile(song.Id, QStringLiteral("mp4"))});
        }
    }
    // Counters are cleared so that MaxInFlight covers only this run.
    Site.ResetCounters();
    const TProgramRun run = RunCli(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains("10 of 10 tasks finished")) << run.Out.toStdString();
    for (const TExpected& e : expected) {
        const QByteArray media = ReadFile(e.Media);
        ASSERT_FALSE(media.isEmpty());
        EXPECT_EQ(ReadFile(e.File), media) << e.File.toStdString();
    }
    // At least one transfer must have been seen, and never more than the three that --max-tasks
    // allows.
    EXPECT_GE(Site.MaxInFlight(), 1);
    EXPECT_LE(Site.MaxInFlight(), 3);
}

// A failed task makes the exit code non-zero; the saved list keeps it for a later run,
// which resumes it and finishes.
TEST_F(CliDownloadTest, ListFileIsSavedAndResumed)
{
    const QString list = Dir.filePath(QStringLiteral("downloadlist.sav"));
    const QString good = Dir.filePath(QStringLiteral("good.bin"));
    const QString bad = Dir.filePath(QStringLiteral("bad.bin"));
    // Only the 2000-byte address fails, so one task finishes and one fails in the same run.
    Site.SetFault(QStringLiteral("/bytes/2000"), {EDemoFault::ServerError, 0});
    TProgramRun run = RunCli({QStringLiteral("download"), QStringLiteral("--list"), list,
                              Site.BaseUrl() + QStringLiteral("/bytes/1000=") + good,
                              Site.BaseUrl() + QStringLiteral("/bytes/2000=") + bad});
    // One failed task is enough for exit code 1, while the good file is still complete.
    EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("failed")) << run.Err.toStdString();
    EXPECT_EQ(ReadFile(good), DemoBytes(0, 1000));

    Site.ClearFaults();
    Site.ResetCounters();
    // Only --list is given, so the tasks come from the saved file alone.
    run = RunCli({QStringLiteral("download"), QStringLiteral("--list"), list});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(ReadFile(bad), DemoBytes(0, 2000));
    // The counters were cleared before this run, so zero requests shows the finished task was
    // skipped.
    EXPECT_EQ(Site.RequestCount(QStringLiteral("/bytes/1000")), 0) << "a finished task is not fetched again";
}

// A damaged list stops the run before anything is fetched; the file is kept aside whole and
// no empty list takes its place.
TEST_F(CliDownloadTest, DamagedListIsKeptAndNothingRuns)
{
    const QString list = Dir.filePath(QStringLiteral("downloadlist.sav"));
    // The ItemCount is far too large to be a real count, which the reader treats as damage.
    const QByteArray damaged = "[Global]\nItemCount=99999999999\n[0]\nURL=http://h/a\nFileName=/t/a\n";
    ASSERT_TRUE(TestSupport::WriteFile(list, damaged));
    Site.ResetCounters();
    const TProgramRun run =
        RunCli({QStringLiteral("download"), QStringLiteral("--list"), list,
                Site.BaseUrl() + QStringLiteral("/bytes/1000=") + Dir.filePath(QStringLiteral("a.bin"))});
    EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("damaged")) << run.Err.toStdString();
    // stderr must name the file the damaged list was renamed to.
    EXPECT_TRUE(run.Err.contains("downloadlist.sav.damaged-")) << run.Err.toStdString();
    EXPECT_EQ(Site.RequestCount(QStringLiteral("/bytes/1000")), 0);
    // Exactly one file may remain, the renamed list. This shows a.bin was not downloaded and no
    // new list file was written in its place.
    const QStringList files = QDir(Dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.first().startsWith(QStringLiteral("downloadlist.sav.damaged-")));
    EXPECT_EQ(ReadFile(Dir.filePath(files.first())), damaged);
}

// A task refused as a duplicate fails the run; the other tasks still download.
TEST_F(CliDownloadTest, RefusedTaskFailsTheRunButNotTheOthers)
{
    const QString a = Site.BaseUrl() + QStringLiteral("/bytes/1000");
    const QString b = Site.BaseUrl() + QStringLiteral("/bytes/2000");
    const struct
    {
        const char* Name;
        QStringList Tasks; // FILE parts are file names in the test folder
        int ExitCode;
        QStringList Files; // what is downloaded
    } rows[] = {
        {"same file twice", {a + "=x.bin", b + "=x.bin"}, 1, {"x.bin"}},
        {"same file through ..", {a + "=x.bin", b + "=sub/../x.bin"}, 1, {"x.bin"}},
        {"same address twice", {a + "=x.bin", a + "=y.bin"}, 1, {"x.bin"}},
        {"names differing in case", {a + "=x.bin", b + "=X.bin"}, 0, {"X.bin", "x.bin"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QTemporaryDir dir;
        QStringList args{QStringLiteral("download")};
        for (const QString& task : row.Tasks) {
            // The split is at the last '=' so only the file part is moved into the row's folder.
            // For example, "…/bytes/1000=x.bin" keeps "…/bytes/1000=" and appends the folder path
            // of x.bin.
            const qsizetype split = task.lastIndexOf(u'=');
            args << task.left(split + 1) + dir.filePath(task.mid(split + 1));
        }
        const TProgramRun run = RunCli(args);
        EXPECT_EQ(run.ExitCode, row.ExitCode) << run.Err.toStdString();
        // "refused" must appear exactly when the row expects a failing exit code.
        EXPECT_EQ(run.Err.contains("refused"), row.ExitCode != 0) << run.Err.toStdString();
        // Names sort case-sensitively, so "X.bin" comes before "x.bin". The case row passes only
        // where the file system keeps the two names apart.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), row.Files);
    }
}

// A failed task says why, and the run fails; nothing is left under the task's name, only
// its partial file with what the next run needs to go on from it.
TEST_F(CliDownloadTest, FailuresNameTheirReason)
{
    const struct
    {
        const char* Path;
        const char* Reason;
    } rows[] = {
        {"/bytes/1000?fault=404", "HTTP status 404"},
        {"/bytes/1000?fault=short", "the answer ended after"},
        {"/bytes/1000?fault=nolength", "no Content-Length"},
    };
    for (const auto& row : rows) {
        QTemporaryDir dir;
        const TProgramRun run = RunCli(
            {QStringLiteral("download"), Site.BaseUrl() + QLatin1String(row.Path) + u'=' + dir.filePath("f.bin")});
        EXPECT_EQ(run.ExitCode, 1) << row.Path;
        // The trailing blank after "failed" keeps a plain "failed" elsewhere in the text from
        // matching.
        EXPECT_TRUE(run.Err.contains(QByteArray("failed") + " ") && run.Err.contains(row.Reason))
            << row.Path << ": " << run.Err.toStdString();
        // Hidden entries are listed so the dot-prefixed partial file is seen. The final name must
        // be absent, and any entry left over must start with ".f.bin.part".
        const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_FALSE(left.contains(QStringLiteral("f.bin"))) << row.Path;
        for (const QString& name : left)
            EXPECT_TRUE(name.startsWith(QStringLiteral(".f.bin.part"))) << row.Path << ": " << name.toStdString();
    }
}

// A run cut off at 60 per cent keeps what it had; the next run asks only for the rest and
// leaves the same bytes. Within one run a passing failure is tried again, and said so.
TEST_F(CliDownloadTest, NextRunGoesOnAndRetriesAreShown)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cut.bin"));
    const QString task = Site.BaseUrl() + QStringLiteral("/bytes/500000=") + file;
    // The reset comes after 300000 of 500000 bytes, which is 60 per cent. With Net.RetryTries=1
    // the first run does not retry and fails.
    Site.SetFault(QStringLiteral("/bytes/500000"), {EDemoFault::ResetAt, 300000, 1});
    TProgramRun run =
        RunCli({QStringLiteral("--set"), QStringLiteral("Net.RetryTries=1"), QStringLiteral("download"), task});
    ASSERT_EQ(run.ExitCode, 1) << run.Err.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    run = RunCli({QStringLiteral("download"), task});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(ReadFile(file) == DemoBytes(0, 500000));
    // The site is new for each test, so two requests in total means one cut request and one
    // resuming request, with no further fetch.
    EXPECT_EQ(Site.RequestCount(QStringLiteral("/bytes/500000")), 2);

    Site.SetFault(QStringLiteral("/bytes/600000"), {EDemoFault::Unavailable, 0, 1});
    run =
        RunCli({QStringLiteral("download"), Site.BaseUrl() + QStringLiteral("/bytes/600000=") + dir.filePath("b.bin")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The expected line reflects RunCli's zero retry wait and a count of three tries for this run.
    EXPECT_TRUE(run.Err.contains("[0] retrying in 0 s (try 2 of 3): HTTP status 503")) << run.Err.toStdString();
}

// SIGINT or SIGTERM stops the transfers, and the list is still saved: the task that had
// finished is recorded as finished, the interrupted one as waiting.
TEST_F(CliDownloadTest, SignalStillSavesTheList)
{
    // The expected codes follow the shell rule of 128 plus the signal number: 128 + 2 = 130 for
    // SIGINT and 128 + 15 = 143 for SIGTERM.
    const struct
    {
        const char* Name;
        int Signal;
        int ExitCode;
    } rows[] = {{"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("downloadlist.sav"));
        const QString quick = dir.filePath(QStringLiteral("quick.bin"));
        // QProcess is used directly because the test needs the process id while the program is
        // still running.
        QProcess cli;
        cli.start(
            TestSupport::ProgramDir() + QStringLiteral("/varnelo-cli"),
            {QStringLiteral("download"), QStringLiteral("--list"), list,
             Site.BaseUrl() + QStringLiteral("/bytes/5000000?fault=drip:5=") + dir.filePath(QStringLiteral("slow.bin")),
             Site.BaseUrl() + QStringLiteral("/bytes/1000=") + quick});
        QByteArray err;
        // stderr is collected until the quick task reports finishing. The wait also ends if the
        // program exits first, which the next assertion then catches.
        ASSERT_TRUE(TestSupport::WaitUntil([&] {
            err += cli.readAllStandardError();
            return err.contains("[1] finished") || cli.state() == QProcess::NotRunning;
        }));
        ASSERT_EQ(cli.state(), QProcess::Running) << err.toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(cli.processId()), row.Signal), 0);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return cli.state() == QProcess::NotRunning; }));
        err += cli.readAllStandardError();
        // A normal exit shows the program handled the signal and ended by itself instead of being
        // killed by it.
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), row.ExitCode) << err.toStdString();

        const QList<TDownloadListRecord> records = ReadDownloadListContent(ReadFile(list)).Records;
        ASSERT_EQ(records.size(), 2) << err.toStdString();
        // The interrupted slow task is saved as waiting and the quick task as finished, in the
        // order they were given.
        EXPECT_EQ(records[0].State, KReady);
        EXPECT_EQ(records[1].State, KFinished);
        EXPECT_EQ(ReadFile(quick), DemoBytes(0, 1000));
    }
}

TEST_F(CliDownloadTest, BadArgumentsAreRefused)
{
    const QStringList rows[] = {
        {QStringLiteral("download")},
        {QStringLiteral("download"), QStringLiteral("no-file-given")},
        {QStringLiteral("download"), QStringLiteral("--max-tasks"), QStringLiteral("0"), QStringLiteral("http://x=y")},
    };
    // The three rows are no task at all, a task without "=FILE", and a zero --max-tasks; each must
    // give exit code 2.
    for (const QStringList& args : rows)
        EXPECT_EQ(RunCli(args).ExitCode, 2) << args.join(u' ').toStdString();
}
} // namespace

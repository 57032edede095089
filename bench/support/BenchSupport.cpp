/*
 * Gives the benchmarks their measuring tools: CPU time of this process, child programs spawned
 * with posix_spawnp and reaped with wait4 so that each child's own CPU time is added up, the demo
 * site run through QProcess, and sample song records. A program from StartProgram or StartCurl has
 * to be reaped by WaitProgram or WaitCurl, because only wait4 collects the child together with its
 * usage. Keep folds the rounds of one measure into the best one.
 */
#include "BenchSupport.h"

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

extern char** environ;

namespace BenchSupport
{
namespace
{
double Seconds(const timeval& t)
{
    // tv_usec holds microseconds, so {3, 250000} gives 3.25 seconds.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}
} // namespace

double SelfCpu()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
}

void Keep(TMeasure& best, const TMeasure& m, bool first)
{
    // Once any round fails, best.Ok stays false. A later good round replaces best only when it is
    // the first round or best is still Ok, so a failed first round followed by good rounds still
    // reports failure.
    if (!m.Ok)
        best.Ok = false;
    else if (first || (best.Ok && m.Wall < best.Wall))
        best = m;
}

pid_t StartProgram(const QStringList& args, const QString& outputFile)
{
    // The encoded strings must outlive argv, which points into their buffers until posix_spawnp
    // returns.
    std::vector<QByteArray> bytes;
    for (const QString& arg : args)
        bytes.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : bytes)
        argv.push_back(arg.data());
    // The exec argument vector must end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray output = outputFile.toLocal8Bit();
    if (!outputFile.isEmpty()) {
        // The file is opened as stdout and truncated. Stderr is then made a copy of that
        // descriptor, so both streams end up in the same file.
        posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error code rather than setting errno. Any failure reads as pid 0.
    return error == 0 ? pid : 0;
}

bool WaitProgram(pid_t pid, double& cpu)
{
    int status = 0;
    rusage ru{};
    // This blocks until that child ends, and its usage comes back with it.
    if (wait4(pid, &status, 0, &ru) != pid)
        return false;
    cpu += Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
    // A child killed by a signal or exiting non-zero gives false, but its CPU time has already
    // been added.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

pid_t StartCurl(const QString& url, const QString& file)
{
    return StartProgram({QStringLiteral("curl"), QStringLiteral("-s"), QStringLiteral("-o"), file, url});
}

bool WaitCurl(pid_t pid, double& cpu)
{
    return WaitProgram(pid, cpu);
}

QString DefaultSiteProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnelo-demo-site"));
}

bool TBenchSite::Start()
{
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0")};
    if (!FFullLength)
        args << QStringLiteral("--short");
    if (!FCacheDir.isEmpty())
        args << QStringLiteral("--cache") << FCacheDir;
    if (Pace > 0)
        args << QStringLiteral("--pace") << QString::number(Pace);
    FProcess.start(FProgram, args);
    // The port comes first on stdout, once the media are ready; full-length media made for
    // the first time take a while.
    if (!FProcess.waitForStarted() || !FProcess.waitForReadyRead(FFullLength ? 1800000 : 300000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(FProgram));
        return false;
    }
    // The first line on stdout is the port, and trimmed drops its newline.
    FBaseUrl = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(FProcess.readLine()).trimmed();
    return true;
}

void TBenchSite::Stop()
{
    // Calling Stop before Start, or twice, does nothing.
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.kill();
    FProcess.waitForFinished();
}
TUrlInfo SongRecord(const QString& folder, int i)
{
    TUrlInfo r;
    r.Action = UA_DOWNLOAD;
    r.Id = QStringLiteral("video%1").arg(i);
    r.SC_Key = QStringLiteral("some keyword");
    r.Title = QStringLiteral("Song number %1, \"live\"").arg(i);
    r.Long = 215;
    r.SavePath = QStringLiteral("/home/user/Music/Song number %1.mp3").arg(i);
    r.Page = 1;
    r.ConvertType = QStringLiteral(".mp3");
    r.Popularity = QStringLiteral("1,234,567");
    r.PId = 3;
    r.TempPath = QStringLiteral("%1/Downloading/Song number %2.mp3.mtd").arg(folder).arg(i);
    r.Artist = QStringLiteral("Some Artist");
    r.Album = QStringLiteral("Some Album");
    r.Bitrate = 192;
    return r;
}

TDownloadListRecord SongListRecord(const QString& folder, int i)
{
    TDownloadListRecord r;
    r.Record = SongRecord(folder, i);
    r.URL = QStringLiteral("http://127.0.0.1:1/watch?v=") + r.Record.Id;
    r.FileName = r.Record.TempPath;
    r.State = KFinished;
    r.RedirectOptions = {true, KYouTube, QString()};
    return r;
}

} // namespace BenchSupport

// Memory over a long session: varnelo-cli get of 50, 200 and 500 short demo songs, five at a
// time, and the desktop program's core (scheduler, task conversion, list model) driving 500
// tasks through the task list without a window, each beside the peak of a single conversion
// by the same chain. Prints the peak and the final resident memory after each count.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchSupport.h"
#include "DemoSite.h"
#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "app/uDownloadListModel.h"
#include "app/uPrepareDownloadRules.h"
#include "framework/KvSettings.h"
#include "video/YoutubeFLVGet.h"

using namespace BenchSupport;

namespace
{
constexpr int KMaxTasks = 5;
const int KCounts[] = {50, 200, 500};
constexpr double KMiB = 1024.0 * 1024.0;

// Song i of the catalogue, again from its start under a second address (the site ignores
// the addition) when more are asked for than it holds.
QString SongId(int i)
{
    static const std::vector<TDemoSong> catalogue = DemoCatalogue();
    return catalogue[static_cast<size_t>(i) % catalogue.size()].Id + QStringLiteral("&again%1").arg(i);
}

// Resident bytes of a process now (pid 0: this one); 0 when it is gone.
double ResidentBytes(pid_t pid)
{
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return 0;
}

double PeakResidentBytes()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) * 1024.0;
}

struct TMemory
{
    bool Ok = false;
    double Peak = 0;  // bytes
    double Final = 0; // bytes, after the last song
};

void Row(const QString& what, const TMemory& m)
{
    if (!m.Ok)
        std::printf("  %-34s %10s\n", qPrintable(what), "FAILED");
    else
        std::printf("  %-34s %10.1f %10.1f\n", qPrintable(what), m.Peak / KMiB, m.Final / KMiB);
    std::fflush(stdout);
}

// varnelo-cli get of count songs; the final figure is the last sample, taken every 10 ms,
// before the program ended.
TMemory CliGet(const QString& cli, int count, const QString& folder)
{
    QStringList args = {cli,
                        QStringLiteral("get"),
                        QStringLiteral("--max-tasks"),
                        QString::number(KMaxTasks),
                        QStringLiteral("--dir"),
                        folder};
    for (int i = 0; i < count; ++i)
        args << SongId(i) + QStringLiteral("=Song %1").arg(i);
    TMemory m;
    const pid_t pid = StartProgram(args, folder + QStringLiteral(".log"));
    if (pid == 0)
        return m;
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) {
        if (const double now = ResidentBytes(pid); now > 0)
            m.Final = now;
        usleep(10000);
    }
    int status = 0;
    rusage ru{};
    m.Ok = wait4(pid, &status, 0, &ru) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    m.Peak = static_cast<double>(ru.ru_maxrss) * 1024.0;
    QDir(folder).removeRecursively();
    return m;
}

// The desktop program's chain without its window, in this process: the task session and the
// list model, as the main window has them; the finished tasks stay in the list. Prints a row after each count of songs
// written.
int RunCore(int total, const std::vector<int>& checkpoints)
{
    const auto setting = [](const QString& name) { return SettingsStore().GetSettingString(name); };
    const QString downloadURL = setting(QStringLiteral("DownloadURL"));
    const QTemporaryDir out(QDir::current().filePath(QStringLiteral("core-XXXXXX")));
    if (downloadURL.isEmpty() || !out.isValid())
        return 1;
    TTaskSession session;
    session.SetMaxTasks(KMaxTasks);
    session.SetResolverSetup([&](TYoutubeFLVGet* resolver) { resolver->ApplyServiceInfo(setting); });
    TDownloadListModel model(session, [](const QString& name) { return name; });
    int settled = 0;
    int failed = 0;
    const auto settle = [&](bool ok) {
        ++settled;
        failed += ok ? 0 : 1;
        if (std::find(checkpoints.begin(), checkpoints.end(), settled) != checkpoints.end() && settled < total)
            Row(QStringLiteral("desktop core, after %1 of %2").arg(settled).arg(total),
                {failed == 0, PeakResidentBytes(), ResidentBytes(0)});
    };
    QObject::connect(&session, &TTaskSession::taskFinished, [&] { settle(true); });
    QObject::connect(&session, &TTaskSession::taskFailed, [&] { settle(false); });
    const QString tempDir = GetDownloadTempDir(SettingsStore());
    for (int i = 0; i < total; ++i) {
        TUrlInfo info;
        info.Action = UA_DOWNLOAD;
        info.Id = SongId(i);
        info.Title = QStringLiteral("Song %1").arg(i);
        info.Bitrate = 128;
        info.ConvertType = QStringLiteral(".mp3");
        info.SavePath = SaveToFullPath(out.path() + u'/', info.Title, info.ConvertType);
        FixTaskPaths(info, session.List(), tempDir);
        session.AddSong(downloadURL, info);
    }
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, [&] {
        if (settled == total && session.ConversionsRunning() == 0)
            QCoreApplication::quit();
    });
    idle.start(100);
    QCoreApplication::exec();
    Row(total == 1 ? QStringLiteral("desktop core, one conversion") : QStringLiteral("desktop core, %1").arg(total),
        {failed == 0, PeakResidentBytes(), ResidentBytes(0)});
    ClearTemporaryDir(SettingsStore(), {});
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The desktop core's run, in a process of its own: --core COUNT.
    if (args.size() == 2 && args[0] == u"--core") {
        const int total = std::max(1, args[1].toInt());
        return RunCore(total, {KCounts[0], KCounts[1]});
    }
    QString site = DefaultSiteProgram();
    QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnelo-cli"));
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--site" && !args.isEmpty())
            site = args.takeFirst();
        else if (a == u"--cli" && !args.isEmpty())
            cli = args.takeFirst();
        else {
            std::fputs("usage: bench_soak [--site PATH] [--cli PATH]\n", stderr);
            return 2;
        }
    }
    TBenchSite server(site);
    if (!server.Start())
        return 1;
    QTemporaryDir dir(QDir(QDir::currentPath()).filePath(QStringLiteral("bench_soak-XXXXXX")));
    ScratchDataFolders(dir.filePath(QStringLiteral("data")));
    QDir::setCurrent(dir.path());
    double cpu = 0;
    const pid_t update = StartProgram({cli, QStringLiteral("--set"),
                                       QStringLiteral("URL.Update=") + server.BaseUrl() + QStringLiteral("/update"),
                                       QStringLiteral("update")},
                                      dir.filePath(QStringLiteral("update.log")));
    if (update == 0 || !WaitProgram(update, cpu)) {
        std::fputs("varnelo-cli update against the demo site failed\n", stderr);
        return 1;
    }

    std::printf("memory over many short demo songs (a few seconds each), %d downloads at once, covers on\n", KMaxTasks);
    std::printf("  peer: the same chain with a single song (its peak is one conversion's)\n");
    std::printf("  %-34s %10s %10s\n", "run", "peak MiB", "final MiB");
    bool ok = true;
    const TMemory single = CliGet(cli, 1, dir.filePath(QStringLiteral("single")));
    Row(QStringLiteral("varnelo-cli get, one song"), single);
    std::vector<TMemory> runs;
    for (const int count : KCounts) {
        runs.push_back(CliGet(cli, count, dir.filePath(QStringLiteral("get%1").arg(count))));
        Row(QStringLiteral("varnelo-cli get, %1 songs").arg(count), runs.back());
        ok = ok && runs.back().Ok;
    }
    // The core's runs: one song, then every count in one session.
    const QString self = QCoreApplication::applicationFilePath();
    for (const int count : {1, KCounts[2]}) {
        const pid_t core = StartProgram({self, QStringLiteral("--core"), QString::number(count)});
        ok = core != 0 && WaitProgram(core, cpu) && ok;
    }
    ok = ok && single.Ok;
    if (ok)
        std::printf("  varnelo-cli get: peak after %d songs %+.1f MiB beside %d songs; %.1f times one song's peak\n",
                    KCounts[2], (runs.back().Peak - runs.front().Peak) / KMiB, KCounts[0],
                    runs.back().Peak / single.Peak);
    return ok ? 0 : 1;
}

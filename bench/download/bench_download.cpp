// Throughput of the download manager beside the curl program (five concurrent 50 MB
// streams, then one 250 MB stream, then that stream cut at half and resumed beside curl -C -),
// same files, same server, same run; then the load time
// and resident memory of a saved list of 1000 tasks. The demo site runs as its own process
// so that only the client's work lands on each side's CPU figure.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "download/MultiDownloader.h"
#include "net/RetryPolicy.h"

using namespace BenchSupport;

namespace
{
// One download as both clients make it: a URL on the demo site and the local file it is written
// to.
struct TStream
{
    QString Url;
    QString File;
};

// True only when every file holds exactly size bytes. Each file is removed whatever the result, so
// the next client or round starts with no partial file in place.
bool AllWhole(const std::vector<TStream>& streams, qint64 size)
{
    bool ok = true;
    for (const TStream& s : streams) {
        ok = ok && QFile(s.File).size() == size;
        QFile::remove(s.File);
    }
    return ok;
}

// Runs all streams at once in one TMultiDownloader, timing wall clock and this process's CPU from
// Resume until the list is done. Setting the task limit to the stream count lets every stream run
// at the same time rather than wait in a queue.
TMeasure Ours(const std::vector<TStream>& streams, qint64 size)
{
    TMultiDownloader md;
    md.SetMaxTasks(static_cast<int>(streams.size()));
    for (const TStream& s : streams)
        md.Append(s.Url, s.File, false, KDirect, QString());
    TDownloadList* list = md.DownloadList();
    const double cpu = SelfCpu();
    QElapsedTimer timer;
    timer.start();
    md.Resume();
    // Events are pumped while a task downloads or the list still reports an idle index. The loop
    // therefore stays alive while a task is still waiting to start, not only while one is running.
    while (md.IsDownloading() || list->GetIdleIndex() >= 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    TMeasure m;
    m.Wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    m.Cpu = SelfCpu() - cpu;
    m.Ok = md.GetUnfinishedTasksCount() == 0;
    // AllWhole comes first in the expression, so the files are checked and removed even when tasks
    // were left unfinished.
    m.Ok = AllWhole(streams, size) && m.Ok;
    return m;
}

// One curl process per stream is started before any is waited for, so the downloads overlap. CPU
// is what WaitCurl adds into m.Cpu for each child.
TMeasure Curl(const std::vector<TStream>& streams, qint64 size)
{
    std::vector<pid_t> pids;
    TMeasure m;
    QElapsedTimer timer;
    timer.start();
    for (const TStream& s : streams) {
        const pid_t pid = StartCurl(s.Url, s.File);
        if (pid == 0)
            return m;
        pids.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : pids)
        ok = WaitCurl(pid, m.Cpu) && ok;
    m.Wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    m.Ok = AllWhole(streams, size) && ok;
    return m;
}

void Row(const char* name, const TMeasure& m, double megabytes)
{
    if (!m.Ok)
        std::printf("  %-22s %10s\n", name, "FAILED");
    else
        std::printf("  %-22s %10.1f %10.3f %10.3f\n", name, megabytes / m.Wall, m.Cpu, m.Wall);
}

// Each stream asks the site's /bytes endpoint for size bytes, with its own stream number in the
// query and its own file. Every round runs curl first, then ours.
bool Shape(const char* title, const QString& base, const QString& folder, int count, qint64 size, int rounds)
{
    std::vector<TStream> streams;
    for (int i = 0; i < count; ++i)
        streams.push_back({base + QStringLiteral("/bytes/%1?stream=%2").arg(size).arg(i),
                           folder + QStringLiteral("/stream%1.bin").arg(i)});
    TMeasure ours;
    TMeasure curl;
    for (int i = 0; i < rounds; ++i) {
        Keep(curl, Curl(streams, size), i == 0);
        Keep(ours, Ours(streams, size), i == 0);
    }
    // Decimal megabytes: five 50 MiB streams are 5 × 52428800 = 262144000 bytes, or 262.1 MB. A
    // 2.0 s wall time then prints 131.1 MB/s.
    const double megabytes = static_cast<double>(size) * count / 1e6;
    std::printf("%s (best of %d rounds)\n", title, rounds);
    std::printf("  %-22s %10s %10s %10s\n", "client", "MB/s", "CPU s", "wall s");
    Row("TMultiDownloader", ours, megabytes);
    Row("curl processes", curl, megabytes);
    if (!ours.Ok || !curl.Ok)
        return false;
    // The throughput ratio is curl's wall time over ours, so a value above 1 means ours was
    // faster. The CPU ratio is ours over curl's, so a value below 1 means ours used less.
    std::printf("  throughput ratio to curl: %.2f; CPU ratio: %.2f\n", curl.Wall / ours.Wall, ours.Cpu / curl.Cpu);
    return true;
}

// Runs one download task to its end; true when it finished.
bool RunTask(const QString& url, const QString& file)
{
    // A fresh downloader per call shares nothing in memory with the run before it. Only the file
    // on disk carries over to the resumed run.
    TMultiDownloader md;
    md.Append(url, file, false, KDirect, QString());
    TDownloadList* list = md.DownloadList();
    md.Resume();
    while (md.IsDownloading() || list->GetIdleIndex() >= 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return md.GetUnfinishedTasksCount() == 0;
}

// The cut run fails at half (one try), the next run asks for the rest; both are timed.
TMeasure OursCutAndResumed(const QString& url, const QString& file, qint64 size)
{
    // With policy {1, 0} the cut run gets a single try, so the reset ends it as failed instead of
    // being retried within the same run. The default policy is put back before returning on every
    // path.
    SetDefaultRetryPolicy({1, 0});
    const double cpu = SelfCpu();
    QElapsedTimer timer;
    timer.start();
    // For 250 MiB the reset comes at 262144000 / 2 = 131072000 bytes. The run is expected to fail
    // there, hence the negation.
    const bool cut = !RunTask(url + QStringLiteral("?fault=resetat:%1").arg(size / 2), file);
    const bool resumed = RunTask(url, file);
    TMeasure m;
    m.Wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    m.Cpu = SelfCpu() - cpu;
    m.Ok = cut && resumed && AllWhole({{url, file}}, size);
    SetDefaultRetryPolicy({});
    return m;
}

// The same test with curl. The first process, against the faulting URL, must exit with failure.
// Then curl -C - continues the output file from its present length.
TMeasure CurlCutAndResumed(const QString& url, const QString& file, qint64 size)
{
    TMeasure m;
    QElapsedTimer timer;
    timer.start();
    const pid_t cut = StartCurl(url + QStringLiteral("?fault=resetat:%1").arg(size / 2), file);
    // If curl cannot be started, cutFailed stays false and the whole measure fails.
    const bool cutFailed = cut != 0 && !WaitCurl(cut, m.Cpu);
    const pid_t rest = StartProgram({QStringLiteral("curl"), QStringLiteral("-s"), QStringLiteral("-C"),
                                     QStringLiteral("-"), QStringLiteral("-o"), file, url});
    const bool resumed = rest != 0 && WaitCurl(rest, m.Cpu);
    m.Wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    m.Ok = cutFailed && resumed && AllWhole({{url, file}}, size);
    return m;
}

// Whole runs and cut runs use different files. AllWhole removes cut.bin after each cut run, so
// every cut run starts from no file.
bool CutAndResumed(const QString& base, const QString& folder, qint64 size, int rounds)
{
    const QString url = base + QStringLiteral("/bytes/%1").arg(size);
    const std::vector<TStream> whole{{url, folder + QStringLiteral("/whole.bin")}};
    const QString file = folder + QStringLiteral("/cut.bin");
    TMeasure ours, oursCut, curl, curlCut;
    for (int i = 0; i < rounds; ++i) {
        Keep(curl, Curl(whole, size), i == 0);
        Keep(curlCut, CurlCutAndResumed(url, file, size), i == 0);
        Keep(ours, Ours(whole, size), i == 0);
        Keep(oursCut, OursCutAndResumed(url, file, size), i == 0);
    }
    const double megabytes = static_cast<double>(size) / 1e6;
    // Shifting by 20 turns bytes into MiB: 262144000 >> 20 = 250.
    std::printf("one %lld MiB stream cut at half and resumed (best of %d rounds)\n", static_cast<long long>(size >> 20),
                rounds);
    std::printf("  %-22s %10s %10s %10s\n", "client", "MB/s", "CPU s", "wall s");
    Row("ours, whole", ours, megabytes);
    Row("ours, cut + resumed", oursCut, megabytes);
    Row("curl, whole", curl, megabytes);
    Row("curl, cut + -C -", curlCut, megabytes);
    if (!ours.Ok || !oursCut.Ok || !curl.Ok || !curlCut.Ok)
        return false;
    // A resumed / whole ratio near 1 means the cut cost little beyond a plain download.
    std::printf("  resumed / whole: ours %.2f, curl %.2f; resumed ours / curl -C -: %.2f\n", oursCut.Wall / ours.Wall,
                curlCut.Wall / curl.Wall, oursCut.Wall / curlCut.Wall);
    return true;
}

// Reads the number on the VmRSS line of /proc/self/status, which is in kB. mid(6) drops the label
// and the first token is the value. Returns 0 when the file cannot be read or the line is missing.
long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// A list as the program keeps it: 1000 song tasks with their comment lines.
bool LargeList(const QString& folder)
{
    const QString path = folder + QStringLiteral("/downloadlist.sav");
    {
        TMultiDownloader md;
        // The ids are padded to five digits, so 42 becomes video00042.
        for (int i = 0; i < 1000; ++i)
            md.Append(QStringLiteral("http://127.0.0.1:1/watch?v=video%1").arg(i, 5, 10, QChar(u'0')),
                      folder + QStringLiteral("/Downloading/Song number %1.mp3.mtd").arg(i), true, KYouTube, QString());
        TDownloadList* list = md.DownloadList();
        for (int i = 0; i < 1000; ++i)
            list->Items(i)->Record = BenchSupport::SongRecord(folder, i);
        if (!list->SaveToFile(path))
            return false;
    }
    const long before = ResidentKiB();
    QElapsedTimer timer;
    timer.start();
    auto md = std::make_unique<TMultiDownloader>();
    md->DownloadList()->LoadFromFile(path);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const long after = ResidentKiB();
    std::printf("saved list of 1000 tasks (%lld bytes): loaded %d tasks in %.1f ms, resident memory +%.1f MiB\n",
                static_cast<long long>(QFile(path).size()), md->DownloadList()->ItemCount(), ms,
                static_cast<double>(after - before) / 1024.0);
    // The check passes only when all 1000 tasks come back from the file.
    return md->DownloadList()->ItemCount() == 1000;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rounds = 2;
    QString site = DefaultSiteProgram();
    // Options come in pairs. An unknown option, or one with no value after it, prints the usage
    // and exits with 2.
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--rounds" && !args.isEmpty())
            rounds = std::max(1, args.takeFirst().toInt());
        else if (a == u"--site" && !args.isEmpty())
            site = args.takeFirst();
        else {
            std::fputs("usage: bench_download [--rounds N] [--site PATH-TO-varnelo-demo-site]\n", stderr);
            return 2;
        }
    }

    TBenchSite server(site);
    if (!server.Start())
        return 1;
    const QString base = server.BaseUrl();
    // The scratch folder sits below the working directory rather than the system temp folder, and
    // QTemporaryDir removes it at exit.
    QTemporaryDir dir(QDir(QDir::currentPath()).filePath(QStringLiteral("bench_download-XXXXXX")));

    const qint64 mib = 1024 * 1024;
    bool ok = Shape("five concurrent 50 MiB streams", base, dir.path(), 5, 50 * mib, rounds);
    // Each shape's result is combined after its call, so every shape runs even after an earlier
    // one failed.
    ok = Shape("one 250 MiB stream", base, dir.path(), 1, 250 * mib, rounds) && ok;
    ok = CutAndResumed(base, dir.path(), 250 * mib, rounds) && ok;
    // The server is stopped before the list test, which makes no network requests.
    server.Stop();
    ok = LargeList(dir.path()) && ok;
    return ok ? 0 : 1;
}

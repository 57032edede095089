// Throughput of a TSingleDownloader file request beside the curl program, same file,
// same server, same run. The demo site runs as its own process so that only the client's
// work lands on each side's CPU figure.
#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "net/SingleDownloader.h"

using namespace BenchSupport;

namespace
{
// Times a single GetFile call on this process's CPU. OnDoneFile is the only place m.Ok turns true,
// so the measure fails unless that callback ran, the file has size bytes and, with progress on,
// the handler's last count equals size.
TMeasure FetchOurs(const QString& url, const QString& file, qint64 size, bool withProgress)
{
    TSingleDownloader sd;
    sd.URL = url;
    sd.FileName = file;
    sd.WaitThread = true;
    sd.BinaryData = true;
    qint64 seen = 0;
    // The handler keeps only the latest received count. Checking it against size at the end shows
    // the handler was told of the final bytes.
    if (withProgress)
        sd.OnProgress = [&](TSingleDownloaderThread*, int, int received) { seen = received; };
    TMeasure m;
    sd.OnDoneFile = [&](TSingleDownloader*, const QString&, int) { m.Ok = true; };
    const double cpu = SelfCpu();
    QElapsedTimer timer;
    timer.start();
    sd.GetFile();
    m.Wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    m.Cpu = SelfCpu() - cpu;
    m.Ok = m.Ok && QFile(file).size() == size && (!withProgress || seen == size);
    // The file is removed after the check, so the next round starts with no file present.
    QFile::remove(file);
    return m;
}

TMeasure FetchCurl(const QString& url, const QString& file, qint64 size)
{
    TMeasure m;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = StartCurl(url, file);
    if (pid == 0)
        return m;
    // curl's CPU comes from WaitCurl, which adds it into m.Cpu.
    const bool exited = WaitCurl(pid, m.Cpu);
    m.Wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    m.Ok = exited && QFile(file).size() == size;
    QFile::remove(file);
    return m;
}

void Row(const char* name, const TMeasure& m, qint64 size)
{
    // Decimal megabytes: 256 MiB is 268435456 bytes, or 268.4 MB, so 1.0 s of wall time prints
    // 268.4 MB/s.
    const double mb = static_cast<double>(size) / 1e6;
    if (!m.Ok)
        std::printf("%-26s %10s\n", name, "FAILED");
    else
        std::printf("%-26s %10.1f %10.3f %10.3f\n", name, mb / m.Wall, m.Cpu, m.Wall);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    qint64 megabytes = 256;
    int rounds = 3;
    QString site = DefaultSiteProgram();
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--mb" && !args.isEmpty())
            megabytes = std::max<qint64>(1, args.takeFirst().toLongLong());
        else if (a == u"--rounds" && !args.isEmpty())
            rounds = std::max(1, args.takeFirst().toInt());
        else if (a == u"--site" && !args.isEmpty())
            site = args.takeFirst();
        else {
            std::fputs("usage: bench_fetch [--mb N] [--rounds N] [--site PATH-TO-varnelo-demo-site]\n", stderr);
            return 2;
        }
    }

    TBenchSite server(site);
    if (!server.Start())
        return 1;
    // --mb counts MiB, so the default 256 requests 268435456 bytes.
    const qint64 size = megabytes * 1024 * 1024;
    const QString url = server.BaseUrl() + QStringLiteral("/bytes/%1").arg(size);
    QTemporaryDir dir(QDir(QDir::currentPath()).filePath(QStringLiteral("bench_fetch-XXXXXX")));
    const QString file = dir.filePath(QStringLiteral("body.bin"));

    TMeasure ours;
    TMeasure oursProgress;
    TMeasure curl;
    // Every round runs curl, then the plain fetch, then the fetch with progress, always in that
    // order.
    for (int i = 0; i < rounds; ++i) {
        Keep(curl, FetchCurl(url, file, size), i == 0);
        Keep(ours, FetchOurs(url, file, size, false), i == 0);
        Keep(oursProgress, FetchOurs(url, file, size, true), i == 0);
    }
    server.Stop();

    std::printf("fetch of %lld MiB over loopback from %s (best of %d rounds)\n", megabytes, qPrintable(url), rounds);
    std::printf("%-26s %10s %10s %10s\n", "client", "MB/s", "CPU s", "wall s");
    Row("TSingleDownloader", ours, size);
    Row("TSingleDownloader+progress", oursProgress, size);
    Row("curl -o", curl, size);
    if (ours.Ok && oursProgress.Ok && curl.Ok) {
        // The ratios divide curl's wall time by ours, so a value above 1 means ours was faster.
        std::printf("ratio of throughput to curl: %.2f (with progress handler: %.2f)\n", curl.Wall / ours.Wall,
                    curl.Wall / oursProgress.Wall);
        return 0;
    }
    // The exit code is 1 when any of the three measures failed.
    return 1;
}

// Saving and loading download lists of 1 000, 10 000 and 100 000 song tasks as the
// program keeps them (with their comment lines): times, file size and resident memory.
// Each size is built, saved and loaded by a fresh scheduler; memory is the process's.
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "download/MultiDownloader.h"

namespace
{
struct TMemory
{
    long RssKiB = 0;
    long PeakKiB = 0;
};

// VmRSS and VmHWM from /proc/self/status.
TMemory Memory()
{
    TMemory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const long kib = line.mid(6).trimmed().split(' ').first().toLong();
        if (line.startsWith("VmRSS:"))
            m.RssKiB = kib;
        else if (line.startsWith("VmHWM:"))
            m.PeakKiB = kib;
    }
    return m;
}

double Seconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

bool Size(const QString& folder, int count)
{
    const QString path = folder + QStringLiteral("/downloadlist-%1.sav").arg(count);
    QElapsedTimer timer;
    double appendSeconds = 0;
    double saveSeconds = 0;
    {
        TMultiDownloader md;
        timer.start();
        for (int i = 0; i < count; ++i)
            md.Append(QStringLiteral("http://127.0.0.1:1/watch?v=video%1").arg(i, 6, 10, QChar(u'0')),
                      folder + QStringLiteral("/Downloading/Song number %1.mp3.mtd").arg(i), true, KYouTube, QString());
        appendSeconds = Seconds(timer);
        TDownloadList* list = md.DownloadList();
        for (int i = 0; i < count; ++i)
            list->Items(i)->Record = BenchSupport::SongRecord(folder, i);
        timer.start();
        if (!list->SaveToFile(path))
            return false;
        saveSeconds = Seconds(timer);
    }
    const TMemory before = Memory();
    timer.start();
    auto md = std::make_unique<TMultiDownloader>();
    const bool loaded = md->DownloadList()->LoadFromFile(path).Ok;
    const double loadSeconds = Seconds(timer);
    const TMemory after = Memory();
    const int tasks = md->DownloadList()->ItemCount();
    std::printf("%7d %9.3f %8.3f %8.3f %9.1f %9.1f %9.1f %9.1f\n", count, appendSeconds, saveSeconds, loadSeconds,
                static_cast<double>(QFile(path).size()) / 1e6,
                static_cast<double>(after.RssKiB - before.RssKiB) / 1024.0, static_cast<double>(after.RssKiB) / 1024.0,
                static_cast<double>(after.PeakKiB) / 1024.0);
    std::fflush(stdout);
    QFile::remove(path);
    return loaded && tasks == count;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (const QString& a : app.arguments().mid(1)) {
        bool ok = false;
        counts.append(a.toInt(&ok));
        if (!ok || counts.last() < 1) {
            std::fputs("usage: bench_downloadlist [TASKS ...] (default: 1000 10000 100000)\n", stderr);
            return 2;
        }
    }
    if (counts.isEmpty())
        counts = {1000, 10000, 100000};
    QTemporaryDir dir(QDir(QDir::currentPath()).filePath(QStringLiteral("bench_downloadlist-XXXXXX")));
    std::printf("%7s %9s %8s %8s %9s %9s %9s %9s\n", "tasks", "append s", "save s", "load s", "file MB", "load MiB",
                "RSS MiB", "peak MiB");
    bool ok = true;
    for (int count : counts)
        ok = Size(dir.path(), count) && ok;
    return ok ? 0 : 1;
}

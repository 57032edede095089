// Download lists of 1 000, 10 000 and 100 000 song tasks as the program keeps them: loading
// (beside Qt's own INI reader reading the same file, the peer), saving, adding one task the
// way the download dialog does, and memory; then the desktop program's start with 0 and with
// 50 000 saved tasks, each to its first page.
#include <cstdio>
#include <memory>

#include <malloc.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "ProgramStart.h"
#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "download/DownloadList.h"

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

// Memory given back and the peak set to what is resident now, so a figure belongs to one step.
void ResetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double Seconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double MiB(long kib)
{
    return static_cast<double>(kib) / 1024.0;
}

// Every value of the file through QSettings, as a general INI reader takes it.
int PeerLoad(const QString& path)
{
    QSettings ini(path, QSettings::IniFormat);
    int values = 0;
    for (const QString& group : ini.childGroups()) {
        ini.beginGroup(group);
        for (const QString& key : ini.childKeys())
            values += ini.value(key).toString().isEmpty() ? 0 : 1;
        ini.endGroup();
    }
    return values;
}

bool Size(const QString& folder, int count)
{
    const QString path = folder + QStringLiteral("/downloadlist-%1.sav").arg(count);
    {
        TDownloadList list(nullptr);
        QList<TDownloadListRecord> records;
        for (int i = 0; i < count; ++i)
            records.append(BenchSupport::SongListRecord(folder, i));
        list.AppendRecords(records);
        if (!list.SaveToFile(path))
            return false;
    }
    ResetPeak();
    const TMemory before = Memory();
    QElapsedTimer timer;
    timer.start();
    TTaskSession session;
    session.SetMaxTasks(0);
    const bool loaded = session.LoadFile(path).Ok;
    const double loadSeconds = Seconds(timer);
    const TMemory loadPeak = Memory();
    malloc_trim(0);
    const TMemory after = Memory();

    timer.start();
    const bool peerLoaded = PeerLoad(path) > 0;
    const double peerSeconds = Seconds(timer);

    timer.start();
    const bool saved = session.SaveFile(path);
    const double saveSeconds = Seconds(timer);

    // One more song, its paths made free against the list, as the download dialog's OK does.
    timer.start();
    TUrlInfo song = BenchSupport::SongRecord(folder, 0);
    song.Id = QStringLiteral("another");
    FixTaskPaths(song, session.List(), folder + QStringLiteral("/Downloading/"));
    const bool added = session.AddSong(QStringLiteral("http://127.0.0.1:1/watch?v="), song);
    const double addSeconds = Seconds(timer);

    std::printf("%7d %8.3f %8.3f %6.2f %8.3f %8.3f %8.1f %9.1f %9.1f\n", count, loadSeconds, peerSeconds,
                loadSeconds / peerSeconds, saveSeconds, addSeconds * 1000.0,
                static_cast<double>(QFile(path).size()) / 1e6, MiB(loadPeak.PeakKiB - before.RssKiB),
                MiB(after.RssKiB - before.RssKiB));
    std::fflush(stdout);
    QFile::remove(path);
    return loaded && peerLoaded && saved && added && session.Count() == count + 1;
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
    std::printf("The list: ours beside QSettings reading the same file (peer), one run, Release\n");
    std::printf("%7s %8s %8s %6s %8s %8s %8s %9s %9s\n", "tasks", "load s", "peer s", "ratio", "save s", "add ms",
                "file MB", "peak MiB", "kept MiB");
    bool ok = true;
    for (int count : counts)
        ok = Size(dir.path(), count) && ok;
    // The program's start belongs to the standard run only.
    if (app.arguments().size() == 1)
        ok = PrintProgramStarts(dir.path(), {0, 50000}) && ok;
    return ok ? 0 : 1;
}

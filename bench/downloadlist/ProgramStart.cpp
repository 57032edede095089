/*
 * Starts the desktop program with a prepared saved list and times two moments from its debug log
 * on stderr: when its first page is shown and when its list is restored. For each task count,
 * PrintProgramStarts gives the program its own scratch data folder and writes the list where the
 * program reads it. It then starts the program KRuns times and keeps the fastest time of each
 * kind. It prints the first page time beside the first count's time. The environment variables set
 * at the start are inherited by every program started later.
 */
#include "ProgramStart.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "BenchSupport.h"
#include "download/DownloadListFile.h"
#include "framework/KvSettings.h"

namespace
{
// KRunLimitMs caps one start at 60 s. A start that has not logged both lines by then keeps -1 for
// the line it missed and counts as failed.
constexpr int KRuns = 3;
constexpr int KRunLimitMs = 60000;

struct TStart
{
    double FirstPage = -1; // seconds
    double Restored = -1;
};

// Writes a list of count finished song tasks where the program looks for it.
bool WriteSavedList(int count)
{
    // The store is released before reading, so the path comes from a store opened after
    // ScratchDataFolders for this count and not one cached earlier. It is released again after, so
    // none stays open here while the program runs.
    ReleaseSettingsStore();
    const QString data = SettingsStore().UserDataPath();
    ReleaseSettingsStore();
    QList<TDownloadListRecord> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i)
        records.append(BenchSupport::SongListRecord(QDir::cleanPath(data), i));
    // Removing any leftover journal leaves only the freshly written list to restore.
    QFile::remove(data + QStringLiteral("downloadlist.sav.journal"));
    return QDir().mkpath(data) && WriteDownloadListFile(data + QStringLiteral("downloadlist.sav"), records);
}

// One start of the program, timed by the lines of its debug log.
TStart TimeStart()
{
    TStart start;
    QProcess program;
    // The program is looked for beside this benchmark's own executable.
    program.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnelo")));
    program.setArguments({QStringLiteral("-d")});
    QElapsedTimer clock;
    QEventLoop loop;
    QByteArray pending;
    QObject::connect(&program, &QProcess::readyReadStandardError, [&] {
        pending += program.readAllStandardError();
        // stderr arrives in arbitrary chunks, so bytes wait in pending until a newline completes
        // the line. A marker split across two reads is still found.
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (start.FirstPage < 0 && line.contains("[Start] first page shown"))
                start.FirstPage = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            if (start.Restored < 0 && line.contains("[DownloadList] restored"))
                start.Restored = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            // The loop ends once both lines are seen. Otherwise the program's exit or the time
            // limit ends it.
            if (start.FirstPage >= 0 && start.Restored >= 0)
                loop.quit();
        }
    });
    QObject::connect(&program, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(KRunLimitMs, &loop, &QEventLoop::quit);
    // The clock starts just before the launch, so both times include starting the process.
    clock.start();
    program.start();
    loop.exec();
    // The program gets 10 s to exit after terminate before it is killed.
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
    return start;
}
} // namespace

bool PrintProgramStarts(const QString& folder, const QList<int>& taskCounts)
{
    // As the tests run the program: no screen, no sandbox, no GPU.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    std::printf("\nThe desktop program's start: to its first page, beside the empty start (peer); best of %d\n", KRuns);
    std::printf("%7s %12s %12s %6s\n", "tasks", "first page s", "restored s", "ratio");
    bool ok = true;
    double empty = -1;
    for (const int count : taskCounts) {
        ScratchDataFolders(folder + QStringLiteral("/start-%1").arg(count));
        if (!WriteSavedList(count))
            return false;
        TStart best;
        for (int run = 0; run < KRuns; ++run) {
            const TStart start = TimeStart();
            if (start.FirstPage < 0 || start.Restored < 0) {
                ok = false;
                continue;
            }
            // Each best is taken on its own, so the first page and restored figures may come from
            // different runs.
            if (best.FirstPage < 0 || start.FirstPage < best.FirstPage)
                best.FirstPage = start.FirstPage;
            if (best.Restored < 0 || start.Restored < best.Restored)
                best.Restored = start.Restored;
        }
        // The baseline is the best first page of the first count; with {0, 50000} that is the
        // empty start. The ratio prints 0.0 while no baseline above zero exists.
        if (empty < 0)
            empty = best.FirstPage;
        std::printf("%7d %12.3f %12.3f %6.2f\n", count, best.FirstPage, best.Restored,
                    empty > 0 ? best.FirstPage / empty : 0.0);
        std::fflush(stdout);
    }
    return ok;
}

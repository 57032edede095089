// varnelo-cli download: runs download tasks through the scheduler, as the program does.
#include <csignal>
#include <memory>

#include <QCoreApplication>
#include <QEventLoop>

#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "cli/CliCommand.h"
#include "common/SignalWatch.h"
#include "download/DownloadList.h"
#include "download/TaskStatusText.h"
#include "framework/KvSettings.h"
#include "video/YoutubeFLVGet.h"

namespace
{
// This prefix marks a task given by video identifier, and it is replaced by the WatchURL setting
// when the task is added.
const QString KYouTubePrefix = QStringLiteral("youtube:");

// Gives the names of the download states for the progress lines; a value outside the switch prints
// as its number.
QString StateName(EDownloadState state)
{
    switch (state) {
    case KNone:
        return QStringLiteral("none");
    case KReady:
        return QStringLiteral("ready");
    case KRedirecting:
        return QStringLiteral("redirecting");
    case KBeforeConnecting:
        return QStringLiteral("connecting");
    case KDownloading:
        return QStringLiteral("downloading");
    case KFinished:
        return QStringLiteral("finished");
    case KAbort:
        return QStringLiteral("aborted");
    case KFailed:
        return QStringLiteral("failed");
    }
    return QString::number(state);
}

struct TTask
{
    QString Address;
    QString FileName;
    bool YouTube = false;
};

// "URL=FILE" splits at the last "=" (addresses hold "=" in their query, file names seldom
// do); "youtube:ID=FILE" at the first one.
bool ParseTask(const QString& text, TTask& task)
{
    task.YouTube = text.startsWith(KYouTubePrefix);
    const qsizetype split = task.YouTube ? text.indexOf(u'=') : text.lastIndexOf(u'=');
    // No "=" or one at position 0 is refused. For youtube tasks the first "=" splits, so
    // "youtube:abc=x=y.mp3" gives ID "abc" and file "x=y.mp3". For other tasks the last "="
    // splits, so "h/?a=1=f.mp3" gives address "h/?a=1" and file "f.mp3".
    if (split <= 0)
        return false;
    task.Address = task.YouTube ? text.mid(KYouTubePrefix.size(), split - KYouTubePrefix.size()) : text.left(split);
    task.FileName = text.mid(split + 1);
    return !task.Address.isEmpty() && !task.FileName.isEmpty();
}

QString Setting(const QString& name)
{
    return SettingsStore().GetSettingString(name);
}

void Declare(QCommandLineParser& parser)
{
    parser.addPositionalArgument(QStringLiteral("TASK"), QStringLiteral("URL=FILE or youtube:ID=FILE."),
                                 QStringLiteral("TASK..."));
    parser.addOptions({
        {QStringLiteral("max-tasks"), QStringLiteral("Runs at most N transfers at once (default 5)."),
         QStringLiteral("N")},
        {QStringLiteral("list"), QStringLiteral("Loads this download list first and saves it at the end."),
         QStringLiteral("FILE")},
    });
}

int Run(const TCliArgs& args)
{
    // Five parallel transfers are the default, kept when --max-tasks is absent.
    int maxTasks = 5;
    if (!args.Number(QStringLiteral("max-tasks"), 1, maxTasks))
        return KCliUsageExit;
    const QString listFile = args.Value(QStringLiteral("list"));
    QList<TTask> tasks;
    for (const QString& a : args.Positional()) {
        TTask task;
        if (!ParseTask(a, task))
            return args.UsageError(QStringLiteral("a task is URL=FILE or youtube:ID=FILE, not \"%1\"").arg(a));
        tasks.append(task);
    }
    // Tasks or a list are required, and either one alone is enough.
    if (tasks.isEmpty() && listFile.isEmpty())
        return args.UsageError(QStringLiteral("nothing to download (give tasks or --list FILE)"));

    TTaskSession session;
    // Finished songs are recorded in the library history, and a failed write is only reported
    // without changing the exit code.
    session.KeepHistoryIn(LibraryHistoryFile(SettingsStore()));
    QObject::connect(&session, &TTaskSession::historyWriteFailed, [](const QString& reason) {
        CliError(QStringLiteral("download: cannot record the song in the library history: ") + reason);
    });
    session.SetMaxTasks(maxTasks);
    // Every resolver is configured from the service information before each request.
    session.SetResolverSetup([](TYoutubeFLVGet* resolver) { resolver->ApplyServiceInfo(&Setting); });
    // State and retry changes print final lines, while byte progress is rate-limited per row
    // through CliProgress's source argument.
    QObject::connect(&session, &TTaskSession::taskChanged, [&](int row, TTaskSession::TChanges changes) {
        const TDownloadItem& task = *session.Task(row);
        if (changes & TTaskSession::EChange::State) {
            QString line = QStringLiteral("[%1] %2 %3")
                               .arg(row)
                               .arg(StateName(task.DownloadState()), session.List().EntryText(row));
            // A failed state line carries the task's last error text.
            if (task.DownloadState() == KFailed)
                line += QStringLiteral(": ") + task.LastError().Text;
            CliProgress(line, true);
        }
        if (changes & TTaskSession::EChange::RetryWait)
            CliProgress(QStringLiteral("[%1] %2").arg(row).arg(RetryWaitText(task.RetryWait())), true);
        if (changes & TTaskSession::EChange::Progress)
            CliProgress(QStringLiteral("[%1] %2").arg(row).arg(TransferProgressText(
                            task.BytesReaded(), task.TotalSize(), task.Speed(), task.SecondsLeft())),
                        false, row);
    });

    // SIGINT or SIGTERM stops the transfers; the list is still saved, so that what has
    // finished is known to the next run. Watched before the first task starts.
    const TSignalWatch stopSignals({SIGINT, SIGTERM}, [&session](int signalNumber) {
        CliError(QStringLiteral("download: stopped by signal %1; saving the list").arg(signalNumber));
        session.Shutdown();
    });

    if (!listFile.isEmpty()) {
        // Nothing runs and nothing is saved over a list that could not be read.
        const TDownloadListLoad load = session.LoadFile(listFile);
        if (!load.Ok) {
            CliError(QStringLiteral("download: ") + load.Error);
            // KeptAs, when set, names where the unreadable list was kept, and the run ends before
            // any task is added.
            if (!load.KeptAs.isEmpty())
                CliError(QStringLiteral("download: it is kept as %1; a new list starts when you run again")
                             .arg(load.KeptAs));
            return 1;
        }
    }
    const QString watchPrefix = Setting(QStringLiteral("WatchURL"));
    // A refused task fails the run; the others still run.
    bool allAdded = true;
    for (const TTask& task : tasks) {
        // A youtube task's identifier is appended to the WatchURL setting.
        const QString address = task.YouTube ? watchPrefix + task.Address : task.Address;
        const bool added = session.AddFile(address, task.FileName, task.YouTube);
        if (!added)
            CliError(QStringLiteral("refused, the list has a task for this address or file: %1=%2")
                         .arg(address, task.FileName));
        allAdded = allAdded && added;
    }

    // Events are processed until a signal arrives or the session has no more work, and
    // WaitForMoreEvents blocks while nothing happens, so the wait does not spin.
    while (!stopSignals.Received() && session.HasWork())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    int finished = 0;
    // Counts every row in the finished state, including rows loaded from the list.
    for (int row = 0; row < session.Count(); ++row)
        finished += session.Task(row)->DownloadState() == KFinished ? 1 : 0;
    // The list is saved even after a signal, and a failed save gives exit 1 before the signal's
    // exit code is considered.
    if (!listFile.isEmpty() && !session.SaveFile(listFile)) {
        CliError(QStringLiteral("cannot write the list file %1").arg(listFile));
        return 1;
    }
    CliPrint(QStringLiteral("%1 of %2 tasks finished").arg(finished).arg(session.Count()));
    // After a signal the exit code is the signal's, regardless of how many tasks finished.
    if (stopSignals.Received())
        return SignalExitCode(stopSignals.Received());
    // Otherwise success needs every task added and every row of the session finished, so 3 of 4
    // finished gives 1.
    return allAdded && finished == session.Count() ? 0 : 1;
}
} // namespace

TCliCommand MakeDownloadCommand()
{
    return {QStringLiteral("download"), QStringLiteral("download [--max-tasks N] [--list FILE] TASK..."),
            QStringLiteral("downloads tasks (URL=FILE or youtube:ID=FILE, resolved with the service "
                           "information settings) with at most N at once; --list loads and saves a "
                           "download list"),
            &Declare, &Run};
}

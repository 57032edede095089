#pragma once

#include <functional>
#include <memory>

#include <QFlags>
#include <QObject>
#include <QString>

#include "app/uTaskConversion.h"
#include "download/DownloadItem.h"
#include "download/DownloadListFile.h"

class TDownloadList;
class TDownloadListStore;
class TLibraryHistory;
class TKvSettings;
class TMultiDownloader;
struct TRestoreHooks;

// The download tasks of one run of the program (or of one varnelo-cli command): the list, the
// scheduler that keeps at most MaxTasks of them at work, and the conversion that turns each
// finished download into a tagged MP3. The desktop program and varnelo-cli drive it; views
// connect to its signals.
//
// It starts the next waiting task itself whenever a place may have become free: a task added,
// finished, failed or removed, the limit changed, a list loaded. A stopped task is back in the
// queue; the next pass finds it. Nothing outside calls
// the scheduler. Rows are positions in the list at the time of the signal; signals are
// raised on the main thread, and a handler may change the list.
class TTaskSession final : public QObject
{
    Q_OBJECT

public:
    // What changed of a task (taskChanged).
    enum class EChange
    {
        State = 0x1,      // the transfer's state
        Progress = 0x2,   // bytes of the running transfer
        RetryWait = 0x4,  // the task waits to try again (RetryWait tells)
        Conversion = 0x8, // the conversion's state (Conversion, ConversionError)
    };
    Q_DECLARE_FLAGS(TChanges, EChange)

    explicit TTaskSession(QObject* parent = nullptr);
    ~TTaskSession() override;
    Q_DISABLE_COPY_MOVE(TTaskSession)

    // Set up before the first task: how each resolver is configured before its requests, and
    // the conversion's options.
    void SetResolverSetup(const TDownloadItem::TOnBeforeFlvGet& setup);
    TTaskConversion& Conversion() { return *FConversion; }

    int MaxTasks() const;
    // No bounds: 0 or less lets nothing start. A raised limit starts waiting tasks, a lowered
    // one sends the surplus back to waiting.
    void SetMaxTasks(int maxTasks);

    const TDownloadList& List() const;
    int Count() const;
    // The task at row; nullptr outside the list.
    TDownloadItem* Task(int row) const;
    int RowOf(const TDownloadItem* task) const;
    // The first task that saves its MP3 to exactly path; nullptr when none.
    TDownloadItem* TaskOfSavePath(const QString& path) const;

    // A song's task: the address downloadURL + Id, resolved as a video, downloading into the
    // record's TempPath. False when the list refused it as a duplicate.
    bool AddSong(const QString& downloadURL, const TUrlInfo& record);
    // A plain file download (no conversion follows): url fetched into fileName, resolved as a
    // video when asVideo. False for a duplicate.
    bool AddFile(const QString& url, const QString& fileName, bool asVideo);

    // Removes the task; an unfinished one takes its partial files with it.
    void Remove(int row);
    void MoveUp(int row);
    void MoveDown(int row);
    // Removes the finished tasks, respectively every task (unfinished ones with their files).
    void ClearCompleted();
    void ClearAll();
    // Puts a task that failed (in its transfer or its conversion) back to waiting.
    bool Restart(int row);

    // Keeps the list in fileName as it changes from now on (see TDownloadListStore); the
    // store lives as long as the session.
    TDownloadListStore& KeepListIn(const QString& fileName);
    TDownloadListStore* Store() const { return FStore; }
    // Records every MP3 the session writes in the library history file, before taskFinished.
    void KeepHistoryIn(const QString& fileName);
    // Loads the saved list through the store at start (see RestoreDownloadList).
    TDownloadListLoad Restore(TKvSettings& settings, const TRestoreHooks& hooks);
    // Appends the tasks of a list file, respectively writes the list to one (varnelo-cli
    // download --list); see ReadDownloadListFile.
    TDownloadListLoad LoadFile(const QString& fileName);
    bool SaveFile(const QString& fileName) const;
    // Ends the run: every transfer and conversion stops, nothing starts any more, the tasks
    // stay in the list.
    void Shutdown();

    // A transfer or a conversion is at work.
    bool IsBusy() const;
    bool IsDownloading() const;
    int ConversionsRunning() const;
    int UnfinishedCount() const;
    // A task is still to start, at work or converting: the run has not ended.
    bool HasWork() const;

signals:
    void taskAboutToBeInserted(int row);
    void taskInserted(int row);
    void taskAboutToBeRemoved(int row);
    void taskRemoved(int row);
    // The task at row takes the place to (one row up or down).
    void taskAboutToBeMoved(int row, int to);
    void taskMoved(int row, int to);
    // Many tasks at once (a clear, a load).
    void aboutToBeReset();
    void reset();
    void taskChanged(int row, TTaskSession::TChanges changes);
    // The task's transfer or conversion failed; LastError or ConversionError tells why. A
    // conversion's end is told only so, not by taskChanged as well.
    void taskFailed(int row);
    // The task's file is complete: the MP3 written and tagged, or a plain download done.
    void taskFinished(int row);
    // A written MP3 could not be recorded in the library history.
    void historyWriteFailed(const QString& reason);

private:
    // Appends the task at the end, announced, unless the list already has it.
    bool Insert(const QString& url, const QString& fileName, bool needRedirect, ERedirectTheme theme,
                const TUrlInfo& record);
    void Schedule();
    void TransferStateChanged(TDownloadItem* task, EDownloadState state);
    void DownloadFinished(TDownloadItem* task, const QString& fileName, qint64 size);
    void ConversionStep(TDownloadItem* task, TTaskConversion::EStep step, const TConversionError& error);
    void Change(int row, TChanges changes);
    void RecordInHistory(const TUrlInfo& song);
    // Changes many tasks at once, announced as a reset.
    void ResetWith(const std::function<void(TDownloadList& list)>& change);

    std::unique_ptr<TMultiDownloader> FDownloader;
    std::unique_ptr<TTaskConversion> FConversion;
    bool FScheduling = false;
    bool FScheduleAgain = false;
    bool FShutDown = false;
    TDownloadListStore* FStore = nullptr;
    std::unique_ptr<TLibraryHistory> FHistory;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TTaskSession::TChanges)

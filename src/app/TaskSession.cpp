/*
 * Owns the downloader and the conversion for one run and turns their callbacks into row-based
 * signals. Progress, state changes and finished downloads go to the conversion first, then the
 * task is updated and signalled by its current row. Every change that may free a place calls
 * Schedule, whose FScheduling and FScheduleAgain flags fold nested requests into repeated Resume
 * passes. ResetWith holds those flags across bulk changes. After handlers run, the task's Lifetime
 * weak pointer is checked, because a handler may have deleted it.
 */
#include "app/TaskSession.h"

#include <QFileInfo>

#include "app/uCommonFunc.h"
#include "app/uTaskConversion.h"
#include "download/DownloadList.h"
#include "download/DownloadListStore.h"
#include "download/LibraryHistory.h"
#include "download/MultiDownloader.h"

TTaskSession::TTaskSession(QObject* parent) : QObject(parent), FDownloader(std::make_unique<TMultiDownloader>())
{
    // Only the bytes read so far matter here. The row is looked up again after the conversion,
    // since the reported row may be stale by then.
    FDownloader->OnProgress = [this](TDownloadList* list, int row, qint64, qint64 readed) {
        TDownloadItem* task = list->Items(row);
        const std::weak_ptr<const void> alive = task->Lifetime();
        FConversion->TransferProgress(task, readed);
        // The conversion's handlers may have changed the list.
        if (!alive.expired())
            Change(RowOf(task), EChange::Progress);
    };
    FDownloader->OnStateChanged = [this](TDownloadList* list, int row, EDownloadState state) {
        TransferStateChanged(list->Items(row), state);
    };
    // The row is used as reported; Change drops a negative one.
    FDownloader->OnRetryEvent = [this](TDownloadList*, int row) { Change(row, EChange::RetryWait); };
    FDownloader->OnFinishedEvent = [this](TDownloadList* list, int row, const QString& fileName, const QString&,
                                          qint64 size) { DownloadFinished(list->Items(row), fileName, size); };
    // Created after the downloader because it takes the downloader's list by reference. The
    // destructor therefore resets it first.
    FConversion = std::make_unique<TTaskConversion>(
        *FDownloader->DownloadList(), [this](TDownloadItem* task, TTaskConversion::EStep step,
                                             const TConversionError& error) { ConversionStep(task, step, error); });
}

// The conversions' handlers and the store refer to the list: they go first.
TTaskSession::~TTaskSession()
{
    // Deleted by hand, although the session is its parent, so it goes before the list it refers to
    // rather than in QObject's cleanup of children, which runs after the members are gone.
    delete FStore;
    FConversion.reset();
    FDownloader.reset();
}

void TTaskSession::SetResolverSetup(const TDownloadItem::TOnBeforeFlvGet& setup)
{
    FDownloader->OnBeforeFlvGet = setup;
}

int TTaskSession::MaxTasks() const
{
    return FDownloader->MaxTasks();
}

void TTaskSession::SetMaxTasks(int maxTasks)
{
    FDownloader->SetMaxTasks(maxTasks);
    Schedule();
}

const TDownloadList& TTaskSession::List() const
{
    return *FDownloader->DownloadList();
}

int TTaskSession::Count() const
{
    return List().ItemCount();
}

TDownloadItem* TTaskSession::Task(int row) const
{
    return List().Items(row);
}

int TTaskSession::RowOf(const TDownloadItem* task) const
{
    return List().IndexOf(task);
}

TDownloadItem* TTaskSession::TaskOfSavePath(const QString& path) const
{
    return List().TaskOfSavePath(path);
}

bool TTaskSession::AddSong(const QString& downloadURL, const TUrlInfo& record)
{
    return Insert(downloadURL + record.Id, record.TempPath, true, KYouTube, record);
}

bool TTaskSession::AddFile(const QString& url, const QString& fileName, bool asVideo)
{
    return Insert(url, fileName, asVideo, asVideo ? KYouTube : KDirect, TUrlInfo());
}

bool TTaskSession::Insert(const QString& url, const QString& fileName, bool needRedirect, ERedirectTheme theme,
                          const TUrlInfo& record)
{
    // Checked before any signal, so a refused duplicate leaves the views untouched.
    if (!List().Accepts(url, fileName))
        return false;
    // The new task lands at the current count; with three tasks, both signals name row 3.
    const int row = Count();
    emit taskAboutToBeInserted(row);
    FDownloader->Append(url, fileName, needRedirect, theme, QString(), record);
    emit taskInserted(row);
    Schedule();
    return true;
}

void TTaskSession::Remove(int row)
{
    const TDownloadItem* task = Task(row);
    if (!task)
        return;
    emit taskAboutToBeRemoved(row);
    // The transfer is abandoned, and what it kept to resume from goes with the task.
    const QStringList files = UnfinishedTaskFiles(*task);
    FDownloader->DownloadList()->RemoveByIndex(row);
    RemoveTaskFiles(files);
    emit taskRemoved(row);
    Schedule();
}

void TTaskSession::MoveUp(int row)
{
    // Row 0 cannot move up, and rows outside the list do nothing and raise no signal.
    if (row < 1 || row >= Count())
        return;
    emit taskAboutToBeMoved(row, row - 1);
    FDownloader->DownloadList()->MoveUp(row);
    emit taskMoved(row, row - 1);
}

void TTaskSession::MoveDown(int row)
{
    if (row < 0 || row + 1 >= Count())
        return;
    emit taskAboutToBeMoved(row, row + 1);
    FDownloader->DownloadList()->MoveDown(row);
    emit taskMoved(row, row + 1);
}

void TTaskSession::ResetWith(const std::function<void(TDownloadList& list)>& change)
{
    emit aboutToBeReset();
    // Tasks stopped on the way must not make others start in a list half changed.
    const bool scheduling = std::exchange(FScheduling, true);
    change(*FDownloader->DownloadList());
    FScheduling = scheduling;
    emit reset();
    // Inside an outer pass the change is not scheduled here; the outer loop is asked to run once
    // more instead.
    if (!scheduling)
        Schedule();
    else
        FScheduleAgain = true;
}

void TTaskSession::ClearCompleted()
{
    ResetWith([](TDownloadList& list) { list.ClearCompleted(); });
}

void TTaskSession::ClearAll()
{
    ResetWith([](TDownloadList& list) {
        QStringList files;
        // Collected before ClearAll, which destroys the tasks the names are read from.
        for (int i = 0; i < list.ItemCount(); ++i)
            files += UnfinishedTaskFiles(*list.Items(i));
        list.ClearAll();
        RemoveTaskFiles(files);
    });
}

bool TTaskSession::Restart(int row)
{
    TDownloadItem* task = Task(row);
    // Only a failed transfer or a failed conversion restarts; any other task returns false
    // untouched.
    if (!task || (task->DownloadState() != KFailed && task->Conversion != EConversionState::Failed))
        return false;
    task->Conversion = EConversionState::None;
    task->ConversionError = {};
    task->ReDownload();
    Change(RowOf(task), EChange::Conversion);
    Schedule();
    return true;
}

TDownloadListStore& TTaskSession::KeepListIn(const QString& fileName)
{
    // A second call replaces the earlier store.
    delete FStore;
    FStore = new TDownloadListStore(*FDownloader->DownloadList(), fileName, this);
    return *FStore;
}

void TTaskSession::KeepHistoryIn(const QString& fileName)
{
    FHistory = std::make_unique<TLibraryHistory>(fileName);
}

void TTaskSession::RecordInHistory(const TUrlInfo& song)
{
    // Nothing is recorded without a history file or without an id.
    if (!FHistory || song.Id.isEmpty())
        return;
    // The history reads absolute paths only.
    const TLibraryRecord record{song.Id,
                                song.Title,
                                song.Artist,
                                QFileInfo(song.SavePath).absoluteFilePath(),
                                QDateTime::currentDateTimeUtc(),
                                song.Bitrate};
    if (!FHistory->Add(record))
        emit historyWriteFailed(FHistory->ErrorText());
}

TDownloadListLoad TTaskSession::Restore(TKvSettings& settings, const TRestoreHooks& hooks)
{
    TDownloadListLoad load;
    // The store is dereferenced, so KeepListIn must have been called before Restore.
    ResetWith([&](TDownloadList& list) { load = RestoreDownloadList(list, settings, *FStore, hooks); });
    return load;
}

bool TTaskSession::SaveFile(const QString& fileName) const
{
    return List().SaveToFile(fileName);
}

TDownloadListLoad TTaskSession::LoadFile(const QString& fileName)
{
    TDownloadListLoad load;
    ResetWith([&](TDownloadList& list) { load = list.LoadFromFile(fileName); });
    return load;
}

void TTaskSession::Shutdown()
{
    // Set first so that scheduling triggered by the stops starts nothing.
    FShutDown = true;
    FDownloader->StopAll();
    // The conversions read the temporary files: they stop before anything removes them.
    FConversion->StopAll();
}

bool TTaskSession::IsBusy() const
{
    return IsDownloading() || ConversionsRunning() > 0;
}

bool TTaskSession::IsDownloading() const
{
    return FDownloader->IsDownloading();
}

int TTaskSession::ConversionsRunning() const
{
    return FConversion->ConversionsRunning();
}

int TTaskSession::UnfinishedCount() const
{
    return FDownloader->GetUnfinishedTasksCount();
}

bool TTaskSession::HasWork() const
{
    // An idle index of zero or more means a task still waits to start.
    return IsBusy() || List().GetIdleIndex() >= 0;
}

void TTaskSession::Schedule()
{
    if (FShutDown)
        return;
    // A start announces state changes whose handlers schedule again: those are folded into
    // one more pass.
    if (FScheduling) {
        FScheduleAgain = true;
        return;
    }
    FScheduling = true;
    // Example: Resume starts a task, and its state handlers call Schedule, which only sets
    // FScheduleAgain. The loop then runs Resume once more, until a pass asks for nothing or the
    // session shuts down.
    do {
        FScheduleAgain = false;
        FDownloader->Resume();
    } while (FScheduleAgain && !FShutDown);
    FScheduling = false;
}

void TTaskSession::TransferStateChanged(TDownloadItem* task, EDownloadState state)
{
    // Handlers may remove the task: it is looked at again only while it lives.
    const std::weak_ptr<const void> alive = task->Lifetime();
    FConversion->TransferStateChanged(task, state);
    if (alive.expired())
        return;
    Change(RowOf(task), EChange::State);
    // Checked again because the handlers of Change's signal may have removed the task.
    if (state == KFailed && !alive.expired())
        if (const int row = RowOf(task); row >= 0)
            emit taskFailed(row);
    // A finished or failed task leaves its place to the next one. A stopped one is back in
    // the queue, where the next pass finds it.
    if (state == KFinished || state == KFailed)
        Schedule();
}

void TTaskSession::DownloadFinished(TDownloadItem* task, const QString& fileName, qint64 size)
{
    if (!task)
        return;
    // When the conversion takes over the file, taskFinished comes later from ConversionStep.
    // Otherwise, as for a plain file, it is raised here.
    if (!FConversion->DownloadFinished(task, fileName, size))
        if (const int row = RowOf(task); row >= 0)
            emit taskFinished(row);
}

void TTaskSession::ConversionStep(TDownloadItem* task, TTaskConversion::EStep step, const TConversionError& error)
{
    using EStep = TTaskConversion::EStep;
    switch (step) {
    case EStep::Streaming:
        // While the transfer runs, streaming shows as Alongside; its end and a written file both
        // return to None.
        task->Conversion = EConversionState::Alongside;
        break;
    case EStep::StreamingEnded:
    case EStep::Written:
        task->Conversion = EConversionState::None;
        break;
    case EStep::Converting:
        task->Conversion = EConversionState::Converting;
        break;
    case EStep::Failed:
        task->Conversion = EConversionState::Failed;
        break;
    }
    // The error given with each step replaces the stored one.
    task->ConversionError = error;
    // The library knows of the file before anyone hears of it.
    if (step == EStep::Written) {
        const std::weak_ptr<const void> alive = task->Lifetime();
        RecordInHistory(task->Record);
        if (alive.expired())
            return;
    }
    // The last step is told by its own signal.
    const int row = RowOf(task);
    if (row < 0)
        return;
    if (step == EStep::Written)
        emit taskFinished(row);
    else if (step == EStep::Failed)
        emit taskFailed(row);
    else
        Change(row, EChange::Conversion);
}

void TTaskSession::Change(int row, TChanges changes)
{
    // A negative row, meaning the task is no longer in the list, raises nothing.
    if (row >= 0)
        emit taskChanged(row, changes);
}

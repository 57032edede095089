#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include "download/DownloadItem.h"
#include "download/DownloadListFile.h"
#include "download/DownloadListJournal.h"
#include "download/DownloadTypes.h"

class TMultiDownloader;

// Told of every change of the list that its file keeps: tasks added, removed, moved and
// their records and states; never of progress.
class TDownloadListWatcher
{
public:
    virtual ~TDownloadListWatcher() = default;
    virtual void TaskChanged(const TListChange& change) = 0;
    // Many tasks at once (a clear): the whole list is to be written again.
    virtual void ListReplaced() = 0;
    // The list is about to be freed; it is still whole.
    virtual void ListDestroyed() = 0;
};

// The download tasks in display order. Owns its items, relays their events to the
// scheduler's handlers with the item's position, refuses duplicates and keeps itself in
// the download list file. Finding a task by item, download file, save path or address goes
// through hashes, so long lists cost no scan. Used on the main thread only.
class TDownloadList final
{
public:
    // Sender is the list.
    using TOnProgressEvent = std::function<void(TDownloadList* sender, int index, qint64 totalSize, qint64 readed)>;
    using TOnStateChangedEvent = std::function<void(TDownloadList* sender, int index, EDownloadState currentState)>;
    using TOnFinishedEvent = std::function<void(TDownloadList* sender, int index, const QString& fileName,
                                                const QString& resultString, qint64 resultLength)>;
    // The task at index waits to try again (its RetryWait tells how long and why).
    using TOnRetryEvent = std::function<void(TDownloadList* sender, int index)>;

    // The parent's handlers receive the items' events.
    explicit TDownloadList(TMultiDownloader* parent);
    ~TDownloadList();
    Q_DISABLE_COPY_MOVE(TDownloadList)

    int MaxTasks() const { return FMaxTasks; }
    void SetMaxTasks(int maxTasks) { FMaxTasks = maxTasks; }

    int ItemCount() const { return static_cast<int>(FItemList.size()); }
    // The item at that position; nullptr outside the list.
    TDownloadItem* Items(int index) const;
    // The address the entry was appended with, trimmed; empty outside the list.
    QString EntryText(int index) const;

    // Whether Append would take an item for this address and file.
    bool Accepts(const QString& url, const QString& fileName) const;
    // Takes the item unless an unfinished task was added with the same address or any
    // task saves to the same file (compared as the file system does: exactly, as clean
    // absolute paths); a refused item is freed.
    bool Append(std::unique_ptr<TDownloadItem> item);
    // Free the item (a running transfer is abandoned without events); outside: nothing.
    void Remove(TDownloadItem* item);
    void RemoveByIndex(int index);
    int IndexOf(const TDownloadItem* item) const;
    int GetIndexByURL(const QString& url, bool includeFinished) const;
    int GetIndexByORGURL(const QString& url, bool includeFinished) const;
    bool IsSaveFileNameExists(const QString& fileName) const;
    // The first task whose record saves to exactly path; nullptr when none.
    TDownloadItem* TaskOfSavePath(const QString& path) const;
    // The next task to start, or -1.
    int GetIdleIndex() const;
    QList<EDownloadState> States() const;

    void Exchange(int indexA, int indexB);
    void MoveUp(int index);
    void MoveDown(int index);

    // Aborts every task (announced), then frees them all.
    void ClearAll();
    // Remove the finished, respectively the unfinished tasks, keeping the others' order.
    void ClearCompleted();
    void ClearInCompleted();
    // Removes the tasks remove() picks, in one pass, keeping the others' order.
    void RemoveIf(const std::function<bool(const TDownloadItem&)>& remove);

    // The tasks as the list file keeps them.
    QList<TDownloadListRecord> Records() const;
    // Writes the list file atomically; false when it could not be written.
    bool SaveToFile(const QString& fileName) const;
    // Appends tasks: finished ones as finished, the others waiting; duplicates are dropped.
    void AppendRecords(const QList<TDownloadListRecord>& records);
    // Appends the tasks of a list file (see ReadDownloadListFile).
    TDownloadListLoad LoadFromFile(const QString& fileName);

    // The one watcher of the list's changes; nullptr for none.
    void SetWatcher(TDownloadListWatcher* watcher) { FWatcher = watcher; }

private:
    struct TEntry
    {
        QString Text;
        std::unique_ptr<TDownloadItem> Item;
        QString FileKey;           // the index key of the item's file, taken when it was appended
        bool KeptFinished = false; // the state the list file keeps: finished or not
    };

    // The file name as the file system tells files apart.
    static QString FileKey(const QString& fileName);
    static TDownloadListRecord RecordOf(const TEntry& entry);
    void Tell(TListChange::EKind kind, int a, int b = -1);
    bool HasUnfinishedTask(const QString& urlOrg) const;
    // Takes the entries out of the list and its indexes and returns them, so that they are
    // freed only once the list is whole again.
    std::vector<TEntry> TakeIf(const std::function<bool(const TDownloadItem&)>& take);
    void Forget(const TEntry& entry);

    void RelayProgress(TDownloadItem* item, qint64 totalSize, qint64 readed);
    void RelayDoneFile(TDownloadItem* item, const QString& fileName, qint64 fileSize);
    void RelayDoneString(TDownloadItem* item, const QString& result);
    void RelayStateChanged(TDownloadItem* item, EDownloadState state);

    int FMaxTasks = 5;
    std::vector<TEntry> FItemList;
    // Each item's position; rebuilt on the first look-up after a removal.
    mutable QHash<const TDownloadItem*, int> FRows;
    mutable bool FRowsStale = false;
    QMultiHash<QString, TDownloadItem*> FItemsBySavePath;
    // Indexes for the duplicate checks, so that appending stays cheap in long lists. They
    // hold every item whatever its state; reordering does not touch them.
    QMultiHash<QString, const TDownloadItem*> FItemsByURLOrg;
    QSet<QString> FFileKeys;
    TMultiDownloader* const FParent;
    TDownloadListWatcher* FWatcher = nullptr;
};

/*
 * Holds the download tasks in display order and keeps four side indexes in step with that order:
 * rows by item, items by original address, file keys and items by save path. Append refuses
 * duplicates, records the item in the indexes and routes the item's events to the relays. The
 * relays turn an item pointer into its row through IndexOf and pass the event on to the parent's
 * handlers. Removals go through Forget, which marks the row hash stale so that the next IndexOf
 * rebuilds it. The watcher hears of each add, removal, swap and flip of the finished flag, or gets
 * a single ListReplaced after a bulk removal.
 */
#include "download/DownloadList.h"

#include <QDir>

#include "download/DownloadListFile.h"
#include "download/DownloadScheduling.h"
#include "download/MultiDownloader.h"

// The parent may be null, so every relay and Append check FParent before they use its handlers.
TDownloadList::TDownloadList(TMultiDownloader* parent) : FParent(parent) {}

TDownloadList::~TDownloadList()
{
    // This runs before the members are destroyed, so the watcher still sees every item.
    if (FWatcher)
        FWatcher->ListDestroyed();
}

TDownloadItem* TDownloadList::Items(int index) const
{
    if (index < 0 || index >= ItemCount())
        return nullptr;
    return FItemList[index].Item.get();
}

QString TDownloadList::EntryText(int index) const
{
    if (index < 0 || index >= ItemCount())
        return QString();
    return FItemList[index].Text;
}

bool TDownloadList::Accepts(const QString& url, const QString& fileName) const
{
    return !HasUnfinishedTask(url) && !IsSaveFileNameExists(fileName);
}

bool TDownloadList::Append(std::unique_ptr<TDownloadItem> item)
{
    if (!item || !Accepts(item->URL, item->FileName))
        return false;
    // The key is computed once and stored in the entry, so Forget later removes the same key even
    // if FileName has changed since.
    const QString fileKey = FileKey(item->FileName);
    TDownloadItem* p = item.get();
    // An item with no original address takes its current one, so the URLOrg duplicate check covers
    // it too.
    if (p->URLOrg().isEmpty())
        p->SetURLOrg(p->URL);
    // The handlers drop the URL argument because the relays find the row by item identity.
    p->OnProgress = [this](TDownloadItem* sender, const QString&, qint64 totalSize, qint64 readed) {
        RelayProgress(sender, totalSize, readed);
    };
    p->OnDoneFile = [this](TDownloadItem* sender, const QString&, const QString& fileName, qint64 fileSize) {
        RelayDoneFile(sender, fileName, fileSize);
    };
    p->OnDoneString = [this](TDownloadItem* sender, const QString&, const QString& result) {
        RelayDoneString(sender, result);
    };
    p->OnStateChanged = [this](TDownloadItem* sender, const QString&, EDownloadState state) {
        RelayStateChanged(sender, state);
    };
    // A retry event reaches the parent only while the item is still in the list.
    p->OnRetryWait = [this](TDownloadItem* sender) {
        const int index = IndexOf(sender);
        if (index >= 0 && FParent && FParent->OnRetryEvent)
            FParent->OnRetryEvent(this, index);
    };
    // Without a parent, these four handlers stay as the item already had them.
    if (FParent) {
        p->OnError = FParent->OnErrorEvent;
        p->OnRedirectEvent = FParent->OnRedirectEvent;
        p->OnLog = FParent->OnLog;
        p->SetOnBeforeFlvGet(FParent->OnBeforeFlvGet);
    }
    // This is a multi-hash, so a finished task and a new task for the same address are both
    // indexed.
    FItemsByURLOrg.insert(p->URLOrg(), p);
    FFileKeys.insert(fileKey);
    if (!p->Record.SavePath.isEmpty())
        FItemsBySavePath.insert(p->Record.SavePath, p);
    // When the rows are not stale, the new entry's row is ItemCount() before the push. When they
    // are stale, the next IndexOf rebuilds them anyway.
    if (!FRowsStale)
        FRows.insert(p, ItemCount());
    // KeptFinished starts from the item's current state, so RelayStateChanged announces KPut only
    // when that state really flips.
    FItemList.push_back({p->URL.trimmed(), std::move(item), fileKey, p->DownloadState() == KFinished});
    if (FWatcher)
        FWatcher->TaskChanged({TListChange::KAdd, -1, -1, RecordOf(FItemList.back())});
    return true;
}

TDownloadListRecord TDownloadList::RecordOf(const TEntry& entry)
{
    const TDownloadItem& item = *entry.Item;
    return {entry.Text, item.FileName, item.Caption, item.Record, item.DownloadState(), item.OrgRedirectOptions};
}

void TDownloadList::Tell(TListChange::EKind kind, int a, int b)
{
    if (!FWatcher)
        return;
    // Only KPut carries a record. KRemove and KExchange pass just their positions in a and b.
    TListChange change{kind, a, b, {}};
    if (kind == TListChange::KPut)
        change.Record = RecordOf(FItemList[a]);
    FWatcher->TaskChanged(change);
}

QString TDownloadList::FileKey(const QString& fileName)
{
    // Tasks without a file (text fetches) share the empty name.
    if (fileName.isEmpty())
        return QString();
    // Example: with a current directory of /home/x, "a/../b.mp3" becomes "/home/x/b.mp3". Letter
    // case is kept, so keys compare exactly.
    return QDir::cleanPath(QDir::isAbsolutePath(fileName) ? fileName : QDir::current().absoluteFilePath(fileName));
}

bool TDownloadList::HasUnfinishedTask(const QString& urlOrg) const
{
    // constFind returns the first pair with this key, and the loop walks on while the key still
    // matches.
    for (auto it = FItemsByURLOrg.constFind(urlOrg); it != FItemsByURLOrg.cend() && it.key() == urlOrg; ++it)
        if (it.value()->DownloadState() != KFinished)
            return true;
    return false;
}

void TDownloadList::Forget(const TEntry& entry)
{
    // remove(key, value) drops only this item's pair and keeps other tasks that share the address
    // or save path.
    FItemsByURLOrg.remove(entry.Item->URLOrg(), entry.Item.get());
    FFileKeys.remove(entry.FileKey);
    FItemsBySavePath.remove(entry.Item->Record.SavePath, entry.Item.get());
    FRows.remove(entry.Item.get());
    // A removal shifts every later row, so the hash is marked stale rather than patched.
    FRowsStale = true;
}

std::vector<TDownloadList::TEntry> TDownloadList::TakeIf(const std::function<bool(const TDownloadItem&)>& take)
{
    std::vector<TEntry> taken;
    std::vector<TEntry> kept;
    // The entries are moved into two vectors, and each vector keeps the list order.
    for (TEntry& entry : FItemList) {
        if (take(*entry.Item)) {
            Forget(entry);
            taken.push_back(std::move(entry));
        } else {
            kept.push_back(std::move(entry));
        }
    }
    FItemList = std::move(kept);
    // One bulk removal gives the watcher a single ListReplaced instead of one removal per row.
    if (FWatcher && !taken.empty())
        FWatcher->ListReplaced();
    return taken;
}

void TDownloadList::Remove(TDownloadItem* item)
{
    RemoveByIndex(IndexOf(item));
}

void TDownloadList::RemoveByIndex(int index)
{
    if (index < 0 || index >= ItemCount())
        return;
    // Out of the list first: the item is gone for every handler before it is freed.
    Forget(FItemList[index]);
    // Moving the item to a local delays freeing it until after the erase and the Tell, at the end
    // of the method.
    std::unique_ptr<TDownloadItem> item = std::move(FItemList[index].Item);
    FItemList.erase(FItemList.begin() + index);
    Tell(TListChange::KRemove, index);
}

int TDownloadList::IndexOf(const TDownloadItem* item) const
{
    // The rebuild is a single pass. Example: after removing row 2 of 5, the next look-up refills
    // four rows, and later look-ups are hash hits.
    if (FRowsStale) {
        FRows.clear();
        FRows.reserve(ItemCount());
        for (int i = 0; i < ItemCount(); ++i)
            FRows.insert(FItemList[i].Item.get(), i);
        FRowsStale = false;
    }
    return FRows.value(item, -1);
}

TDownloadItem* TDownloadList::TaskOfSavePath(const QString& path) const
{
    // Several tasks may save to one path (a restored list was not checked for it): the first.
    TDownloadItem* first = nullptr;
    int firstRow = -1;
    // The lowest row wins, so the hash's iteration order does not affect the result.
    for (auto it = FItemsBySavePath.constFind(path); it != FItemsBySavePath.cend() && it.key() == path; ++it) {
        const int row = IndexOf(it.value());
        if (firstRow < 0 || row < firstRow) {
            first = it.value();
            firstRow = row;
        }
    }
    return first;
}

int TDownloadList::GetIndexByURL(const QString& url, bool includeFinished) const
{
    // This is a linear scan on the current URL, not a hash look-up. The first match in display
    // order wins.
    for (int i = 0; i < ItemCount(); ++i) {
        const TDownloadItem& item = *FItemList[i].Item;
        if ((includeFinished || item.DownloadState() != KFinished) && item.URL == url)
            return i;
    }
    return -1;
}

int TDownloadList::GetIndexByORGURL(const QString& url, bool includeFinished) const
{
    for (int i = 0; i < ItemCount(); ++i) {
        const TDownloadItem& item = *FItemList[i].Item;
        if ((includeFinished || item.DownloadState() != KFinished) && item.URLOrg() == url)
            return i;
    }
    return -1;
}

bool TDownloadList::IsSaveFileNameExists(const QString& fileName) const
{
    return FFileKeys.contains(FileKey(fileName));
}

QList<EDownloadState> TDownloadList::States() const
{
    QList<EDownloadState> states;
    states.reserve(ItemCount());
    for (const TEntry& entry : FItemList)
        states.append(entry.Item->DownloadState());
    return states;
}

int TDownloadList::GetIdleIndex() const
{
    // The choice itself is made by the free GetIdleIndex from the states and the task limit.
    return ::GetIdleIndex(States(), FMaxTasks);
}

void TDownloadList::Exchange(int indexA, int indexB)
{
    if (indexA < 0 || indexB < 0 || indexA >= ItemCount() || indexB >= ItemCount())
        return;
    // Whole entries are swapped, including Text, FileKey and KeptFinished. The address and file
    // indexes key by item, so they need no change.
    std::swap(FItemList[indexA], FItemList[indexB]);
    if (!FRowsStale) {
        FRows.insert(FItemList[indexA].Item.get(), indexA);
        FRows.insert(FItemList[indexB].Item.get(), indexB);
    }
    Tell(TListChange::KExchange, indexA, indexB);
}

void TDownloadList::MoveUp(int index)
{
    // MoveUp(0) does nothing, and MoveDown on the last row does nothing either.
    if (index >= 1)
        Exchange(index, index - 1);
}

void TDownloadList::MoveDown(int index)
{
    if (index >= 0 && index + 1 < ItemCount())
        Exchange(index, index + 1);
}

void TDownloadList::ClearAll()
{
    // Handlers of the announcements may change the list, so positions are read afresh.
    for (int i = 0; i < ItemCount(); ++i)
        FItemList[i].Item->Abort();
    // The returned entries are discarded at once, so the items are freed only after FItemList has
    // been replaced.
    TakeIf([](const TDownloadItem&) { return true; });
}

// One pass each: removing one at a time would move the rest of a long list every time.
void TDownloadList::ClearCompleted()
{
    TakeIf([](const TDownloadItem& item) { return item.DownloadState() == KFinished; });
}

void TDownloadList::RemoveIf(const std::function<bool(const TDownloadItem&)>& remove)
{
    TakeIf(remove);
}

void TDownloadList::ClearInCompleted()
{
    TakeIf([](const TDownloadItem& item) { return item.DownloadState() != KFinished; });
}

QList<TDownloadListRecord> TDownloadList::Records() const
{
    QList<TDownloadListRecord> records;
    records.reserve(ItemCount());
    for (const TEntry& entry : FItemList)
        records.append(RecordOf(entry));
    return records;
}

bool TDownloadList::SaveToFile(const QString& fileName) const
{
    return WriteDownloadListFile(fileName, Records());
}

void TDownloadList::AppendRecords(const QList<TDownloadListRecord>& records)
{
    // Reserving for the full total avoids repeated rehashing. Refused duplicates just leave some
    // of that room unused.
    const qsizetype count = ItemCount() + records.size();
    FItemList.reserve(static_cast<size_t>(count));
    FItemsByURLOrg.reserve(count);
    FFileKeys.reserve(count);
    FItemsBySavePath.reserve(count);
    if (!FRowsStale)
        FRows.reserve(count);
    for (const TDownloadListRecord& record : records) {
        auto item = std::make_unique<TDownloadItem>();
        item->URL = record.URL;
        item->FileName = record.FileName;
        item->Caption = record.Caption;
        item->Record = record.Record;
        // The state is restored before Append, so the entry's KeptFinished matches the saved state
        // and no KPut is announced.
        item->RestoreState(record.State);
        item->RedirectOptions = record.RedirectOptions;
        // Both copies start from the saved options, so ReDownload can restore the redirect as it
        // was first given.
        item->OrgRedirectOptions = record.RedirectOptions;
        // A duplicate is refused without any message, and its item is freed here.
        Append(std::move(item));
    }
}

TDownloadListLoad TDownloadList::LoadFromFile(const QString& fileName)
{
    QList<TDownloadListRecord> records;
    const TDownloadListLoad load = ReadDownloadListFile(fileName, records);
    // Whatever records the reader filled are appended, whatever load reports.
    AppendRecords(records);
    return load;
}

// The relays find the item by identity rather than by its current address: two tasks
// may fetch the same address (a finished task and a new one for the same song), and
// each event belongs to the row of the item that raised it.
void TDownloadList::RelayProgress(TDownloadItem* item, qint64 totalSize, qint64 readed)
{
    const int index = IndexOf(item);
    if (index < 0)
        return;
    // Example: 512 of 2048 bytes gives 25. With an unknown total of 0, the last percentage is
    // kept.
    if (totalSize > 0)
        item->ProgressPercent = static_cast<int>(readed * 100 / totalSize);
    // The text fetch of a pending redirect moves the percentage but is not reported.
    if (FParent && FParent->OnProgress && !item->RedirectOptions.YesINeedRedirect)
        FParent->OnProgress(this, index, totalSize, readed);
}

void TDownloadList::RelayDoneFile(TDownloadItem* item, const QString& fileName, qint64 fileSize)
{
    const int index = IndexOf(item);
    // A file result of zero size is not relayed as finished.
    if (index >= 0 && fileSize != 0 && FParent && FParent->OnFinishedEvent)
        FParent->OnFinishedEvent(this, index, fileName, QString(), fileSize);
}

void TDownloadList::RelayDoneString(TDownloadItem* item, const QString& result)
{
    const int index = IndexOf(item);
    if (index >= 0 && FParent && FParent->OnFinishedEvent)
        FParent->OnFinishedEvent(this, index, QString(), result, result.size());
}

void TDownloadList::RelayStateChanged(TDownloadItem* item, EDownloadState state)
{
    const int index = IndexOf(item);
    if (index >= 0) {
        // The file keeps only whether a task is finished: other states change nothing there.
        if (FItemList[index].KeptFinished != (state == KFinished)) {
            FItemList[index].KeptFinished = state == KFinished;
            Tell(TListChange::KPut, index);
        }
        if (FParent && FParent->OnStateChanged)
            FParent->OnStateChanged(this, index, state);
    }
    // This runs even when the item is no longer listed, because a finished task frees a slot for
    // the scheduler.
    if (state == KFinished && FParent)
        FParent->Resume();
}

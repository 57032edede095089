#include "download/DownloadListStore.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>

#include "common/DebugLog.h"

namespace
{
// After a failed write the whole list is tried again this much later.
constexpr int KRetryDelayMs = 5000;
// A journal longer than the list, and than this many lines, is folded into the list file.
constexpr qsizetype KJournalFoldLines = 256;

QString NewJournalId()
{
    return QString::number(QRandomGenerator::system()->generate64(), 16);
}

void Log(const QString& line)
{
    DebugLog::LogTag(QStringLiteral("DownloadList"), line);
}
} // namespace

TDownloadListStore::TDownloadListStore(TDownloadList& list, QString fileName, QObject* parent)
    : QObject(parent), FList(&list), FFileName(std::move(fileName))
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TDownloadListStore::Flush);
    FList->SetWatcher(this);
}

TDownloadListStore::~TDownloadListStore()
{
    Flush();
    Detach();
}

QString TDownloadListStore::JournalFileOf(const QString& listFile)
{
    return listFile + QStringLiteral(".journal");
}

TDownloadListLoad TDownloadListStore::Load()
{
    QList<TDownloadListRecord> records;
    QString journalId;
    const TDownloadListLoad load = ReadDownloadListFile(FFileName, records, &journalId);
    if (load.Ok) {
        QFile journal(JournalFileOf(FFileName));
        if (journal.open(QIODevice::ReadOnly)) {
            const TJournalReplay replay = ReplayJournal(journal.readAll(), journalId, records);
            if (replay.Stale)
                Log(QStringLiteral("%1 belongs to an older list; not replayed").arg(journal.fileName()));
            else if (!replay.Problem.isEmpty())
                Log(QStringLiteral("%1: %2 changes replayed, then %3")
                        .arg(journal.fileName())
                        .arg(replay.Applied)
                        .arg(replay.Problem));
        }
    }
    FList->SetWatcher(nullptr);
    FList->AppendRecords(records);
    FList->SetWatcher(this);
    // The list on disk no longer matches what is in memory until the next save.
    FSaveDue = true;
    return load;
}

bool TDownloadListStore::Save()
{
    FTimer.stop();
    if (!FList)
        return false;
    const QString journalId = NewJournalId();
    ++FWriteCount;
    if (!WriteDownloadListFile(FFileName, FList->Records(), journalId))
        return Failed(QStringLiteral("cannot write the download list %1").arg(FFileName));
    // The old journal belongs to the old list file: were it left, its ID would not match.
    QFile::remove(JournalFileOf(FFileName));
    FJournalId = journalId;
    FJournalStarted = false;
    FPending.clear();
    FJournalLines = 0;
    FSaveDue = false;
    return true;
}

bool TDownloadListStore::Flush()
{
    FTimer.stop();
    if (!FList)
        return true;
    if (FSaveDue || FJournalId.isEmpty() || FJournalLines > std::max<qsizetype>(KJournalFoldLines, FList->ItemCount()))
        return Save();
    return FPending.isEmpty() || AppendToJournal();
}

void TDownloadListStore::Detach()
{
    FTimer.stop();
    if (FList)
        FList->SetWatcher(nullptr);
    FList = nullptr;
}

void TDownloadListStore::TaskChanged(const TListChange& change)
{
    if (!FSaveDue) {
        FPending += EncodeListChange(change);
        ++FJournalLines;
    }
    Schedule();
}

void TDownloadListStore::ListReplaced()
{
    FSaveDue = true;
    FPending.clear();
    Schedule();
}

void TDownloadListStore::ListDestroyed()
{
    Flush();
    Detach();
}

void TDownloadListStore::Schedule()
{
    // The first change of a burst sets the time; the others ride along with it.
    if (!FTimer.isActive())
        FTimer.start(KWriteDelayMs);
}

bool TDownloadListStore::AppendToJournal()
{
    const QString fileName = JournalFileOf(FFileName);
    const QByteArray path = QFile::encodeName(fileName);
    // The first lines after a save start the journal afresh, whatever an older one left.
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (FJournalStarted ? 0 : O_TRUNC), 0600);
    if (fd < 0)
        return Failed(QStringLiteral("cannot open %1").arg(fileName));
    const off_t before = ::lseek(fd, 0, SEEK_END);
    const QByteArray bytes = (FJournalStarted ? QByteArray() : JournalHead(FJournalId)) + FPending;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // The lines must reach the disk before the program can be said to have kept them.
    const bool ok = done == bytes.size() && ::fdatasync(fd) == 0;
    if (!ok && before >= 0 && ::ftruncate(fd, before) != 0)
        Log(QStringLiteral("cannot cut %1 back after a failed write").arg(fileName));
    ::close(fd);
    ++FWriteCount;
    if (!ok)
        return Failed(QStringLiteral("cannot write %1").arg(fileName));
    FJournalStarted = true;
    FPending.clear();
    return true;
}

bool TDownloadListStore::Failed(const QString& reason)
{
    Log(reason);
    // The journal may now miss lines: only the whole list can be trusted next.
    FSaveDue = true;
    FPending.clear();
    if (FList)
        FTimer.start(KRetryDelayMs);
    emit WriteFailed(reason);
    return false;
}

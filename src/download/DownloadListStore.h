#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "download/DownloadList.h"

// Keeps a download list on disk as it changes, so that however the program ends (a crash,
// a kill, a power cut) at most the last second of changes is lost. Each change becomes a
// line of a journal beside the list file ("FILE.journal"); the lines of a second go out in
// one write. The whole list is written only when it is loaded, saved on purpose, cleared or
// when the journal has grown past the list, so one task's change never rewrites a long
// list. Progress is no change here: the partial file and its resume record carry it.
class TDownloadListStore final : public QObject, private TDownloadListWatcher
{
    Q_OBJECT

public:
    // The longest a change waits before it is written.
    static constexpr int KWriteDelayMs = 1000;

    TDownloadListStore(TDownloadList& list, QString fileName, QObject* parent = nullptr);
    ~TDownloadListStore() override;
    Q_DISABLE_COPY_MOVE(TDownloadListStore)

    const QString& FileName() const { return FFileName; }
    static QString JournalFileOf(const QString& listFile);

    // Appends the tasks of the list file with its journal replayed over them. Nothing is
    // written: call Save once the loaded list is as it should be kept.
    TDownloadListLoad Load();
    // Writes the whole list as a new list file and starts an empty journal.
    bool Save();
    // Writes the changes that wait, now.
    bool Flush();
    // Stops watching the list: what happens to it from now on is not kept (a quit that
    // empties the list in memory after saving it). A list that is freed first writes what
    // waits and detaches the store itself.
    void Detach();

    // How many writes went to disk, journal appends and whole lists alike.
    int WriteCount() const { return FWriteCount; }

signals:
    // A write failed; the store tries again with the whole list at the next change.
    void WriteFailed(const QString& reason);

private:
    void TaskChanged(const TListChange& change) override;
    void ListReplaced() override;
    void ListDestroyed() override;
    void Schedule();
    bool AppendToJournal();
    bool Failed(const QString& reason);

    TDownloadList* FList;
    const QString FFileName;
    QTimer FTimer;
    QString FJournalId;  // the ID the list file on disk names its journal by
    QByteArray FPending; // encoded changes not yet written
    qsizetype FJournalLines = 0;
    bool FJournalStarted = false; // the journal of FJournalId has its head on disk
    bool FSaveDue = false;        // the whole list is to be written instead of the journal
    int FWriteCount = 0;
};

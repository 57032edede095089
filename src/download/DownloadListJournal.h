#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "download/DownloadListFile.h"

// One change of the download list, as the journal beside the list file keeps it, so that
// a change costs one short line instead of a rewrite of the whole list.
struct TListChange
{
    enum EKind
    {
        KAdd,      // Record appended at the end
        KRemove,   // the task at A removed
        KExchange, // the tasks at A and B swapped
        KPut,      // the task at A now reads Record
    };
    EKind Kind = KAdd;
    int A = -1;
    int B = -1;
    TDownloadListRecord Record;

    bool operator==(const TListChange&) const = default;
};

// The journal is a text file of one JSON object a line: a head naming the list file it
// belongs to ({"journal":1,"list":"ID"}), then one change a line. A line is written whole
// or, when the program died while writing it, is the torn last line, which is dropped.
QByteArray JournalHead(const QString& listId);
QByteArray EncodeListChange(const TListChange& change);
std::optional<TListChange> DecodeListChange(const QByteArray& line);

// Applies a change to the records; false (records untouched) when it does not fit them.
bool ApplyListChange(QList<TDownloadListRecord>& records, const TListChange& change);

// What replaying a journal gave.
struct TJournalReplay
{
    int Applied = 0;
    bool Stale = false; // the journal belongs to another list file and was not applied
    QString Problem;    // why the replay stopped early; empty when every line was applied
};
// Replays the journal's changes over the records of the list file whose ID is listId, in
// order, stopping at the first line that cannot be read or does not fit (what came before
// it stays applied). The journal comes from disk and is taken as untrusted.
TJournalReplay ReplayJournal(const QByteArray& journal, const QString& listId, QList<TDownloadListRecord>& records);

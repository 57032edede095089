#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "download/DownloadTypes.h"
#include "search/uUrlInfo.h"

// How loading a list file went.
struct TDownloadListLoad
{
    bool Ok = true;
    QString Error;  // why not, for the user
    QString KeptAs; // where a damaged file was moved (empty when it stayed)
};

// One task as the saved download list keeps it.
struct TDownloadListRecord
{
    QString URL; // the address the task was added with, trimmed
    QString FileName;
    QString Caption;
    TUrlInfo Record; // kept as the task's comment lines (see TaskRecordLines.h)
    EDownloadState State = KReady;
    TRedirOptions RedirectOptions; // the redirect as given when the task was added

    bool operator==(const TDownloadListRecord&) const = default;
};

// The download list file: [Global] ItemCount, then one section per task named by its
// position ([0], [1], ...) with URL, FileName, Caption, Comment (comma text), State,
// INeedRedirect, RedirectTheme and RedirectURL. [Global] JournalId names the journal of
// later changes that belongs to this file (see DownloadListJournal.h); older files have none.
// How a stored number reads back: a task is finished or waiting, an unknown redirect theme
// is the video site's.
EDownloadState KeptState(int value);
ERedirectTheme RedirectThemeOf(int value);

// The text of a list file with these tasks and, when not empty, the ID of its journal.
QString DownloadListText(const QList<TDownloadListRecord>& records, const QString& journalId = QString());
// Writes it to fileName atomically; false when it could not be written.
bool WriteDownloadListFile(const QString& fileName, const QList<TDownloadListRecord>& records,
                           const QString& journalId = QString());

// What the text of a list file holds. The file comes from disk, so it is taken as untrusted:
// a count beyond the sections present, missing sections and numbers out of range do not
// produce junk tasks.
struct TDownloadListContent
{
    QList<TDownloadListRecord> Records;
    QString JournalId;
    // Why the text is no saved list; empty when it is one. Tells a damaged file from an
    // empty list: NUL bytes (binary data, UTF-16 or UTF-32 text), or a [Global] ItemCount
    // that is missing, not a number, negative or beyond the sections present. A blank text
    // is an empty list.
    QString Problem;
};
TDownloadListContent ReadDownloadListText(const QString& text);
// The same of a file's bytes, decoded as TMemIniFile decodes them.
TDownloadListContent ReadDownloadListContent(const QByteArray& bytes);

// Reads a list file into records (and the ID of its journal). A missing file is an empty
// list. A damaged one gives no records and fails: it is moved aside (see
// KeepDamagedListFile) so that the next save cannot replace it.
TDownloadListLoad ReadDownloadListFile(const QString& fileName, QList<TDownloadListRecord>& records,
                                       QString* journalId = nullptr);

// Renames a damaged list file to "FILE.damaged-YYYYMMDD-HHMMSS" beside it, so that it is
// neither loaded again nor replaced by the next save; returns the new name, empty when the
// file could not be renamed.
QString KeepDamagedListFile(const QString& fileName);

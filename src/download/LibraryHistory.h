#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One MP3 the program wrote.
struct TLibraryRecord
{
    QString Id; // the video identifier on the site
    QString Title;
    QString Artist;
    QString Path;   // the MP3 file, absolute
    QDateTime Date; // when it was written, UTC
    int Bitrate = 0;

    bool operator==(const TLibraryRecord&) const = default;
};

// The history file holds one JSON object a line. It comes from disk, where the other program
// may have written it: a line that is not a whole record is skipped, never fatal.
QByteArray EncodeLibraryRecord(const TLibraryRecord& record);
std::optional<TLibraryRecord> DecodeLibraryRecord(const QByteArray& line);

struct TLibraryRead
{
    QList<TLibraryRecord> Records; // oldest first
    int Skipped = 0;               // lines that were not records
};
TLibraryRead ReadLibraryHistory(const QByteArray& text);
QByteArray LibraryHistoryText(const QList<TLibraryRecord>& records);

// What the history knows of a video: its newest record whose file is still there, else its
// newest record at all (the file was moved or deleted since).
struct TLibraryEntry
{
    TLibraryRecord Record;
    bool FileExists = false;
};
std::optional<TLibraryEntry> FindInLibrary(const QList<TLibraryRecord>& records, const QString& id);

// The history file, shared by varnelo and varnelo-cli. Every change reads the file as it is
// now under a lock file, changes that and replaces the file atomically, so neither program
// loses what the other recorded meanwhile.
class TLibraryHistory final
{
public:
    explicit TLibraryHistory(const QString& fileName) : FFileName(fileName) {}

    const QString& FileName() const { return FFileName; }
    // The records as the file holds them now; none when it is missing or unreadable.
    TLibraryRead Load() const;
    // Records a written MP3; an older record of the same file gives way to it.
    bool Add(const TLibraryRecord& record);
    // Removes the record (never the file).
    bool Forget(const TLibraryRecord& record);
    // Why the last change failed, in plain words.
    const QString& ErrorText() const { return FErrorText; }

private:
    // The records as the file holds them now (none when it is missing); nullopt, with the
    // reason in error, when it is there but cannot be read.
    std::optional<TLibraryRead> Read(QString& error) const;
    template <typename TChange>
    bool Change(const TChange& change);

    QString FFileName;
    QString FErrorText;
};

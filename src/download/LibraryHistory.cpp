/*
 * Stores the library history as lines of compact JSON and changes it under a lock file that
 * another program also uses. Encode and Decode turn one record into one line and back, and Decode
 * rejects anything malformed. ReadLibraryHistory and LibraryHistoryText apply them to the whole
 * file. TLibraryHistory::Change locks, rereads the file, applies one change to the record list and
 * writes the whole list back through TAtomicFile; Add and Forget are the two changes.
 */
#include "download/LibraryHistory.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include "common/AtomicFile.h"
#include "common/DebugLog.h"

namespace
{
const QString KId = QStringLiteral("id");
const QString KTitle = QStringLiteral("title");
const QString KArtist = QStringLiteral("artist");
const QString KPath = QStringLiteral("path");
const QString KDate = QStringLiteral("date");
const QString KBitrate = QStringLiteral("bitrate");

// The other program holds the lock only for one read and write of the file.
constexpr int KLockWaitMs = 5000;
// Upper bound, in kbit/s, for a decoded bitrate; any larger value makes the line unreadable.
constexpr int KMaxBitrate = 10000;

void Log(const QString& message)
{
    DebugLog::LogTag(QStringLiteral("LibraryHistory"), message);
}
} // namespace

QByteArray EncodeLibraryRecord(const TLibraryRecord& record)
{
    const QJsonObject object{
        {KId, record.Id},
        {KTitle, record.Title},
        {KArtist, record.Artist},
        {KPath, record.Path},
        {KDate, record.Date.toUTC().toString(Qt::ISODate)},
        {KBitrate, record.Bitrate},
    };
    // Compact JSON holds no newline, so each record is exactly one line; the date is written in
    // UTC ISO form.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<TLibraryRecord> DecodeLibraryRecord(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A missing field reads as empty text, but a field that is present with another JSON type
    // rejects the line.
    const auto text = [&o](const QString& name) -> std::optional<QString> {
        const QJsonValue value = o.value(name);
        if (value.isUndefined())
            return QString();
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    };
    const std::optional<QString> id = text(KId), title = text(KTitle), artist = text(KArtist), path = text(KPath),
                                 date = text(KDate);
    // An empty id or a relative path rejects the line. Title and artist may be missing; a missing
    // date reads as empty text and then fails the validity check below.
    if (!id || !title || !artist || !path || !date || id->isEmpty() || !QFileInfo(*path).isAbsolute())
        return std::nullopt;
    TLibraryRecord record{*id, *title, *artist, *path, QDateTime::fromString(*date, Qt::ISODate), 0};
    if (!record.Date.isValid())
        return std::nullopt;
    record.Date = record.Date.toUTC();
    const QJsonValue bitrate = o.value(KBitrate);
    if (!bitrate.isUndefined()) {
        const double kbits = bitrate.toDouble(-1);
        if (!bitrate.isDouble() || kbits < 0 || kbits > KMaxBitrate || kbits != static_cast<int>(kbits))
            return std::nullopt;
        record.Bitrate = static_cast<int>(kbits);
    }
    return record;
}

TLibraryRead ReadLibraryHistory(const QByteArray& text)
{
    TLibraryRead read;
    for (const QByteArray& line : text.split('\n')) {
        // Blank lines, including the empty piece after the final newline, are skipped without
        // being counted as damaged.
        if (line.trimmed().isEmpty())
            continue;
        if (std::optional<TLibraryRecord> record = DecodeLibraryRecord(line))
            read.Records.append(std::move(*record));
        else
            ++read.Skipped;
    }
    return read;
}

QByteArray LibraryHistoryText(const QList<TLibraryRecord>& records)
{
    QByteArray text;
    for (const TLibraryRecord& record : records)
        text += EncodeLibraryRecord(record);
    return text;
}

std::optional<TLibraryEntry> FindInLibrary(const QList<TLibraryRecord>& records, const QString& id)
{
    std::optional<TLibraryEntry> found;
    // Walks from newest to oldest. The first record whose file exists wins at once; otherwise the
    // newest record of the id is kept with FileExists false. No matching id gives nullopt.
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        if (it->Id != id)
            continue;
        const bool exists = QFileInfo(it->Path).isFile();
        if (exists)
            return TLibraryEntry{*it, true};
        if (!found)
            found = TLibraryEntry{*it, false};
    }
    return found;
}

std::optional<TLibraryRead> TLibraryHistory::Read(QString& error) const
{
    QFile file(FFileName);
    // A missing file is an empty history, not an error.
    if (!file.exists())
        return TLibraryRead();
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(FFileName, file.errorString());
        return std::nullopt;
    }
    TLibraryRead read = ReadLibraryHistory(file.readAll());
    if (read.Skipped > 0)
        Log(QStringLiteral("Skipped %1 damaged lines of %2").arg(read.Skipped).arg(FFileName));
    return read;
}

TLibraryRead TLibraryHistory::Load() const
{
    QString error;
    std::optional<TLibraryRead> read = Read(error);
    if (!read)
        Log(error);
    // An unreadable file is logged and reads as an empty history.
    return read.value_or(TLibraryRead());
}

template <typename TChange>
bool TLibraryHistory::Change(const TChange& change)
{
    QLockFile lock(FFileName + QStringLiteral(".lock"));
    // After the wait times out, the change is still written, only without the lock; the lock is
    // released when the lock object leaves scope.
    if (!lock.tryLock(KLockWaitMs))
        Log(QStringLiteral("Writing without the lock: ") + FFileName);
    // A file that is there but cannot be read is never replaced: its records would be lost.
    std::optional<TLibraryRead> read = Read(FErrorText);
    if (!read) {
        Log(FErrorText);
        return false;
    }
    QList<TLibraryRecord> records = std::move(read->Records);
    change(records);
    TAtomicFile file;
    // The whole list is written again, so records that the other program added and that Read just
    // picked up are kept.
    if (!file.Open(FFileName, {.Sync = false, .CreateFolder = true}) || !file.Write(LibraryHistoryText(records)) ||
        !file.Commit()) {
        FErrorText = file.ErrorText();
        Log(QStringLiteral("Cannot write %1: %2").arg(FFileName, FErrorText));
        return false;
    }
    // A success clears the text of an earlier failure.
    FErrorText.clear();
    return true;
}

bool TLibraryHistory::Add(const TLibraryRecord& record)
{
    return Change([&record](QList<TLibraryRecord>& records) {
        // Drops every older record with the same path before appending, so the newest record of a
        // file comes last; records of the same id at other paths stay.
        records.removeIf([&record](const TLibraryRecord& r) { return r.Path == record.Path; });
        records.append(record);
    });
}

bool TLibraryHistory::Forget(const TLibraryRecord& record)
{
    // The defaulted operator== compares every field, so only an exactly equal record is removed; a
    // record the other program changed meanwhile stays.
    return Change([&record](QList<TLibraryRecord>& records) { records.removeAll(record); });
}

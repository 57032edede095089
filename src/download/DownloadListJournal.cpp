/*
 * Writes changes to the download list as one-line JSON objects, reads them back, and replays a
 * journal over the records read from the list file. JournalHead gives the first line, naming the
 * list file's ID. EncodeListChange gives each line after it. ReplayJournal checks the head against
 * the ID, then passes each line through DecodeListChange and ApplyListChange in order. It stops at
 * the first line that fails; the changes before it stay applied. A task's fields use the list
 * file's key names, and unknown numbers fall back to the same defaults.
 */
#include "download/DownloadListJournal.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "download/TaskRecordLines.h"

namespace
{
const QString KJournal = QStringLiteral("journal");
const QString KList = QStringLiteral("list");
const QString KOp = QStringLiteral("op");
const QString KA = QStringLiteral("a");
const QString KB = QStringLiteral("b");
const QString KTask = QStringLiteral("task");

// Indexed by TListChange::EKind, so the order must match the enum: KAdd is "add", KPut is "put".
// DecodeListChange searches it by name.
const char* const KOpNames[] = {"add", "remove", "exchange", "put"};

// Holds the same fields as a task section of the list file. Comment is the comma text of the
// task's comment lines; State and RedirectTheme are written as plain integers.
QJsonObject TaskObject(const TDownloadListRecord& r)
{
    return {
        {QStringLiteral("URL"), r.URL},
        {QStringLiteral("FileName"), r.FileName},
        {QStringLiteral("Caption"), r.Caption},
        {QStringLiteral("Comment"), TaskComment(r.Record).CommaText()},
        {QStringLiteral("State"), static_cast<int>(r.State)},
        {QStringLiteral("INeedRedirect"), r.RedirectOptions.YesINeedRedirect},
        {QStringLiteral("RedirectTheme"), static_cast<int>(r.RedirectOptions.RedirectTheme)},
        {QStringLiteral("RedirectURL"), r.RedirectOptions.RedirectURL},
    };
}

// As the list file's reader takes a task: unknown numbers become the defaults.
TDownloadListRecord RecordOf(const QJsonObject& o)
{
    TDownloadListRecord r;
    r.URL = o.value(QStringLiteral("URL")).toString();
    r.FileName = o.value(QStringLiteral("FileName")).toString();
    r.Caption = o.value(QStringLiteral("Caption")).toString();
    // The comma text is split into name-value pairs before the record is rebuilt from them.
    TNameValueList comment;
    comment.SetCommaText(o.value(QStringLiteral("Comment")).toString());
    r.Record = UrlInfoOfComment(comment);
    // A missing or non-numeric State reads as KReady; any number other than KFinished also becomes
    // KReady.
    r.State = KeptState(o.value(QStringLiteral("State")).toInt(KReady));
    // A missing INeedRedirect reads as false.
    r.RedirectOptions.YesINeedRedirect = o.value(QStringLiteral("INeedRedirect")).toBool();
    r.RedirectOptions.RedirectTheme = RedirectThemeOf(o.value(QStringLiteral("RedirectTheme")).toInt(KYouTube));
    r.RedirectOptions.RedirectURL = o.value(QStringLiteral("RedirectURL")).toString();
    return r;
}

// Gives nullopt for text that is not valid JSON, or whose top level is not an object, such as an
// array or a torn line like {"op":"ad.
std::optional<QJsonObject> ObjectOf(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QByteArray Line(const QJsonObject& object)
{
    // The compact form has no line breaks, so the '\n' ends the change and each change is exactly
    // one journal line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
} // namespace

QByteArray JournalHead(const QString& listId)
{
    return Line({{KJournal, 1}, {KList, listId}});
}

QByteArray EncodeListChange(const TListChange& change)
{
    // An exchange of tasks 2 and 5 holds only op, a=2 and b=5. An add holds only op and task.
    QJsonObject object{{KOp, QLatin1String(KOpNames[change.Kind])}};
    if (change.Kind != TListChange::KAdd)
        object.insert(KA, change.A);
    if (change.Kind == TListChange::KExchange)
        object.insert(KB, change.B);
    if (change.Kind == TListChange::KAdd || change.Kind == TListChange::KPut)
        object.insert(KTask, TaskObject(change.Record));
    return Line(object);
}

std::optional<TListChange> DecodeListChange(const QByteArray& line)
{
    const std::optional<QJsonObject> object = ObjectOf(line);
    if (!object)
        return std::nullopt;
    const QString op = object->value(KOp).toString();
    TListChange change;
    int kind = 0;
    // An unknown or missing op leaves kind at 4, and the line is rejected.
    while (kind < 4 && op != QLatin1String(KOpNames[kind]))
        ++kind;
    if (kind == 4)
        return std::nullopt;
    change.Kind = static_cast<TListChange::EKind>(kind);
    const auto index = [&object](const QString& key) {
        const QJsonValue value = object->value(key);
        // Only a JSON number from 0 to INT_MAX is an index. Anything else, such as -1, "3" as a
        // string or a missing key, gives -1 and the line is rejected.
        return value.isDouble() && value.toDouble() >= 0 && value.toDouble() <= INT_MAX ? value.toInt() : -1;
    };
    if (change.Kind != TListChange::KAdd && (change.A = index(KA)) < 0)
        return std::nullopt;
    if (change.Kind == TListChange::KExchange && (change.B = index(KB)) < 0)
        return std::nullopt;
    if (change.Kind == TListChange::KAdd || change.Kind == TListChange::KPut) {
        if (!object->value(KTask).isObject())
            return std::nullopt;
        change.Record = RecordOf(object->value(KTask).toObject());
    }
    return change;
}

bool ApplyListChange(QList<TDownloadListRecord>& records, const TListChange& change)
{
    // A failing change returns before touching records, so a rejected line leaves them as they
    // were.
    const auto inside = [&records](int index) { return index >= 0 && index < records.size(); };
    switch (change.Kind) {
    case TListChange::KAdd:
        records.append(change.Record);
        return true;
    case TListChange::KRemove:
        if (!inside(change.A))
            return false;
        records.removeAt(change.A);
        return true;
    case TListChange::KExchange:
        if (!inside(change.A) || !inside(change.B))
            return false;
        // Exchanging a task with itself fits and leaves the list unchanged.
        records.swapItemsAt(change.A, change.B);
        return true;
    case TListChange::KPut:
        if (!inside(change.A))
            return false;
        records[change.A] = change.Record;
        return true;
    }
    // Reached only for a Kind outside the enum.
    return false;
}

TJournalReplay ReplayJournal(const QByteArray& journal, const QString& listId, QList<TDownloadListRecord>& records)
{
    TJournalReplay replay;
    const QList<QByteArray> lines = journal.split('\n');
    const std::optional<QJsonObject> head = ObjectOf(lines.value(0));
    // An empty listId is always stale, so a list file without a JournalId never takes a journal's
    // changes.
    if (!head || head->value(KJournal).toInt() != 1 || head->value(KList).toString() != listId || listId.isEmpty()) {
        replay.Stale = true;
        return replay;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const bool last = i == lines.size() - 1;
        // The file ends with a line break, so the last piece is empty unless it was torn.
        if (last && lines[i].isEmpty())
            break;
        const std::optional<TListChange> change = DecodeListChange(lines[i]);
        if (!change) {
            replay.Problem = last ? QStringLiteral("its last line was cut off")
                                  : QStringLiteral("line %1 cannot be read").arg(i + 1);
            break;
        }
        if (!ApplyListChange(records, *change)) {
            replay.Problem = QStringLiteral("line %1 does not fit the list").arg(i + 1);
            break;
        }
        ++replay.Applied;
    }
    return replay;
}

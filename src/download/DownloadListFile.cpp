#include "download/DownloadListFile.h"

#include <algorithm>
#include <vector>

#include <QDateTime>
#include <QFile>

#include "common/AtomicFile.h"
#include "common/DebugLog.h"
#include "common/MemIniFile.h"
#include "common/TextFunctions.h"
#include "download/TaskRecordLines.h"

namespace
{
const QString KGlobal = QStringLiteral("Global");
const QString KItemCount = QStringLiteral("ItemCount");
const QString KJournalId = QStringLiteral("JournalId");
const QString KURL = QStringLiteral("URL");
const QString KFileName = QStringLiteral("FileName");
const QString KCaption = QStringLiteral("Caption");
const QString KComment = QStringLiteral("Comment");
const QString KState = QStringLiteral("State");
const QString KINeedRedirect = QStringLiteral("INeedRedirect");
const QString KRedirectTheme = QStringLiteral("RedirectTheme");
const QString KRedirectURL = QStringLiteral("RedirectURL");

// An INI value is one line: a line break inside a value (a scraped title may hold one)
// would cut the rest of the task's data off, so it is written as a blank.
QString OneLine(QString value)
{
    for (QChar& c : value)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return value;
}
} // namespace

ERedirectTheme RedirectThemeOf(int value)
{
    switch (value) {
    case KDirect:
        return KDirect;
    case KCustom:
        return KCustom;
    default:
        return KYouTube;
    }
}

EDownloadState KeptState(int value)
{
    return value == KFinished ? KFinished : KReady;
}

QString DownloadListText(const QList<TDownloadListRecord>& records, const QString& journalId)
{
    // Written as TMemIniFile writes a file, straight from the records: a long list would
    // otherwise be built as an INI file of a million entries first.
    QString text;
    text.reserve(records.size() * 320);
    const auto line = [&text](const QString& key, const QString& value) {
        text += key;
        text += u'=';
        text += value;
        text += u'\n';
    };
    text += u'[' + KGlobal + QStringLiteral("]\n");
    line(KItemCount, QString::number(records.size()));
    if (!journalId.isEmpty())
        line(KJournalId, journalId);
    text += u'\n';
    for (qsizetype i = 0; i < records.size(); ++i) {
        const TDownloadListRecord& r = records[i];
        text += u'[' + QString::number(i) + QStringLiteral("]\n");
        line(KURL, OneLine(r.URL));
        line(KFileName, OneLine(r.FileName));
        line(KCaption, OneLine(r.Caption));
        line(KComment, OneLine(TaskComment(r.Record).CommaText()));
        line(KState, QString::number(r.State));
        line(KINeedRedirect, r.RedirectOptions.YesINeedRedirect ? QStringLiteral("1") : QStringLiteral("0"));
        line(KRedirectTheme, QString::number(r.RedirectOptions.RedirectTheme));
        line(KRedirectURL, OneLine(r.RedirectOptions.RedirectURL));
        text += u'\n';
    }
    return text;
}

bool WriteDownloadListFile(const QString& fileName, const QList<TDownloadListRecord>& records, const QString& journalId)
{
    // A crash or a full disk leaves the previous file whole.
    return WriteFileAtomically(fileName, DownloadListText(records, journalId).toUtf8());
}

namespace
{
// The keys the reader takes, in any section; other keys are left alone.
enum EListKey
{
    KeyURL,
    KeyFileName,
    KeyCaption,
    KeyComment,
    KeyState,
    KeyINeedRedirect,
    KeyRedirectTheme,
    KeyRedirectURL,
    KeyItemCount,
    KeyJournalId,
    KListKeyCount
};

int ListKeyOf(QStringView name)
{
    static const QString* const keys[KListKeyCount] = {&KURL,       &KFileName,      &KCaption,       &KComment,
                                                       &KState,     &KINeedRedirect, &KRedirectTheme, &KRedirectURL,
                                                       &KItemCount, &KJournalId};
    // The length first: a list has millions of lines, and no two keys share more than one.
    for (int k = 0; k < KListKeyCount; ++k)
        if (name.size() == keys[k]->size() && name.compare(*keys[k], Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

// The values of one section, the first of each key (as an INI reader looks them up).
struct TSectionValues
{
    QString Values[KListKeyCount];
    bool Set[KListKeyCount] = {};
};

// The sections by name. The tasks' sections "[0]", "[1]", ... come in order in a list the
// program wrote: those go to a vector, any other name to a hash.
class TSections
{
public:
    TSectionValues& operator[](QStringView name)
    {
        bool isNumber = false;
        const qsizetype number = name.toLongLong(&isNumber);
        const qsizetype next = static_cast<qsizetype>(FNumbered.size());
        // Only the form QString::number gives ("7", not "07" or "+7") is that task's section.
        if (isNumber && number >= 0 && number <= next && name == QString::number(number) &&
            (number < next || !FNamed.contains(name.toString()))) {
            if (number == next)
                FNumbered.emplace_back();
            return FNumbered[static_cast<size_t>(number)];
        }
        return FNamed[name.toString().toCaseFolded()];
    }
    const TSectionValues* Task(qsizetype i) const
    {
        if (i < static_cast<qsizetype>(FNumbered.size()))
            return &FNumbered[static_cast<size_t>(i)];
        const auto it = FNamed.constFind(QString::number(i));
        return it == FNamed.cend() ? nullptr : &*it;
    }
    TSectionValues TakeNamed(const QString& name) { return FNamed.take(name.toCaseFolded()); }
    qsizetype Count() const { return static_cast<qsizetype>(FNumbered.size()) + FNamed.size(); }

private:
    std::vector<TSectionValues> FNumbered;
    QHash<QString, TSectionValues> FNamed;
};

TDownloadListRecord RecordOf(const TSectionValues& v)
{
    const auto integer = [&v](EListKey key, int defaultValue) { return SafeStrToInt(v.Values[key], defaultValue); };
    TDownloadListRecord r;
    r.URL = v.Values[KeyURL];
    r.FileName = v.Values[KeyFileName];
    r.Caption = v.Values[KeyCaption];
    r.Record = UrlInfoOfCommaText(v.Values[KeyComment]);
    r.State = KeptState(integer(KeyState, KReady));
    r.RedirectOptions.YesINeedRedirect = integer(KeyINeedRedirect, 0) != 0;
    r.RedirectOptions.RedirectTheme = RedirectThemeOf(integer(KeyRedirectTheme, KYouTube));
    r.RedirectOptions.RedirectURL = v.Values[KeyRedirectURL];
    return r;
}
} // namespace

// One pass over the text that keeps only what a task needs: a list of 100 000 tasks would
// otherwise be held as a million strings of a general INI reader first. The reading is that
// of TMemIniFile: trimmed lines, ";" comments, names without regard to case, sections of
// one name merged, the first of a key wins.
TDownloadListContent ReadDownloadListText(const QString& text)
{
    TSections sections;
    TSectionValues* current = nullptr;
    ReadIniLines(
        text, [&](QStringView name) { current = &sections[name]; },
        [&](QStringView name, QStringView value) {
            const int key = current ? ListKeyOf(name) : -1;
            if (key >= 0 && !current->Set[key]) {
                current->Set[key] = true;
                current->Values[key] = value.toString();
            }
        });

    TDownloadListContent content;
    const qsizetype allSections = sections.Count();
    const TSectionValues global = sections.TakeNamed(KGlobal);
    content.JournalId = global.Values[KeyJournalId];
    const QString& countText = global.Values[KeyItemCount];
    const qsizetype taskSections = sections.Count();
    bool isNumber = false;
    const int count = countText.toInt(&isNumber);
    if (text.trimmed().isEmpty())
        ; // an empty list
    else if (countText.isEmpty())
        content.Problem = QStringLiteral("it has no [%1] %2").arg(KGlobal, KItemCount);
    else if (!isNumber || count < 0)
        content.Problem = QStringLiteral("%1 \"%2\" is no count").arg(KItemCount, countText.left(40));
    else if (count > taskSections)
        content.Problem =
            QStringLiteral("%1 is %2 but it holds %3 task sections").arg(KItemCount).arg(count).arg(taskSections);
    // A count larger than the file's sections would only make empty tasks (or a long loop).
    const qsizetype readable = std::min<qsizetype>(SafeStrToInt(countText, 0), allSections);
    content.Records.reserve(std::max<qsizetype>(readable, 0));
    for (int i = 0; i < readable; ++i) {
        if (const TSectionValues* section = sections.Task(i))
            content.Records.append(RecordOf(*section));
    }
    return content;
}

TDownloadListContent ReadDownloadListContent(const QByteArray& bytes)
{
    if (bytes.contains('\0')) {
        TDownloadListContent content;
        content.Problem = QStringLiteral("it holds NUL bytes (not UTF-8 text)");
        return content;
    }
    return ReadDownloadListText(TMemIniFile::DecodeText(bytes));
}

TDownloadListLoad ReadDownloadListFile(const QString& fileName, QList<TDownloadListRecord>& records, QString* journalId)
{
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()), QString()};
    const TDownloadListContent content = ReadDownloadListContent(file.readAll());
    const QString& problem = content.Problem;
    if (!problem.isEmpty()) {
        const QString keptAs = KeepDamagedListFile(fileName);
        const QString error = QStringLiteral("the download list %1 is damaged: %2").arg(fileName, problem);
        DebugLog::LogTag(QStringLiteral("DownloadList"),
                         error + (keptAs.isEmpty() ? QStringLiteral("; it could not be moved aside")
                                                   : QStringLiteral("; kept as ") + keptAs));
        return {false, error, keptAs};
    }
    records = content.Records;
    if (journalId)
        *journalId = content.JournalId;
    return {};
}

QString KeepDamagedListFile(const QString& fileName)
{
    const QString stem = fileName + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A second damaged file within the same second gets a number.
    for (int n = 0; n < 100; ++n) {
        const QString target = n == 0 ? stem : stem + u'-' + QString::number(n);
        if (!QFile::exists(target))
            return QFile::rename(fileName, target) ? target : QString();
    }
    return QString();
}

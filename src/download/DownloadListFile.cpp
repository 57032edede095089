#include "download/DownloadListFile.h"

#include <algorithm>

#include <QDateTime>
#include <QFile>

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

void WriteDownloadListRecords(const QList<TDownloadListRecord>& records, TMemIniFile& ini)
{
    ini.WriteInteger(KGlobal, KItemCount, static_cast<int>(records.size()));
    for (int i = 0; i < records.size(); ++i) {
        const TDownloadListRecord& r = records[i];
        const QString section = QString::number(i);
        ini.WriteString(section, KURL, OneLine(r.URL));
        ini.WriteString(section, KFileName, OneLine(r.FileName));
        ini.WriteString(section, KCaption, OneLine(r.Caption));
        ini.WriteString(section, KComment, OneLine(TaskComment(r.Record).CommaText()));
        ini.WriteInteger(section, KState, r.State);
        ini.WriteBool(section, KINeedRedirect, r.RedirectOptions.YesINeedRedirect);
        ini.WriteInteger(section, KRedirectTheme, r.RedirectOptions.RedirectTheme);
        ini.WriteString(section, KRedirectURL, OneLine(r.RedirectOptions.RedirectURL));
    }
}

QList<TDownloadListRecord> ReadDownloadListRecords(const TMemIniFile& ini)
{
    QList<TDownloadListRecord> records;
    // A count larger than the file's sections would only make empty tasks (or a long loop).
    const qsizetype sections = ini.SectionCount();
    const qsizetype count = std::min<qsizetype>(ini.ReadInteger(KGlobal, KItemCount, 0), sections);
    for (int i = 0; i < count; ++i) {
        const QString section = QString::number(i);
        // One look-up per section: a list of a thousand tasks loads in a blink.
        const TNameValueList values(ini.ReadSectionValues(section));
        if (values.IsEmpty() && !ini.SectionExists(section))
            continue;
        auto integer = [&values](const QString& key, int defaultValue) {
            return SafeStrToInt(values.Values(key), defaultValue);
        };
        TDownloadListRecord r;
        r.URL = values.Values(KURL);
        r.FileName = values.Values(KFileName);
        r.Caption = values.Values(KCaption);
        TNameValueList comment;
        comment.SetCommaText(values.Values(KComment));
        r.Record = UrlInfoOfComment(comment);
        r.State = KeptState(integer(KState, KReady));
        r.RedirectOptions.YesINeedRedirect = integer(KINeedRedirect, 0) != 0;
        r.RedirectOptions.RedirectTheme = RedirectThemeOf(integer(KRedirectTheme, KYouTube));
        r.RedirectOptions.RedirectURL = values.Values(KRedirectURL);
        records.append(r);
    }
    return records;
}

QString DownloadListJournalId(const TMemIniFile& ini)
{
    return ini.ReadString(KGlobal, KJournalId, QString());
}

void SetDownloadListJournalId(TMemIniFile& ini, const QString& id)
{
    ini.WriteString(KGlobal, KJournalId, id);
}

TDownloadListLoad ReadDownloadListFile(const QString& fileName, QList<TDownloadListRecord>& records, QString* journalId)
{
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()), QString()};
    const QByteArray bytes = file.readAll();
    TMemIniFile ini;
    ini.LoadFromFile(fileName);
    const QString problem = DownloadListProblem(bytes, ini);
    if (!problem.isEmpty()) {
        const QString keptAs = KeepDamagedListFile(fileName);
        const QString error = QStringLiteral("the download list %1 is damaged: %2").arg(fileName, problem);
        DebugLog::LogTag(QStringLiteral("DownloadList"),
                         error + (keptAs.isEmpty() ? QStringLiteral("; it could not be moved aside")
                                                   : QStringLiteral("; kept as ") + keptAs));
        return {false, error, keptAs};
    }
    records = ReadDownloadListRecords(ini);
    if (journalId)
        *journalId = DownloadListJournalId(ini);
    return {};
}

QString DownloadListProblem(const QByteArray& bytes, const TMemIniFile& ini)
{
    if (bytes.trimmed().isEmpty())
        return QString();
    if (bytes.contains('\0'))
        return QStringLiteral("it holds NUL bytes (not UTF-8 text)");
    const QString countText = ini.ReadString(KGlobal, KItemCount, QString());
    if (countText.isEmpty())
        return QStringLiteral("it has no [%1] %2").arg(KGlobal, KItemCount);
    bool isNumber = false;
    const int count = countText.toInt(&isNumber);
    if (!isNumber || count < 0)
        return QStringLiteral("%1 \"%2\" is no count").arg(KItemCount, countText.left(40));
    const qsizetype taskSections = ini.SectionCount() - 1;
    if (count > taskSections)
        return QStringLiteral("%1 is %2 but it holds %3 task sections").arg(KItemCount).arg(count).arg(taskSections);
    return QString();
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

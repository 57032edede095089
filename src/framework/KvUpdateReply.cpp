/*
 * Turns the text of an update reply into a TUpdateReply and applies it to the settings. It also
 * keeps the date of the last check and decides what the dialog shows. ParseUpdateReply splits the
 * lines, reads the verdict from the first line of each name, and sorts the setting lines into
 * taken and refused through IsRemoteSettingAllowed. ApplyUpdateReply writes the result, and the
 * date it stores is the one IsUpdateCheckDue later reads back through ParseUpdateDate.
 */
#include "framework/KvUpdateReply.h"

#include <cstdlib>

#include <QHash>
#include <QRegularExpression>
#include <QtGlobal>

#include "common/DebugLog.h"
#include "framework/KvServerUrl.h"
#include "framework/KvSettings.h"

namespace
{
const QString KBannerPrefix = QStringLiteral("Banner.");
const QString KModifyPrefix = QStringLiteral("__MODIFY__.");

bool StartsWith(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Settings that name local files or folders, or decide who the program is and how it
// starts: never changed from outside.
bool IsLocalSetting(const QString& name)
{
    // Names are matched without regard to letter case, so "skin" and "path.music" are caught too.
    static const QStringList exact = {QStringLiteral("TemporaryDir"), QStringLiteral("Skin"),
                                      QStringLiteral("Language"), QStringLiteral("MusicSaveTo")};
    static const QStringList prefixes = {QStringLiteral("Path."), QStringLiteral("App."), QStringLiteral("Setting."),
                                         QStringLiteral("Debug.")};
    for (const QString& e : exact)
        if (name.compare(e, Qt::CaseInsensitive) == 0)
            return true;
    for (const QString& p : prefixes)
        if (StartsWith(name, p))
            return true;
    return false;
}

// 1899-12-30, day 0 of the older date form.
const QDateTime KDayZero(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
} // namespace

// The name may only hold letters, digits, ".", "_" and "-", so it cannot carry "=", "[" or spaces
// into the file.
bool IsRemoteSettingAllowed(const QString& name, const QString& value)
{
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return safeName.match(name).hasMatch() && !value.contains(u'\n') && !value.contains(u'\r') && !IsLocalSetting(name);
}

TUpdateReply ParseUpdateReply(const QString& reply, const QString& magicWord)
{
    TUpdateReply out;
    QHash<QString, QString> first; // by lower-case name: the first line of a name counts
    QList<QPair<QString, QString>> pairs;
    // A line without "=" is skipped; a line with it is split at the first one only, so "a=b=c"
    // gives name "a" and value "b=c".
    for (const QString& line : reply.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        pairs.append({line.left(eq), line.mid(eq + 1)});
        // The list of pairs keeps every line in reply order, repeats included, while the hash
        // keeps only the first value of each name for the verdict.
        if (!first.contains(pairs.last().first.toLower()))
            first.insert(pairs.last().first.toLower(), pairs.last().second);
    }

    // An empty product word never accepts a reply; the echoed word is compared without regard to
    // letter case.
    out.Accepted =
        !magicWord.isEmpty() && first.value(QStringLiteral("magicword")).compare(magicWord, Qt::CaseInsensitive) == 0;
    if (!out.Accepted)
        return out;
    bool ok = false;
    // A result that is not an integer becomes -1, which leads to no verdict being shown.
    const int result = first.value(QStringLiteral("result")).toInt(&ok);
    out.Result = ok ? result : -1;
    if (out.Result == 1) {
        out.Info = first.value(QStringLiteral("info"));
        const QString page = first.value(QStringLiteral("page"));
        // A page that is not a web address is not kept and is logged as "page " plus its text.
        if (IsWebAddress(page))
            out.Page = page;
        else if (!page.isEmpty())
            out.Refused.append(QStringLiteral("page ") + page);
    }
    for (const auto& [name, value] : pairs) {
        QString target;
        // A "Banner." line keeps its whole name, while "__MODIFY__.X" is stored as "X"; both kinds
        // still pass the same check, so "__MODIFY__.Path.Music" is refused.
        if (StartsWith(name, KBannerPrefix))
            target = name;
        else if (StartsWith(name, KModifyPrefix))
            target = name.mid(KModifyPrefix.size());
        else
            continue;
        if (IsRemoteSettingAllowed(target, value))
            out.Settings.append({target, value});
        else
            out.Refused.append(target);
    }
    return out;
}

void ApplyUpdateReply(const TUpdateReply& reply, TKvSettings& settings, const QDateTime& now)
{
    // The date is stored even for a rejected reply, so a failed check also pushes back the next
    // automatic one.
    settings.SetSettingstring(QStringLiteral("Update.LastDate"), UpdateDateText(now));
    for (const QString& refused : reply.Refused)
        DebugLog::LogTag(QStringLiteral("KvUpdate"), QStringLiteral("Remote change refused: ") + refused);
    if (!reply.Accepted)
        return;
    // Holding the writes means all remote settings and the new count reach the file in one write
    // at EndUpdate.
    settings.BeginUpdate();
    for (const auto& [name, value] : reply.Settings)
        settings.SetSettingstring(name, value);
    settings.SetSettingInteger(QStringLiteral("Update.Times"),
                               settings.GetSettingInteger(QStringLiteral("Update.Times")) + 1);
    settings.EndUpdate();
}

QString UpdateDateText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODate);
}

QDateTime ParseUpdateDate(const QString& text)
{
    // The ISO form is tried first; only text that is not ISO is read as a day number.
    QDateTime iso = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (iso.isValid())
        return iso.toUTC();
    bool ok = false;
    const double days = text.trimmed().toDouble(&ok); // the C locale: "." only
    if (!ok || days < 0 || days > 2958465)            // up to 9999-12-31
        return {};
    // The fraction is the time of day, so 1.5 is one and a half days after day zero.
    return KDayZero.addMSecs(static_cast<qint64>(days * 86400000.0));
}

bool IsUpdateCheckDue(const QDateTime& now, const QString& lastDateText, int days)
{
    const QDateTime last = ParseUpdateDate(lastDateText);
    if (!last.isValid())
        return true;
    // The distance is taken either way round and truncated to whole days, so 47 hours count as 1
    // day; a `days` of 0 or less makes every check due.
    const qint64 wholeDays = std::abs(last.secsTo(now)) / 86400;
    return wholeDays >= days;
}

EUpdateOutcome DecideUpdateOutcome(const TUpdateReply* reply, bool doUpdate, bool visible)
{
    // A missing or rejected reply shows an error only when a verdict was asked for and the dialog
    // is visible; otherwise the dialog just closes.
    const bool failed = !reply || !reply->Accepted;
    if (failed)
        return doUpdate && visible ? EUpdateOutcome::ShowNetError : EUpdateOutcome::Close;
    if (!doUpdate)
        return EUpdateOutcome::Close;
    if (reply->Result == 1)
        return EUpdateOutcome::ShowNewer;
    if (reply->Result == 0 && visible)
        return EUpdateOutcome::ShowLatest;
    // A Result other than 0 or 1, or 0 while hidden, closes without a message.
    return EUpdateOutcome::Close;
}

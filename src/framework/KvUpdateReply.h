#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TKvSettings;

// The update check's reply without its dialog: what the maker's server said, what of it is
// stored, and which verdict a dialog shows.
//
// The reply is name=value lines (CR LF, CR or LF); names are looked up without regard to
// letter case, the first line of a name counts, the value is everything after the first
// "=" as it stands. Besides the verdict ("magicword", "Result", "info", "page") it carries
// settings: "Banner.*" lines under their own names and "__MODIFY__.NAME" lines as NAME.
struct TUpdateReply
{
    bool Accepted = false;                   // it echoed the product word; nothing else counts without it
    int Result = -1;                         // 0: the installed version is the latest; 1: a newer one exists
    QString Info;                            // with Result 1: plain text for the user
    QString Page;                            // with Result 1: an http or https address; empty otherwise
    QList<QPair<QString, QString>> Settings; // to store, in reply order
    QStringList Refused;                     // remote changes not taken, for the log
};

TUpdateReply ParseUpdateReply(const QString& reply, const QString& magicWord);

// The remote channel exists for the service information, the maker's page addresses and the
// update and banner settings. It may not name local files or folders or change the
// program's identity or start-up, nor smuggle a line break (a "[section]" line) into the
// settings file.
bool IsRemoteSettingAllowed(const QString& name, const QString& value);

// Stores a reply: "Update.LastDate" for every reply; for an accepted one its settings,
// written to disk at once, and "Update.Times" plus one.
void ApplyUpdateReply(const TUpdateReply& reply, TKvSettings& settings, const QDateTime& now);

// "Update.LastDate" in a form that reads the same in every locale (ISO 8601, UTC). Reading
// also takes the older form, a day number counted from 1899-12-30 with the time as its
// fraction. Invalid when the text is neither.
QString UpdateDateText(const QDateTime& time);
QDateTime ParseUpdateDate(const QString& text);

// An automatic check is due when at least `days` whole days lie between now and the last
// reply (either way round), or when there was none.
bool IsUpdateCheckDue(const QDateTime& now, const QString& lastDateText, int days);

// What the dialog does with the end of a check.
enum class EUpdateOutcome
{
    Close,       // nothing to show (a hidden dialog stays hidden)
    ShowNewer,   // the server's text, with OK opening its page when it gave one
    ShowLatest,  // "Update.LastVersionAlready"
    ShowNetError // "Update.NetError"
};
// reply is nullptr when the request failed. doUpdate: the verdict is wanted; visible: the
// dialog is on screen.
EUpdateOutcome DecideUpdateOutcome(const TUpdateReply* reply, bool doUpdate, bool visible);

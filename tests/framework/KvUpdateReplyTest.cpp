// The update server's reply: what is accepted, what is stored, what a dialog shows.
#include "framework/KvUpdateReply.h"

#include <gtest/gtest.h>

#include "SettingsFixture.h"
#include "framework/KvSettings.h"

namespace
{
// Every accepted reply must carry this word in its "magicword" line. The second row, with
// "MagicWord=VARNELO", shows that neither the name nor the word is compared by letter case.
const QString KWord = QStringLiteral("varnelo");

TEST(KvUpdateReply, VerdictNeedsTheProductWordInAnyLetterCase)
{
    // Result -1 marks a reply with no readable verdict. In the "no word" row, Info and Page stay
    // empty although the reply has them, so nothing is read from a refused reply. Lines may end in
    // CR LF, LF or a lone CR. The first of two Result lines wins. A value keeps everything after
    // its first "=", trailing space included ("a=b "). A file: page is dropped.
    const struct
    {
        const char* Name;
        const char* Reply;
        bool Accepted;
        int Result;
        const char* Info;
        const char* Page;
    } rows[] = {
        {"newer", "magicword=varnelo\r\nResult=1\r\ninfo=Version 2 is out\r\npage=https://example.org/get", true, 1,
         "Version 2 is out", "https://example.org/get"},
        {"other case, LF lines", "MagicWord=VARNELO\nresult=0\n", true, 0, "", ""},
        {"first line of a name counts", "magicword=varnelo\rResult=1\rResult=0\rinfo=a=b \r", true, 1, "a=b ", ""},
        {"no word", "Result=1\ninfo=x\npage=https://example.org/", false, -1, "", ""},
        {"another word", "magicword=someone\nResult=1", false, -1, "", ""},
        {"no verdict", "magicword=varnelo\nResult=x", true, -1, "", ""},
        {"a page that is no web page is not opened", "magicword=varnelo\nResult=1\npage=file:///etc/passwd", true, 1,
         "", ""},
    };
    for (const auto& row : rows) {
        const TUpdateReply reply = ParseUpdateReply(QString::fromUtf8(row.Reply), KWord);
        EXPECT_EQ(reply.Accepted, row.Accepted) << row.Name;
        EXPECT_EQ(reply.Result, row.Result) << row.Name;
        EXPECT_EQ(reply.Info, QString::fromUtf8(row.Info)) << row.Name;
        EXPECT_EQ(reply.Page, QString::fromUtf8(row.Page)) << row.Name;
    }
}

// Names are checked regardless of letter case ("temporarydir" is refused like "TemporaryDir"). A
// name with a space or brackets is refused. So is a value holding line breaks and a section
// header, such as the "Pattern.title" row, even though its name alone might pass.
TEST(KvUpdateReply, RemoteChangesStayWithinWhatTheChannelIsFor)
{
    const struct
    {
        const char* Name;
        const char* Value;
        bool Allowed;
    } rows[] = {
        {"SearchKeyURL", "http://127.0.0.1:8080/results?q=", true},
        {"Update.Days", "7", true},
        {"Update.BeginAuto", "0", true},
        {"Banner.Main.URL", "http://127.0.0.1/banner.html", true},
        {"URL.Update", "http://127.0.0.1/update", true},
        {"LinkPattern.watch", "\\Ahttps?://127\\.0\\.0\\.1/watch\\?(?:[^#]*&)?v=([\\w-]{11})", true},
        {"TemporaryDir", "/tmp/x", false},
        {"temporarydir", "/tmp/x", false},
        {"Path.Languages", "/etc", false},
        {"App.Name", "Other", false},
        {"Setting.NoAllUser", "1", false},
        {"Debug.Enabled", "1", false},
        {"Skin", "../../x", false},
        {"Language", "x", false},
        {"MusicSaveTo", "/root", false},
        {"Bad Name", "x", false},
        {"[setting]", "x", false},
        {"Pattern.title", "a\r\n[other]\r\nx=y", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsRemoteSettingAllowed(QString::fromUtf8(row.Name), QString::fromUtf8(row.Value)), row.Allowed)
            << row.Name;

    // "__MODIFY__." lines are stored with the prefix stripped, and a "Banner." line is taken
    // without any prefix. "other=1" is neither stored nor listed as refused. Refused holds only
    // proposed names that failed IsRemoteSettingAllowed.
    const TUpdateReply reply =
        ParseUpdateReply(QStringLiteral("magicword=varnelo\n__MODIFY__.SearchKeyURL=http://h/q=\n"
                                        "__MODIFY__.TemporaryDir=/tmp\nBanner.Top.URL=http://h/b\nother=1\n"),
                         KWord);
    EXPECT_EQ(reply.Settings,
              (QList<QPair<QString, QString>>{{QStringLiteral("SearchKeyURL"), QStringLiteral("http://h/q=")},
                                              {QStringLiteral("Banner.Top.URL"), QStringLiteral("http://h/b")}}));
    EXPECT_EQ(reply.Refused, QStringList{QStringLiteral("TemporaryDir")});
}

class KvUpdateStore : public TSettingsFixture
{};

TEST_F(KvUpdateStore, AnAcceptedReplyIsStoredAndCountedARefusedOneOnlyDated)
{
    // The first reply lacks the word, so it is not accepted. It still stamps Update.LastDate in
    // ISO form with a Z suffix, but it leaves Update.Times at 0 and applies none of its settings.
    TKvSettings settings;
    const QDateTime now(QDate(2026, 12, 12), QTime(10, 30), Qt::UTC);
    ApplyUpdateReply(ParseUpdateReply(QStringLiteral("Result=1\n__MODIFY__.SearchKeyURL=http://evil/"), KWord),
                     settings, now);
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("Update.LastDate")), QStringLiteral("2026-12-12T10:30:00Z"));
    EXPECT_EQ(settings.GetSettingInteger(QStringLiteral("Update.Times")), 0);
    EXPECT_FALSE(settings.GetSettingExists(QStringLiteral("SearchKeyURL")));

    ApplyUpdateReply(ParseUpdateReply(QStringLiteral("magicword=varnelo\n__MODIFY__.SearchKeyURL=http://h/q=\n"
                                                     "__MODIFY__.App.Name=Evil\nBanner.Top.URL=http://h/b"),
                                      KWord),
                     settings, now.addDays(1));
    // The accepted reply a day later counts one check and stores its allowed settings, both
    // prefixed and Banner ones. App.Name is refused, so the stored value differs from "Evil".
    EXPECT_EQ(settings.GetSettingInteger(QStringLiteral("Update.Times")), 1);
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("SearchKeyURL")), QStringLiteral("http://h/q="));
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("Banner.Top.URL")), QStringLiteral("http://h/b"));
    EXPECT_NE(settings.GetSettingString(QStringLiteral("App.Name")), QStringLiteral("Evil"));
    // On disk at once, and read back by a new store.
    TKvSettings again;
    EXPECT_EQ(again.GetSettingString(QStringLiteral("SearchKeyURL")), QStringLiteral("http://h/q="));
}

TEST(KvUpdateReply, AutomaticChecksWaitTheirDays)
{
    const QDateTime now(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC);
    // A check is due when there is no date, when the date cannot be read, when the date lies in
    // the future, or when at least Days have passed. So 2 days 23 hours with Days 3 is not due,
    // while exactly 3 days is due. The older form is a decimal day count: milliseconds since the
    // epoch / 86400000, plus 25569.
    const struct
    {
        const char* Name;
        QString Last;
        int Days;
        bool Due;
    } rows[] = {
        {"never checked", QString(), 3, true},
        {"2 days 23 hours ago", UpdateDateText(now.addSecs(-(2 * 86400 + 23 * 3600))), 3, false},
        {"3 days ago", UpdateDateText(now.addDays(-3)), 3, true},
        {"a clock set back counts either way", UpdateDateText(now.addDays(4)), 3, true},
        {"older day-number form, 3 days ago",
         QString::number(ParseUpdateDate(UpdateDateText(now)).toMSecsSinceEpoch() / 86400000.0 + 25569.0 - 3, 'f', 6),
         3, true},
        {"older day-number form, an hour ago",
         QString::number((now.toMSecsSinceEpoch() - 3600000) / 86400000.0 + 25569.0, 'f', 6), 3, false},
        {"unreadable", QStringLiteral("12/11/2026"), 3, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsUpdateCheckDue(now, row.Last, row.Days), row.Due) << row.Name;
}

TEST(KvUpdateReply, OutcomeOfACheck)
{
    // Only Accepted and Result are set. newer and latest differ just in Result, 1 against 0.
    TUpdateReply newer;
    newer.Accepted = true;
    newer.Result = 1;
    TUpdateReply latest = newer;
    latest.Result = 0;
    // Left default-constructed. The rows use it as the reply that lacked the word.
    TUpdateReply refused;
    const struct
    {
        const char* Name;
        const TUpdateReply* Reply;
        bool DoUpdate;
        bool Visible;
        EUpdateOutcome Outcome;
    } rows[] = {
        {"newer, hidden automatic check shows itself", &newer, true, false, EUpdateOutcome::ShowNewer},
        {"latest, menu check", &latest, true, true, EUpdateOutcome::ShowLatest},
        {"latest, hidden", &latest, true, false, EUpdateOutcome::Close},
        {"no word, menu check", &refused, true, true, EUpdateOutcome::ShowNetError},
        {"no word, automatic", &refused, true, false, EUpdateOutcome::Close},
        {"network error, menu check", nullptr, true, true, EUpdateOutcome::ShowNetError},
        {"first contact wants no verdict", &newer, false, true, EUpdateOutcome::Close},
    };
    // A null reply is a network failure. A refused reply shows the same error, but only on a
    // visible (menu) check. A hidden check closes unless a newer version exists. DoUpdate false
    // closes whatever the reply says.
    for (const auto& row : rows)
        EXPECT_EQ(DecideUpdateOutcome(row.Reply, row.DoUpdate, row.Visible), row.Outcome) << row.Name;
}
} // namespace

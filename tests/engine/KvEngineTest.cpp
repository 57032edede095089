/*
 * Exercises the engine on the fixture's host form. It covers which engine is the application
 * engine and how its settings layers go away with its form, string lookup in the language data,
 * the message box with remembered answers, page addresses and the installation query string,
 * language files and the language menu, the busy state and the command-line hand-over, and
 * background cache downloads from the demo site. TScriptedDialog answers every box with its set
 * result and tick and keeps each request it was given. Settings are forced through
 * SettingOverwrite, whose values win over const.dat.
 */
#include "framework/KvEngine.h"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include <QMenu>
#include <QRegularExpression>

#include "DemoSite.h"
#include "EngineFixture.h"
#include "common/UrlFunctions.h"
#include "framework/KvPlatformInfo.h"
#include "ui/framework/KvEngineDesktop.h"

namespace
{
// Answers like a user would, and records what was shown.
struct TScriptedDialog
{
    // The answer returned to every showing until changed; Tick is the check box state reported
    // with it.
    int Result = KMrOK;
    bool Tick = false;
    std::vector<TKvMessageRequest> Shown;

    // The returned function captures this, so the struct must outlive every engine call that can
    // show a box.
    TKvMessageDialog Dialog()
    {
        return [this](const TKvMessageRequest& request) {
            Shown.push_back(request);
            return TKvMessageAnswer{Result, Tick};
        };
    }
};

// The parameters of an installation query string (the first part, the time stamp, as "TIME").
TNameValueList QueryParams(const QString& query)
{
    // The first part of the query has no name, so it is stored as TIME; the other parts are
    // already name=value pairs.
    TNameValueList list;
    const QStringList parts = query.split(u'&');
    list.Add(QStringLiteral("TIME=") + parts.first());
    for (const QString& part : parts.mid(1))
        list.Add(part);
    return list;
}

using KvEngineTest = TEngineFixture;
} // namespace

// Only the first engine becomes the application engine. Destroying its form removes it, together
// with its overwrite and program layers, so App.Name falls back to the const.dat value and
// Path.Languages becomes empty.
TEST_F(KvEngineTest, FirstEngineIsTheApplicationEngineAndOwnsTheOuterSettingsLayers)
{
    EXPECT_EQ(TKvEngine::AppEngine(), FEngine);
    QWidget otherForm;
    TKvEngine second(&otherForm);
    EXPECT_EQ(TKvEngine::AppEngine(), FEngine);

    EXPECT_EQ(SettingsStore().GetSettingString("Path.Languages"), QStringLiteral("lang"));
    Set("App.Name", "Forced");
    EXPECT_EQ(SettingsStore().GetSettingString("App.Name"), QStringLiteral("Forced"));
    FForm.reset();
    EXPECT_EQ(TKvEngine::AppEngine(), nullptr);
    EXPECT_EQ(SettingsStore().GetSettingString("App.Name"), QStringLiteral("ConstName"));
    EXPECT_EQ(SettingsStore().GetSettingString("Path.Languages"), QString());

    EXPECT_THROW(TKvEngine(nullptr), std::invalid_argument);
    QObject notAForm;
    // As a bare statement, TKvEngine(&notAForm) would declare a reference named notAForm; the
    // braces make it a temporary whose construction throws.
    EXPECT_THROW(TKvEngine{&notAForm}, std::invalid_argument);
}

TEST_F(KvEngineTest, StringsComeFromTheLanguageData)
{
    // Placeholders such as {1} are filled from the arguments, a placeholder without an argument,
    // like {2}, stays as written, and a missing key gives an empty string.
    EXPECT_EQ(FEngine->GetAppString("Status.Ready"), QStringLiteral("Ready"));
    EXPECT_EQ(FEngine->GetLibString("Update.LastVersionAlready"),
              QStringLiteral("Your Varnelo is the latest version already."));
    EXPECT_EQ(FEngine->GetLibStringEx("lblTimer.Caption", {"5"}),
              QStringLiteral("This window will close in 5 sec(s)..."));
    EXPECT_EQ(FEngine->GetLibStringEx("TfrmKvAboutForm.CopyRightLine3", {"Deutsch"}),
              QStringLiteral("Deutsch is tranlated by {2}"));
    EXPECT_EQ(FEngine->GetAppString("No.Such.Key"), QString());
    EXPECT_EQ(FEngine->AppName(), QStringLiteral("Varnelo"));

    // Without language data every string is empty and AppName falls back to the const.dat
    // App.Name.
    FEngine->SetLanguageData(nullptr);
    EXPECT_EQ(FEngine->GetAppString("Status.Ready"), QString());
    EXPECT_EQ(FEngine->AppName(), QStringLiteral("ConstName"));
}

TEST_F(KvEngineTest, MessageBoxRemembersATickedAnswer)
{
    TScriptedDialog user;
    FEngine->MessageDialog = user.Dialog();

    // A ticked answer to a numbered message is stored and given back later without showing the
    // box.
    user.Tick = true;
    user.Result = KMrOK;
    EXPECT_EQ(FEngine->ShowMessage(KvMsg::ContinueLastTask), KMrOK);
    ASSERT_EQ(user.Shown.size(), 1u);
    const TKvMessageRequest& shown = user.Shown.front();
    EXPECT_EQ(shown.Text, QStringLiteral("Would you like to restart the incomplete task?"));
    EXPECT_EQ(shown.Caption, QStringLiteral("Varnelo"));
    EXPECT_EQ(shown.Kind, EKvMsgDlgType::Confirmation);
    EXPECT_EQ(shown.KindCaption, QStringLiteral("Confirm"));
    EXPECT_EQ(shown.Buttons, KMbOK | KMbCancel);
    EXPECT_TRUE(shown.ShowCheckBox);
    EXPECT_EQ(shown.CheckBoxCaption, QStringLiteral("Do not display this message again"));
    EXPECT_EQ(shown.CaptionOK, QStringLiteral("OK"));
    EXPECT_EQ(shown.CaptionNo, QStringLiteral("&No"));

    // Later showings answer at once with the remembered button.
    user.Result = KMrCancel;
    // The cancel set now is never seen: both this showing and ShowMessageEx with the same name and
    // number 24 return the stored OK without showing the box.
    EXPECT_EQ(FEngine->ShowMessage(KvMsg::ContinueLastTask), KMrOK);
    EXPECT_EQ(FEngine->ShowMessageEx("MsgBox.ContinueLastTask", {}, 24, EKvMsgDlgType::Confirmation, KMbOK | KMbCancel,
                                     0, false),
              KMrOK);
    EXPECT_EQ(user.Shown.size(), 1u);

    // A suppressed box with a default result gives that default, whatever was stored.
    user.Shown.clear();
    user.Result = KMrCancel;
    // Trace: this first showing displays the box, the user still ticks and answers Cancel, so
    // Cancel is stored; the next call carries the default KMrOK and returns OK without showing
    // anything.
    EXPECT_EQ(
        FEngine->ShowMessageEx("MsgBox.RemoveAll", {}, 31, EKvMsgDlgType::Confirmation, KMbOK | KMbCancel, 0, false),
        KMrCancel);
    EXPECT_EQ(FEngine->ShowMessageEx("MsgBox.RemoveAll", {}, 31, EKvMsgDlgType::Confirmation, KMbOK | KMbCancel, KMrOK,
                                     false),
              KMrOK);
    EXPECT_EQ(user.Shown.size(), 1u);
}

TEST_F(KvEngineTest, MessageBoxWithoutTickOrNumberShowsEveryTime)
{
    TScriptedDialog user;
    FEngine->MessageDialog = user.Dialog();
    user.Result = KMrNo;
    EXPECT_EQ(FEngine->ShowMessage(KvMsg::RemoveTask), KMrNo);
    EXPECT_FALSE(user.Shown.back().ShowCheckBox);
    user.Tick = true; // a box without a number cannot be suppressed
    EXPECT_EQ(FEngine->ShowMessage(KvMsg::RemoveTask), KMrNo);
    user.Tick = false;
    // Without a tick the answer is not stored, so the box appears on each call.
    EXPECT_EQ(FEngine->ShowMessage(KvMsg::DirNotExists), KMrNo);
    EXPECT_EQ(FEngine->ShowMessage(KvMsg::DirNotExists), KMrNo);
    EXPECT_EQ(user.Shown.size(), 4u);
}

TEST_F(KvEngineTest, MessageBoxTexts)
{
    TScriptedDialog user;
    FEngine->MessageDialog = user.Dialog();
    // The key exists only in AppRes; it repeats {1} and uses {AppName}, both filled in the text.
    FStore->CurrentPack().SetProp("AppRes", "", "Greeting", "Hello {1} from {AppName}, {1}!");
    const struct
    {
        const char* name;
        QStringList args;
        bool lib;
        const char* expected;
    } rows[] = {
        {"Greeting", {"Ann"}, false, "Hello Ann from Varnelo, Ann!"},
        {"MsgBox.NotThere", {}, false, "[AppRes]MsgBox.NotThere"},
        {"Not.There.Either", {"x"}, true, "[LibRes]Not.There.Either"},
        {"Greeting", {"Ann"}, true, "[LibRes]Greeting"},
    };
    for (const auto& row : rows) {
        FEngine->ShowMessageEx(row.name, row.args, 0, EKvMsgDlgType::Information, KMbOK, 0, row.lib);
        EXPECT_EQ(user.Shown.back().Text, QString::fromUtf8(row.expected)) << row.name;
    }
    FEngine->ShowErrorMessage("Update.NetError", "ignored", true);
    EXPECT_EQ(user.Shown.back().Kind, EKvMsgDlgType::Error);
    EXPECT_TRUE(user.Shown.back().Text.startsWith("Can't connect to Varnelo Update Server."));
}

TEST_F(KvEngineTest, MessageBoxWithoutADialogTakesTheCautiousAnswer)
{
    // With no MessageDialog set, no box is shown and each message gives its fixed answer.
    EXPECT_EQ(FEngine->ShowMessage(KvMsg::TerminateDown), KMrCancel);
    EXPECT_EQ(FEngine->ShowMessage(KvMsg::RemoveTask), KMrNo);
    EXPECT_EQ(FEngine->ShowMessage(KvMsg::TaskExists), KMrOK);
}

TEST_F(KvEngineTest, PageAddresses)
{
    const struct
    {
        const char* page;
        const char* setting;    // nullptr: not set
        const char* address;    // without parameters; "<exe>" is the program folder
        const char* withParams; // how the address with parameters starts; nullptr: no parameters
    } rows[] = {
        {"support", "http://maker.example/support.php", "http://maker.example/support.php",
         "http://maker.example/support.php?ACTION=support&"},
        {"eula", "http://maker.example/x.php?lang=en&", "http://maker.example/x.php?lang=en&",
         "http://maker.example/x.php?lang=en&ACTION=eula&"},
        {"home", "http://maker.example/x.php?", "http://maker.example/x.php?",
         "http://maker.example/x.php?ACTION=home&"},
        {"help", "HTTPS://maker.example/h?a=1", "HTTPS://maker.example/h?a=1",
         "HTTPS://maker.example/h?a=1&ACTION=help&"},
        {"Update", "  ", "http://maker.example/redirect.php", "http://maker.example/redirect.php?ACTION=Update&"},
        {"other", nullptr, "http://maker.example/redirect.php", "http://maker.example/redirect.php?ACTION=other&"},
        {"local", "%EXEPATH%/res/about.html", "<exe>/res/about.html", nullptr},
        {"file", "/usr/share/doc/varnelo/index.html", "/usr/share/doc/varnelo/index.html", nullptr},
        {"a&b=c", nullptr, "http://maker.example/redirect.php", "http://maker.example/redirect.php?ACTION=a%26b%3Dc&"},
    };
    // Trace of the rows: a setting ending in ? or & gets ACTION appended directly, one with a
    // query gets &ACTION=, a blank or missing setting falls back to URL.Redirect, the page name is
    // percent-encoded, the scheme check ignores case, and %EXEPATH% becomes the program folder.
    Set("URL.Redirect", "http://maker.example/redirect.php");
    for (const auto& row : rows) {
        // Add puts the line into the overwrite layer, so settings from earlier rows stay set for
        // later ones.
        if (row.setting)
            FEngine->SettingOverwrite().Add(QStringLiteral("URL.%1=%2").arg(row.page, row.setting));
        const QString address = QString::fromLatin1(row.address).replace("<exe>", FProgramDir->path());
        EXPECT_EQ(FEngine->GetURL(row.page, false), address) << row.page;
        const QString url = FEngine->GetURL(row.page, true);
        // Local paths get no parameters at all; web addresses also carry a PID parameter.
        if (row.withParams) {
            EXPECT_TRUE(url.startsWith(QString::fromLatin1(row.withParams))) << row.page << ": " << url.toStdString();
            EXPECT_TRUE(url.contains("&PID=")) << row.page;
        } else {
            EXPECT_EQ(url, address) << row.page;
        }
    }
    // With URL.Redirect empty and no setting for the page, no address can be built.
    SetEmpty("URL.Redirect");
    EXPECT_EQ(FEngine->GetURL("nowhere", true), QString());
}

TEST_F(KvEngineTest, InstallationQueryString)
{
    const struct
    {
        const char* name;
        QList<QPair<QString, QString>> settings;
        QString channelFile; // content of the machine-wide channel value; null: none
        QList<QPair<QString, QString>> expected;
    } rows[] = {
        {"defaults",
         {{"App.PID", "P1"}, {"App.SubVer", "7"}},
         QString(),
         {{"PID", "P1"}, {"VER", "01020304"}, {"SVER", "7"}, {"CHL", "756E6B6E6F77"}, {"LANG", ""}}},
        {"magic word",
         {{"App.PID", ""}, {"App.MagicWord", "m\u00E4gic word"}, {"Language", "Deutsch"}},
         QString(),
         {{"PID", "m%E4gic+word"}, {"LANG", "Deutsch"}}},
        {"two parts", {{"App.Ver", "1.2"}}, QString(), {{"VER", "00000000"}}},
        {"five parts", {{"App.Ver", "1.2.3.4.5"}}, QString(), {{"VER", "00000000"}}},
        {"large part", {{"App.Ver", "1.2.3.300 beta"}}, QString(), {{"VER", "0102032C"}}},
        {"channel",
         {{"App.RegPath", "Varnelo"}},
         QStringLiteral("\"C:\\Downloads\\setup_web.exe\""),
         {{"CHL", "73657475705F7765622E657865"}}},
        {"channel path",
         {{"App.RegPath", "Varnelo"}},
         QStringLiteral("/home/u/varnelo-site7.run"),
         {{"CHL", "7661726E656C6F2D73697465372E72756E"}}},
        {"no reg path", {}, QStringLiteral("ignored"), {{"CHL", "756E6B6E6F77"}}},
    };
    for (const auto& row : rows) {
        // Settings from the previous row are dropped first, so each row starts from const.dat
        // values.
        FEngine->SettingOverwrite().Clear();
        for (const auto& s : row.settings)
            FEngine->SettingOverwrite().Add(s.first + u'=' + s.second);
        const QString machine = qEnvironmentVariable("VARNELO_MACHINE_REG_DIR") + QStringLiteral("/Varnelo");
        // The machine-wide channel file is removed before each row and written only when the row
        // gives content.
        QDir(machine).removeRecursively();
        if (!row.channelFile.isNull()) {
            QDir().mkpath(machine);
            TestSupport::WriteFile(machine + QStringLiteral("/CHL"), row.channelFile.toUtf8());
        }
        const QString query = FEngine->GetURLParam();
        const TNameValueList params = QueryParams(query);
        // The time stamp must be exactly five digits.
        EXPECT_TRUE(QRegularExpression("^[0-9]{5}$").match(params.Values("TIME")).hasMatch()) << row.name;
        // The names must appear in exactly this order, with no extra or missing parameter.
        const QStringList order = {"TIME", "PID", "LANG", "DAY", "RUNTIME", "VER", "SVER", "WVER", "WLANG", "CHL"};
        ASSERT_EQ(params.Count(), order.size()) << row.name << ": " << query.toStdString();
        for (int i = 0; i < order.size(); ++i)
            EXPECT_EQ(params.Names(i), order[i]) << row.name;
        for (const auto& e : row.expected)
            EXPECT_EQ(params.Values(e.first), e.second) << row.name << ": " << e.first.toStdString();
        EXPECT_EQ(params.Values("WVER"), EncodeURLTextAnsi(OsVersionText())) << row.name;
        EXPECT_EQ(params.Values("WLANG"), QString::number(SystemLanguageId())) << row.name;
        EXPECT_EQ(params.Values("RUNTIME"), QString::number(SettingsStore().RunTimes())) << row.name;
    }
}

TEST_F(KvEngineTest, SystemLanguageIdentifiers)
{
    const struct
    {
        const char* locale;
        int id;
    } rows[] = {{"en_US", 1033}, {"en_GB", 2057}, {"de_DE", 1031}, {"de_AT", 3079}, {"zh_CN", 2052},
                {"zh_TW", 1028}, {"pt_BR", 1046}, {"ja_JP", 1041}, {"C", 1033},     {"sw_KE", 0}};
    // Locales without a mapped identifier, such as sw_KE, give 0; the C locale gives the same
    // value as en_US.
    for (const auto& row : rows)
        EXPECT_EQ(SystemLanguageId(QLocale(QString::fromLatin1(row.locale))), row.id) << row.locale;
}

TEST_F(KvEngineTest, TafoLinksAreCancelledAndOpenTheirPage)
{
    QStringList opened;
    FEngine->OnOpenURL = [&](const QString& url) {
        opened.append(url);
        return true;
    };
    Set("URL.support", "http://maker.example/support");
    // Trace of the rows: the tafo scheme matches in any case, PAGE is read from the query or
    // straight after the colon and percent-decoded, so supp%6Frt opens the support page; a
    // missing, empty or undecodable PAGE is cancelled without opening anything, and other schemes
    // are not cancelled.
    const struct
    {
        const char* url;
        bool cancel;
        const char* opens; // start of the opened address; nullptr: nothing opened
    } rows[] = {
        {"tafo:?PAGE=support", true, "http://maker.example/support?ACTION=support&"},
        {"TAFO://open?x=1&PAGE=supp%6Frt", true, "http://maker.example/support?ACTION=support&"},
        {"tafo:PAGE=support", true, "http://maker.example/support?ACTION=support&"},
        {"tafo:?x=1", true, nullptr},
        {"tafo:?PAGE=", true, nullptr},
        {"tafo:?PAGE=%zz", true, nullptr},
        {"http://maker.example/?PAGE=support", false, nullptr},
    };
    for (const auto& row : rows) {
        opened.clear();
        EXPECT_EQ(FEngine->WebBeforeNavigate2(QString::fromLatin1(row.url)), row.cancel) << row.url;
        if (row.opens) {
            ASSERT_EQ(opened.size(), 1) << row.url;
            EXPECT_TRUE(opened.first().startsWith(QString::fromLatin1(row.opens))) << row.url;
        } else {
            EXPECT_TRUE(opened.isEmpty()) << row.url;
        }
    }
}

TEST_F(KvEngineTest, TitleFollowsNameVersionAndSettings)
{
    int changes = 0;
    FEngine->OnTitleChange = [&] { ++changes; };
    // The title is the name, two spaces and the version; InitPost and the version switch each
    // count one change.
    FEngine->InitPost();
    EXPECT_EQ(FEngine->AppTitle(), QStringLiteral("Varnelo  1.2.3.4"));
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Varnelo  1.2.3.4"));
    FEngine->SetTitleIncludeVer(false);
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Varnelo"));
    EXPECT_EQ(changes, 2);

    // With App.NoAutoTitle set, AppTitle still follows the version switch, but neither the window
    // title nor the callback is touched.
    Set("App.NoAutoTitle", "1");
    FEngine->SetTitleIncludeVer(true);
    EXPECT_EQ(FEngine->AppTitle(), QStringLiteral("Varnelo  1.2.3.4"));
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Varnelo"));
    EXPECT_EQ(changes, 2);
}

TEST_F(KvEngineTest, LanguageChoiceFallsBackToEnglish)
{
    WriteProgramFile("lang/Deutsch.lan", "[AppRes]\nStatus.Ready=Bereit\n[Info]\nTranslator=Hans\n");
    WriteProgramFile("lang/amharic.lan", "[AppRes]\n");
    WriteProgramFile("lang/ENGLISH.lan", "[AppRes]\nStatus.Ready=Ready (file)\n");
    WriteProgramFile("lang/readme.txt", "not a pack");
    QDir().mkpath(FProgramDir->path() + "/lang/Folder.lan");
    // Only .lan files count: readme.txt and the Folder.lan directory are skipped, the upper-case
    // ENGLISH.lan adds no second entry, and English comes first.
    EXPECT_EQ(FEngine->LanguageList(), QStringList({"English", "amharic", "Deutsch"}));

    int changed = 0;
    FEngine->OnLanguageChanged = [&] { ++changed; };
    // An unknown language falls back to English, and the built-in text is kept rather than that of
    // ENGLISH.lan.
    Set("Language", "Klingon");
    FEngine->Loaded();
    EXPECT_EQ(FEngine->Language(), QStringLiteral("English"));
    EXPECT_EQ(FEngine->GetAppString("Status.Ready"), QStringLiteral("Ready"));
    // Clearing the overwrite shows that Loaded wrote the fallback into the stored settings.
    FEngine->SettingOverwrite().Clear();
    EXPECT_EQ(SettingsStore().GetSettingString("Language"), QStringLiteral("English"));
    EXPECT_EQ(changed, 0); // held back during Loaded

    FEngine->SetLanguage("Deutsch");
    EXPECT_EQ(FEngine->GetAppString("Status.Ready"), QStringLiteral("Bereit"));
    // The translator name comes from the pack's Info section.
    EXPECT_EQ(FEngine->LanguageTranslator(), QStringLiteral("Hans"));
    EXPECT_EQ(SettingsStore().GetSettingString("Language"), QStringLiteral("Deutsch"));
    EXPECT_EQ(changed, 1);

    // Back to a language without a file: the current pack is emptied.
    FEngine->SetLanguage("Default");
    EXPECT_EQ(FEngine->Language(), QStringLiteral("English"));
    EXPECT_EQ(FEngine->GetAppString("Status.Ready"), QStringLiteral("Ready"));
    EXPECT_EQ(FEngine->LanguageTranslator(), QString());
    EXPECT_EQ(changed, 2);
}

TEST_F(KvEngineTest, EnglishFileInTheFolderIsLoaded)
{
    WriteProgramFile("lang/English.lan", "[AppRes]\nStatus.Ready=Ready (file)\n");
    FEngine->Loaded();
    EXPECT_EQ(FEngine->GetAppString("Status.Ready"), QStringLiteral("Ready (file)"));
    EXPECT_EQ(FEngine->LanguageList(), QStringList({"English"}));
}

TEST_F(KvEngineTest, LanguageMenu)
{
    WriteProgramFile("lang/Deutsch.lan", "[AppRes]\nStatus.Ready=Bereit\n");
    WriteProgramFile("lang/Catal\xC3\xA0.lan", "[AppRes]\nStatus.Ready=Preparat\n");
    QMenu menu;
    FEngine->SetLanguageMenuItem(std::make_unique<TKvMenuChoices>(&menu));
    Set("Language", "Deutsch");
    FEngine->Loaded();
    FEngine->SettingOverwrite().Clear();
    QStringList captions;
    QStringList checked;
    for (QAction* a : menu.actions()) {
        captions.append(a->text());
        if (a->isChecked())
            checked.append(a->text());
    }
    // English comes first, then the others sorted, so the UTF-8 named Català comes before Deutsch;
    // the check follows the Language setting.
    EXPECT_EQ(captions, QStringList({"English", QStringLiteral("Catal\u00E0"), "Deutsch"}));
    EXPECT_EQ(checked, QStringList({"Deutsch"}));
    // Triggering an entry switches the language and moves the check to it.
    menu.actions()[1]->trigger();
    EXPECT_EQ(FEngine->GetAppString("Status.Ready"), QStringLiteral("Preparat"));
    EXPECT_FALSE(menu.actions()[2]->isChecked());
    EXPECT_TRUE(menu.actions()[1]->isChecked());

    // With English alone the menu is hidden.
    QWidget form;
    TKvMultiLangData store;
    TKvEngine engine(&form);
    engine.SetLanguageData(&store);
    QMenu lonely;
    // With the lang folder gone only English remains, so the second engine's menu gets no entries
    // and is hidden.
    QDir(FProgramDir->path() + "/lang").removeRecursively();
    engine.SetLanguageMenuItem(std::make_unique<TKvMenuChoices>(&lonely));
    engine.Loaded();
    EXPECT_TRUE(lonely.actions().isEmpty());
    EXPECT_FALSE(lonely.menuAction()->isVisible());
}

TEST_F(KvEngineTest, BusyUntilInitPostAndHandOver)
{
    QStringList files;
    FEngine->OnCmdFile = [&](const QString& f) { files.append(f); };
    FEngine->SetCommandLine({"/home/user/My Music/song \u00E4.mp3", "-h"});
    // The engine answers 1, busy, until InitPost has run; after Loaded that happens only once
    // events are processed, and then the file argument is handed over while the -h switch is not.
    EXPECT_EQ(FEngine->AnswerIfBusy(), 1);
    FEngine->Loaded();
    EXPECT_EQ(FEngine->AnswerIfBusy(), 1);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return FEngine->AnswerIfBusy() == 0; }));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !files.isEmpty(); }));
    EXPECT_EQ(files, QStringList({QStringLiteral("/home/user/My Music/song \u00E4.mp3")}));
    // The application id comes from App.ID in const.dat.
    EXPECT_EQ(FEngine->AnswerGetAppID(), 4242);

    const struct
    {
        QStringList args;
        bool handed;
    } rows[] = {{{"-h"}, false}, {{"/s"}, false}, {{"/S", "file"}, false}, {{""}, true}, {{}, false}};
    for (const auto& row : rows) {
        QWidget form;
        TKvEngine engine(&form);
        QStringList got;
        engine.OnCmdFile = [&](const QString& f) { got.append(f); };
        engine.SetCommandLine(row.args);
        engine.InitPost();
        TestSupport::ProcessEventsFor(20);
        EXPECT_EQ(got.size(), row.handed ? 1 : 0) << row.args.join(' ').toStdString();
    }
}

TEST_F(KvEngineTest, SessionEndingOnlyAfterAQuery)
{
    EXPECT_FALSE(FEngine->SessionEnding());
    FEngine->QueryEndSession();
    EXPECT_TRUE(FEngine->SessionEnding());
}

// The cache folder's nested subfolders are created for the file.
TEST_F(KvEngineTest, BackgroundCacheFetchesEachAddressOnce)
{
    TDemoSite site;
    ASSERT_TRUE(site.Start());
    QTemporaryDir cache;
    const QString url = site.BaseUrl() + QStringLiteral("/bytes/1000");
    const QString file = cache.filePath(QStringLiteral("banners/deep/one.bin"));
    QStringList done;
    const auto onDone = [&](TSingleDownloader*, const QString& name, int size) {
        done.append(QStringLiteral("%1 %2").arg(name).arg(size));
    };
    FEngine->DownloadtoCache(url, file, onDone);
    // The second address differs only in the case of its path, yet it is treated as the same
    // address, so only one request and one done report follow.
    FEngine->DownloadtoCache(url.toUpper().replace("HTTP://127.0.0.1", "http://127.0.0.1"), file, onDone);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !done.isEmpty(); }));
    TestSupport::ProcessEventsFor(50);
    EXPECT_EQ(done, QStringList({file + QStringLiteral(" 1000")}));
    EXPECT_EQ(TestSupport::ReadFile(file), DemoBytes(0, 1000));
    EXPECT_EQ(site.RequestCount("/bytes/1000"), 1);

    // A cancelled address reports to nobody and is not fetched again in this run.
    const QString slow = site.BaseUrl() + QStringLiteral("/bytes/3000?fault=drip:5");
    bool slowDone = false;
    FEngine->DownloadtoCache(slow, cache.filePath("slow.bin"),
                             [&](TSingleDownloader*, const QString&, int) { slowDone = true; });
    FEngine->DownloadtoCacheCancel(slow);
    // Waits until the cancelled request has reached the site and nothing is still in flight.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return site.RequestCount("/bytes/3000") == 1 && site.InFlight() == 0; }));
    TestSupport::ProcessEventsFor(100);
    EXPECT_FALSE(slowDone);
    FEngine->DownloadtoCache(slow, cache.filePath("slow.bin"),
                             [&](TSingleDownloader*, const QString&, int) { slowDone = true; });
    TestSupport::ProcessEventsFor(50);
    // A cancelled address is not requested again during this run, even when asked for anew.
    EXPECT_EQ(site.RequestCount("/bytes/3000"), 1);

    // An engine destroyed while its downloads run leaves them to finish on their own.
    FEngine->DownloadtoCache(site.BaseUrl() + QStringLiteral("/bytes/4000?fault=drip:5"), cache.filePath("late.bin"),
                             [&](TSingleDownloader*, const QString&, int) { slowDone = true; });
    // Destroying the form destroys the engine while the drip download is still running; its
    // callback must never fire.
    FForm.reset();
    TestSupport::ProcessEventsFor(100);
    EXPECT_FALSE(slowDone);
}

TEST_F(KvEngineTest, FrameworkFormsGetTheEnginesStore)
{
    QWidget form;
    auto* unlinked = new TKvMultiLang(&form);
    TKvMultiLangData other;
    auto* linked = new TKvMultiLang(&form);
    linked->SetLanguageData(&other);
    // Only language clients without a store get the engine's store; a client with its own store
    // keeps it, and the store's client list gains the newly linked one.
    FEngine->AssignLanguageClients(&form);
    EXPECT_EQ(unlinked->LanguageData(), FStore);
    EXPECT_EQ(linked->LanguageData(), &other);
    EXPECT_TRUE(FStore->Clients().contains(unlinked));
}

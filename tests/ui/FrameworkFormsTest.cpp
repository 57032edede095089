// The framework's dialogs in the real main window (offscreen): the update check against the
// demo site playing the maker's server, the About box, the splash and a web banner.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "DemoSearch.h"
#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "framework/KvEngine.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "framework/KvUpdateReply.h"
#include "ui/framework/KvAboutForm.h"
#include "ui/framework/KvSplashForm.h"
#include "ui/framework/KvUpdateForm.h"
#include "ui/framework/KvWebBanner.h"
#include "ui/main/uMain.h"
#include "ui_KvAboutForm.h"
#include "ui_KvUpdateForm.h"
#include "ui_uMain.h"

namespace
{
class FrameworkForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        // Releasing the store after the folders are reset lets the settings written below start
        // from the emptied folders instead of the previous test's values.
        ReleaseSettingsStore();
        Site().ClearFaults();
        Server().SetAnswerWithoutWord(false);
        Server().SetLatestVersion(QStringLiteral("0.1.0.0"));
        Server().SetExtraLines({});
        // Update requests go to the demo site's /update, so every check in these tests is answered
        // by the local server.
        SettingsStore().SetSettingstring(QStringLiteral("URL.Update"), Site().BaseUrl() + QStringLiteral("/update"));
        // The checks here are started by the tests themselves.
        SettingsStore().SetSettingBool(QStringLiteral("Update.BeginAuto"), false);
        // The window is built after the settings above, so it starts with the demo update URL and
        // with automatic checks off.
        FForm = std::make_unique<TfrmMain>();
        // Every message box is recorded in FMessages and answered OK at once, so none waits for a
        // user.
        FForm->Engine()->MessageDialog = [this](const TKvMessageRequest& request) {
            FMessages.append(request.Text);
            return TKvMessageAnswer{KMrOK, false};
        };
        // Opened URLs are recorded and reported as opened, so an offer's download page lands in
        // FOpened instead of a browser.
        FForm->Engine()->OnOpenURL = [this](const QString& url) {
            FOpened.append(url);
            return true;
        };
        // Quitting does nothing, so no test can end the process.
        FForm->QuitApplication = [] {};
    }

    void TearDown() override
    {
        // The window is destroyed first, while the settings store it was built with is still held.
        FForm.reset();
        ReleaseSettingsStore();
        Site().ClearFaults();
    }

    static TDemoSite& Site() { return TestSupport::DemoSite(); }
    static TDemoUpdateServer& Server() { return Site().UpdateServer(); }
    // Every setting is read back as text, numbers included, e.g. "Update.Times" is compared with
    // "1".
    static QString Setting(const char* name) { return SettingsStore().GetSettingString(QLatin1String(name)); }

    // Runs the menu's update check; answer gets the modal dialog once its result is shown.
    void CheckFromTheMenu(const std::function<void(TfrmKvUpdateForm&, Ui::frmKvUpdateForm&)>& answer)
    {
        // This replaces the modal exec. The dialog is shown non-modally, answer drives it, and the
        // dialog's result is returned as exec would return it. The dynamic_cast throws
        // std::bad_cast if the dialog is not the update form.
        FForm->ExecDialog = [answer](QDialog& dialog) {
            auto& update = dynamic_cast<TfrmKvUpdateForm&>(dialog);
            dialog.show();
            answer(update, *update.Form());
            return dialog.result();
        };
        // The tests read what answer captured right after this call, so they rely on the action
        // running ExecDialog before trigger returns.
        FForm->Form()->actUpdate->trigger();
    }

    // A result counts as shown once either OK button is enabled. btnOK belongs to the OK/Cancel
    // panel of an offer; btnOK2 belongs to the single-button panel used for "latest" and "can't
    // connect".
    static bool ResultShown(Ui::frmKvUpdateForm& ui) { return ui.btnOK->isEnabled() || ui.btnOK2->isEnabled(); }

    std::unique_ptr<TfrmMain> FForm;
    QStringList FMessages;
    QStringList FOpened;
};

TEST_F(FrameworkForms, ANewerVersionIsOfferedAndTheReplyIsStored)
{
    Server().SetLatestVersion(QStringLiteral("0.2.0.0"));
    // The reply carries one plain setting and three __MODIFY__ lines. Only the Update.Days change
    // is expected to be kept; the TemporaryDir and Skin changes are checked below to be refused.
    Server().SetExtraLines(
        {QStringLiteral("Banner.Top.RemoteURL=http://127.0.0.1:1/top.png"), QStringLiteral("__MODIFY__.Update.Days=7"),
         QStringLiteral("__MODIFY__.TemporaryDir=/home/user/Music"), QStringLiteral("__MODIFY__.Skin=../../evil")});
    // Counting the queries beforehand lets the test require exactly one new request.
    const int asked = Server().Queries().size();
    QString info;
    CheckFromTheMenu([&](TfrmKvUpdateForm&, Ui::frmKvUpdateForm& ui) {
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return ResultShown(ui); }));
        info = ui.lbInfo->text();
        EXPECT_TRUE(ui.pnOkCancel->isVisibleTo(ui.pnOkCancel->window()));
        EXPECT_FALSE(ui.pnOK->isVisibleTo(ui.pnOK->window()));
        // OK on an offer opens the download page through OnOpenURL, which is why FOpened holds it
        // afterwards.
        ui.btnOK->click();
    });
    EXPECT_EQ(info, QStringLiteral("Varnelo 0.2.0.0 is out: faster downloads and new skins."));
    EXPECT_EQ(FOpened, QStringList{Site().BaseUrl() + QStringLiteral("/download")});

    // The request carries the page name and the installation's query string.
    ASSERT_EQ(Server().Queries().size(), asked + 1);
    const QString query = Server().Queries().last();
    EXPECT_TRUE(query.startsWith(QStringLiteral("ACTION=Update&"))) << query.toStdString();
    // Each field is searched with its leading "&", so it must be its own parameter after ACTION.
    for (const char* field : {"&PID=", "&LANG=", "&DAY=", "&RUNTIME=", "&VER=", "&CHL="})
        EXPECT_TRUE(query.contains(QLatin1String(field))) << field;

    // What the reply carries is stored, on disk at once; the refused changes are not.
    ReleaseSettingsStore();
    // DownloadURL is not among the extra lines, so it comes from the demo server's standard reply.
    EXPECT_EQ(Setting("DownloadURL"), Site().BaseUrl() + QStringLiteral("/watch?v="));
    EXPECT_EQ(Setting("Banner.Top.RemoteURL"), QStringLiteral("http://127.0.0.1:1/top.png"));
    EXPECT_EQ(Setting("Update.Days"), QStringLiteral("7"));
    EXPECT_NE(Setting("TemporaryDir"), QStringLiteral("/home/user/Music"));
    EXPECT_NE(Setting("Skin"), QStringLiteral("../../evil"));
    // A single successful check from reset folders raises the count to 1.
    EXPECT_EQ(Setting("Update.Times"), QStringLiteral("1"));
    // The date must be stored in the text form ParseUpdateDate reads; an empty or unreadable value
    // fails here.
    EXPECT_TRUE(ParseUpdateDate(Setting("Update.LastDate")).isValid());
}

TEST_F(FrameworkForms, TheLatestVersionAndAStrangeServerAreSaid)
{
    // WithoutWord makes the server answer without the expected word. The form then reports no
    // connection and does not count it in Times, yet the date of contact is still written.
    const struct
    {
        bool WithoutWord;
        const char* Text;
        int Times;
    } cases[] = {
        {false, "Your Varnelo is the latest version already.", 1},
        {true, "Can't connect to Varnelo Update Server.", 0},
    };
    for (const auto& c : cases) {
        // The count and the date are cleared on every pass, so the second case does not see what
        // the first one stored.
        SettingsStore().SetSettingInteger(QStringLiteral("Update.Times"), 0);
        SettingsStore().SetSettingstring(QStringLiteral("Update.LastDate"), QString());
        Server().SetAnswerWithoutWord(c.WithoutWord);
        QString info;
        CheckFromTheMenu([&](TfrmKvUpdateForm&, Ui::frmKvUpdateForm& ui) {
            ASSERT_TRUE(TestSupport::WaitUntil([&] { return ResultShown(ui); }));
            info = ui.lbInfo->text();
            // With Cancel hidden, only the single-button panel is up: neither result is an offer.
            EXPECT_FALSE(ui.btnCancel->isVisibleTo(ui.btnCancel->window()));
            ui.btnOK2->click();
        });
        EXPECT_TRUE(info.startsWith(QLatin1String(c.Text))) << info.toStdString();
        EXPECT_EQ(SettingsStore().GetSettingInteger(QStringLiteral("Update.Times")), c.Times) << c.Text;
        EXPECT_FALSE(Setting("Update.LastDate").isEmpty()) << "every reply counts as contact";
    }
    // Neither case opens a download page.
    EXPECT_TRUE(FOpened.isEmpty());
}

TEST_F(FrameworkForms, EscapeAbortsAWaitingCheck)
{
    // The stall keeps the request outstanding, so the dialog is still updating when Escape
    // arrives.
    Site().SetFault(QStringLiteral("/update"), {EDemoFault::StallHead, 20});
    bool closed = false;
    CheckFromTheMenu([&](TfrmKvUpdateForm& dialog, Ui::frmKvUpdateForm&) {
        EXPECT_TRUE(dialog.Updating());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Escape must stop the request at once, not merely hide the dialog.
        EXPECT_FALSE(dialog.Updating());
        closed = !dialog.isVisible() && dialog.result() == QDialog::Rejected;
    });
    EXPECT_TRUE(closed);
    // An aborted check counts as no contact, so no date is written.
    EXPECT_TRUE(Setting("Update.LastDate").isEmpty());
}

TEST_F(FrameworkForms, TheAutomaticCheckWaitsItsDays)
{
    TKvSettings& settings = SettingsStore();
    // Three days is 259200 seconds. The first case, 2 days 23 hours (255600 s), falls short of it;
    // the second, 3 days and a minute (259260 s), passes it.
    settings.SetSettingInteger(QStringLiteral("Update.Days"), 3);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const struct
    {
        const char* Name;
        qint64 AgoSeconds;
        bool Asks;
    } cases[] = {
        {"2 days 23 hours ago", (2 * 24 + 23) * 3600, false},
        {"3 days ago", 3 * 24 * 3600 + 60, true},
    };
    for (const auto& c : cases) {
        settings.SetSettingstring(QStringLiteral("Update.LastDate"), UpdateDateText(now.addSecs(-c.AgoSeconds)));
        const int asked = Server().Queries().size();
        // The automatic check decides from Update.Days and Update.LastDate whether to query the
        // server.
        FForm->Engine()->AppUpdateAuto();
        const bool asks =
            TestSupport::WaitUntil([&] { return Server().Queries().size() > asked; }, c.Asks ? 30000 : 500);
        EXPECT_EQ(asks, c.Asks) << c.Name;
    }
}

// An automatic check that finds a newer version shows itself and closes after the
// countdown (at least 5 seconds, on the dialog's clock).
TEST_F(FrameworkForms, TheCountdownClosesTheResult)
{
    Server().SetLatestVersion(QStringLiteral("0.2.0.0"));
    // Two seconds is asked for, yet DelaySeconds() gives 5, the lower bound named above.
    SettingsStore().SetSettingInteger(QStringLiteral("Update.DelaySeconds"), 2);
    TfrmKvUpdateForm dialog(FForm.get());
    qint64 clock = 1000;
    // The countdown reads this clock in milliseconds, so the test moves time by hand. From 1000,
    // adding 4999 still leaves " 1 sec" with the dialog open; the final 1 makes 5000 ms and the
    // dialog closes.
    dialog.Now = [&clock] { return clock; };
    EXPECT_EQ(dialog.DelaySeconds(), 5);
    dialog.StartUpdate(false, false, true, false, true);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return dialog.isVisible(); }));
    QLabel& timer = *dialog.Form()->lblTimer;
    // The timer label shows only once the result is up, which happens after the server has
    // answered.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return timer.isVisible(); }));
    EXPECT_EQ(timer.text(), QStringLiteral("This window will close in 5 sec(s)..."));
    clock += 4999;
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return timer.text().contains(QLatin1String(" 1 sec")); }));
    EXPECT_TRUE(dialog.isVisible());
    clock += 1;
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !dialog.isVisible(); }));
}

TEST_F(FrameworkForms, TheAboutBoxNamesTheTranslatorAndItsLinks)
{
    SettingsStore().SetSettingstring(QStringLiteral("App.Copyright"), QStringLiteral("(c) 2026 The Varnelo team"));
    SettingsStore().SetSettingstring(QStringLiteral("URL.Redirect"), Site().BaseUrl() + QStringLiteral("/go"));
    // The About box is built once without and once with the EULA and privacy links.
    for (const bool links : {false, true}) {
        SettingsStore().SetSettingBool(QStringLiteral("about.showlink"), links);
        TfrmKvAboutForm about(FForm.get());
        Ui::frmKvAboutForm& ui = *about.Form();
        EXPECT_EQ(ui.lbInfo->text(), QStringLiteral("Varnelo\nVersion : 0.1.0.0\n(c) 2026 The Varnelo team"));
        EXPECT_EQ(ui.btnEULA->isVisibleTo(&about), links);
        EXPECT_EQ(ui.btnPrivaryPolicy->isVisibleTo(&about), links);
        // The support link is present whichever way the links setting is.
        EXPECT_TRUE(TfrmKvAboutForm::LinkURL(ui.lblSupport).contains(QLatin1String("ACTION=support")));
        if (links) {
            EXPECT_TRUE(TfrmKvAboutForm::LinkURL(ui.btnEULA).contains(QLatin1String("ACTION=eula")));
        }
        about.show();
        QTest::keyClick(&about, Qt::Key_Escape);
        EXPECT_FALSE(about.isVisible());
        // Escape closes the About box as Accepted, not Rejected.
        EXPECT_EQ(about.result(), QDialog::Accepted);
    }

    // In another language a fourth line names it and its translator.
    QTemporaryDir folder;
    const QString pack = folder.filePath(QStringLiteral("Deutsch.lan"));
    QFile file(pack);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Info]\nLanguage=Deutsch\nTranslator=Erika Muster\n[LibRes]\n"
               "TfrmKvAboutForm.CopyRightLine3={1} wurde von {2} uebersetzt\n");
    file.close();
    // Pointing Path.Languages at the temporary folder is what lets SetLanguage find Deutsch.lan.
    SettingsStore().SetSettingstring(QStringLiteral("Path.Languages"), folder.path());
    FForm->Engine()->SetLanguage(QStringLiteral("Deutsch"));
    // If the language did not switch, the line count below would be meaningless, so the test stops
    // here.
    ASSERT_EQ(FForm->Engine()->Language(), QStringLiteral("Deutsch"));
    TfrmKvAboutForm about(FForm.get());
    const QStringList lines = about.Form()->lbInfo->text().split(u'\n');
    ASSERT_EQ(lines.size(), 4) << about.Form()->lbInfo->text().toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("Deutsch wurde von Erika Muster uebersetzt"));
}

TEST_F(FrameworkForms, TheSplashShowsTheDistributorsPictureFirst)
{
    QTemporaryDir program;
    // The previous value is kept and restored at the end, so later tests see the program directory
    // unchanged.
    const QByteArray previous = qgetenv("VARNELO_PROGRAM_DIR");
    qputenv("VARNELO_PROGRAM_DIR", program.path().toLocal8Bit());
    // An empty program directory yields no picture file, and the splash then has no picture.
    EXPECT_TRUE(TfrmKvSplashForm::PictureFile().isEmpty());
    EXPECT_FALSE(TfrmKvSplashForm().HasPicture());
    QDir(program.path()).mkpath(QStringLiteral("res/images"));
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    ASSERT_TRUE(picture.save(program.filePath(QStringLiteral("res/images/splash.png"))));
    EXPECT_TRUE(TfrmKvSplashForm::PictureFile().endsWith(QLatin1String("res/images/splash.png")));
    ASSERT_TRUE(picture.save(program.filePath(QStringLiteral("oem.splash.png"))));
    // Once oem.splash.png exists at the top of the program directory, it is chosen over
    // res/images/splash.png.
    EXPECT_TRUE(TfrmKvSplashForm::PictureFile().endsWith(QLatin1String("/oem.splash.png")));
    TfrmKvSplashForm splash;
    EXPECT_TRUE(splash.HasPicture());
    // The splash takes the picture's own size, 40 by 30.
    EXPECT_EQ(splash.size(), QSize(40, 30));
    qputenv("VARNELO_PROGRAM_DIR", previous);
}

// A remote banner: the first run shows the fallback and fetches a copy once; the next run
// shows the copy and fetches nothing.
TEST_F(FrameworkForms, ABannerIsFetchedOnceAndThenShownFromItsCopy)
{
    TKvSettings& settings = SettingsStore();
    const QString remote = Site().BaseUrl() + QStringLiteral("/bytes/120");
    settings.SetSettingstring(QStringLiteral("Banner.Top.RemoteURL"), remote);
    // about:blank is the fallback shown while no copy exists.
    settings.SetSettingstring(QStringLiteral("Banner.Top.URL"), QStringLiteral("about:blank"));
    const int before = Site().RequestCount(QStringLiteral("/bytes/120"));
    QString copy;
    {
        // The first banner lives in its own scope, so it is destroyed before the request count is
        // checked.
        TKvWebBanner banner;
        banner.SetBannerName(QStringLiteral("Top"));
        banner.UpdateBanner();
        EXPECT_EQ(banner.URL(), QStringLiteral("about:blank"));
        const QString folder = settings.UserDataPath() + QStringLiteral("Banners");
        ASSERT_TRUE(TestSupport::WaitUntil([&] {
            const QStringList files = QDir(folder).entryList(QDir::Files);
            // The first file found in the Banners folder is taken as the fetched copy.
            copy = files.isEmpty() ? QString() : QDir(folder).filePath(files.first());
            return !copy.isEmpty();
        }));
    }
    // Exactly one request was made, however long the first banner waited.
    EXPECT_EQ(Site().RequestCount(QStringLiteral("/bytes/120")), before + 1);
    TKvWebBanner next;
    next.SetBannerName(QStringLiteral("Top"));
    next.UpdateBanner();
    // The second banner shows the stored copy's path instead of the fallback, without going to the
    // network.
    EXPECT_EQ(next.URL(), copy);
    EXPECT_EQ(Site().RequestCount(QStringLiteral("/bytes/120")), before + 1);
}
} // namespace

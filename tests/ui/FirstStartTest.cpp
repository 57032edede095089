// A first start before any service information: the welcome page in the real main window,
// an address typed into its field and "Connect" against the demo site in this process; and
// the same address on the Options page with "Check now".
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

#include "DemoSiteFixture.h"
#include "PageScript.h"
#include "TestSupport.h"
#include "app/TaskSession.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "search/uMDDef.h"
#include "search/uServiceContact.h"
#include "ui/main/uMain.h"
#include "ui/options/uSettings.h"
#include "ui/search/uCenterView.h"
#include "ui_uSettings.h"

namespace
{
const QString KNobodyListens = QStringLiteral("http://127.0.0.1:1/update");

QString Setting(const char* name)
{
    return SettingsStore().GetSettingString(QLatin1String(name));
}

class FirstStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        TestSupport::DemoSite().ClearFaults();
        CreateForm();
    }

    void CreateForm()
    {
        FForm = std::make_unique<TfrmMain>();
        FForm->Engine()->MessageDialog = [this](const TKvMessageRequest& request) {
            FMessages.append(request.Text);
            return TKvMessageAnswer{KMrOK, false};
        };
        FForm->QuitApplication = [] {};
        FForm->show();
    }

    void TearDown() override
    {
        TestSupport::DemoSite().ClearFaults();
        FForm.reset();
        ReleaseSettingsStore();
    }

    QWebEngineView* Home() const { return FForm->CenterView()->wbHome(); }

    QString Text(const QString& selector)
    {
        return RunScript(Home(), QStringLiteral("(document.querySelector('%1') || {}).textContent").arg(selector))
            .toString();
    }

    bool WaitForElement(const QString& selector)
    {
        return TestSupport::WaitUntil([&] {
            return RunScript(Home(), QStringLiteral("document.querySelectorAll('%1').length").arg(selector)).toInt() >
                   0;
        });
    }

    // Types into the welcome page's field with the keyboard, as a user does: what is there
    // selected and replaced by a slip, which Backspace takes back.
    void TypeAddress(const QString& address)
    {
        ClickElement(Home(), QStringLiteral("#address"));
        QTest::keyClick(Home()->focusProxy(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Home()->focusProxy(), QStringLiteral("x"));
        QTest::keyClick(Home()->focusProxy(), Qt::Key_Backspace);
        QTest::keyClicks(Home()->focusProxy(), address);
        ASSERT_TRUE(TestSupport::WaitUntil([&] {
            return RunScript(Home(), QStringLiteral("document.getElementById('address').value")).toString() == address;
        })) << RunScript(Home(), QStringLiteral("document.getElementById('address').value")).toString().toStdString();
    }

    std::unique_ptr<TfrmMain> FForm;
    QStringList FMessages;
};
} // namespace

TEST_F(FirstStart, TheWelcomePageConnectsToTheTypedServerAndTheHotSongsFollow)
{
    ASSERT_FALSE(HasServiceInformation());
    ASSERT_TRUE(WaitForElement(QStringLiteral("#connect")));
    EXPECT_EQ(FForm->CenterView()->ActivePage(), Home()->parentWidget());
    EXPECT_EQ(Text(QStringLiteral("h1")), QStringLiteral("Welcome to Varnelo"));
    EXPECT_EQ(Text(QStringLiteral(".server")), QStringLiteral("No address yet: enter one below."));

    const QString address = TestSupport::DemoSiteUrl(QStringLiteral("/update"));
    TypeAddress(address);
    ClickElement(Home(), QStringLiteral("#connect-button"));
    ASSERT_TRUE(WaitForElement(QStringLiteral("li .mp3"))) << Text(QStringLiteral("#status")).toStdString();
    EXPECT_EQ(Setting("URL.Update"), address);
    EXPECT_TRUE(HasServiceInformation());
    EXPECT_FALSE(Setting("Update.LastDate").isEmpty());
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(u'|').toStdString();

    // Searching works in the same run.
    FForm->CenterView()->StartSearch(QStringLiteral("love song"), 1);
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        return RunScript(FForm->CenterView()->wbMain(), QStringLiteral("document.querySelectorAll('.entry').length"))
                   .toInt() > 0;
    }));
}

TEST_F(FirstStart, AConnectThatFailsShowsWhyAndTheWelcomeStays)
{
    ASSERT_TRUE(WaitForElement(QStringLiteral("#connect")));
    const qsizetype asked = TestSupport::DemoSite().UpdateServer().Queries().size();
    const struct
    {
        const char* Name;
        QString Address;
        QString Reason; // the start of the line under the form
    } rows[] = {
        {"a port nobody listens on", KNobodyListens, "No answer from " + KNobodyListens + ": "},
        {"not a web address", QStringLiteral("ftp://127.0.0.1/update"),
         QStringLiteral("Only http:// and https:// addresses can be asked, not ftp://127.0.0.1/update.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TypeAddress(row.Address);
        // Enter sends the form, as the button does.
        QTest::keyClick(Home()->focusProxy(), Qt::Key_Return);
        ASSERT_TRUE(TestSupport::WaitUntil([&] {
            return Text(QStringLiteral(".status.failed")).startsWith(row.Reason);
        })) << Text(QStringLiteral("#status")).toStdString();
        EXPECT_EQ(RunScript(Home(), QStringLiteral("document.getElementById('address').value")).toString(),
                  row.Address);
        EXPECT_EQ(FForm->CenterView()->ActivePage(), Home()->parentWidget());
    }
    EXPECT_EQ(Setting("URL.Update"), QString());
    EXPECT_FALSE(HasServiceInformation());
    EXPECT_EQ(TestSupport::DemoSite().UpdateServer().Queries().size(), asked);
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(u'|').toStdString();
}

// An address that came with the installation: the update check at start brings the
// service information while the welcome page shows, and the page gives way by itself.
TEST_F(FirstStart, TheCheckAtStartReplacesTheWelcomeWhenItBringsTheServiceInformation)
{
    FForm.reset();
    // The answer waits, so the welcome page is up first.
    TestSupport::DemoSite().SetFault(QStringLiteral("/update"), {EDemoFault::StallHead, 3});
    SettingsStore().SetSettingstring(QStringLiteral("URL.Update"), TestSupport::DemoSiteUrl(QStringLiteral("/update")));
    CreateForm();
    ASSERT_TRUE(WaitForElement(QStringLiteral("#connect")));
    EXPECT_EQ(Text(QStringLiteral(".server")), TestSupport::DemoSiteUrl(QStringLiteral("/update")));
    ASSERT_TRUE(WaitForElement(QStringLiteral("li .mp3")));
    EXPECT_TRUE(HasServiceInformation());
}

// Only the welcome page's own form connects: a page that is not the welcome page cannot
// point the program at another server, not even with the user's click.
TEST_F(FirstStart, OtherPagesCannotChangeTheServer)
{
    TestSupport::StoreDemoServiceInfo();
    FForm->CenterView()->ShowHotSongs();
    ASSERT_TRUE(WaitForElement(QStringLiteral("li .mp3")));
    const QString stored = Setting("URL.Update");
    RunScript(Home(), QStringLiteral("{ const a = document.createElement('a'); a.id = 'evil';"
                                     " a.href = 'xmd:?ACTION=Connect&URL=http%3A%2F%2F127.0.0.1%3A1%2Fupdate';"
                                     " a.textContent = 'evil'; a.style = 'position:fixed;left:0;top:0;z-index:9;"
                                     "font-size:30px;background:#fff'; document.body.prepend(a); 0 }"));
    ClickElement(Home(), QStringLiteral("#evil"));
    TestSupport::ProcessEventsFor(1500);
    EXPECT_EQ(Setting("URL.Update"), stored);
    EXPECT_EQ(RunScript(Home(), QStringLiteral("document.querySelectorAll('#connect').length")).toInt(), 0);
}

TEST_F(FirstStart, TheOptionsPageChecksTheAddressAndShowsTheLastContact)
{
    TfrmSettings options(*FForm->Session(), FForm.get(), FForm->LanguageData());
    Ui::frmSettings& ui = *options.Form();
    options.show();
    EXPECT_EQ(ui.edtUpdateURL->text(), QString());
    EXPECT_EQ(ui.lblLastDate->text(), QStringLiteral("never"));

    const struct
    {
        const char* Name;
        QString Address;
        QString Result; // the start of the line under the field
        bool Stored;
    } rows[] = {
        {"a port nobody listens on", KNobodyListens, "No answer from " + KNobodyListens + ": ", false},
        {"the demo site", TestSupport::DemoSiteUrl(QStringLiteral("/update")),
         QStringLiteral("Connected: the site's service information came from ") +
             TestSupport::DemoSiteUrl(QStringLiteral("/update")),
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ui.edtUpdateURL->setText(row.Address);
        QTest::mouseClick(ui.btnCheckNow, Qt::LeftButton);
        EXPECT_FALSE(ui.btnCheckNow->isEnabled());
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return ui.btnCheckNow->isEnabled(); }));
        EXPECT_TRUE(ui.lblCheckResult->text().startsWith(row.Result)) << ui.lblCheckResult->text().toStdString();
        EXPECT_EQ(Setting("URL.Update") == row.Address, row.Stored);
    }
    EXPECT_TRUE(HasServiceInformation());
    EXPECT_NE(ui.lblLastDate->text(), QStringLiteral("never"));
    EXPECT_EQ(ui.lblLastDate->text(), LastContactText(Setting("Update.LastDate")));

    // OK keeps an address that cannot be asked out of the settings, and the dialog open.
    const QString stored = Setting("URL.Update");
    ui.edtUpdateURL->setText(QStringLiteral("javascript:alert(1)"));
    QTest::mouseClick(ui.btnOk, Qt::LeftButton);
    EXPECT_NE(options.result(), int(QDialog::Accepted));
    EXPECT_TRUE(options.isVisible());
    EXPECT_EQ(ui.lblCheckResult->text(),
              QStringLiteral("Only http:// and https:// addresses can be asked, not javascript:alert(1)."));
    EXPECT_EQ(Setting("URL.Update"), stored);
    // A good one is taken over on OK, without being asked first.
    ui.edtUpdateURL->setText(QStringLiteral(" https://updates.example.org/update "));
    QTest::mouseClick(ui.btnOk, Qt::LeftButton);
    EXPECT_EQ(options.result(), int(QDialog::Accepted));
    EXPECT_EQ(Setting("URL.Update"), QStringLiteral("https://updates.example.org/update"));
}

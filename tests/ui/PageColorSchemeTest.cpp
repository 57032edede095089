// The pages' colour set follows the desktop's preference, told by a settings portal of the
// test's own on the private session bus of this test program, and the skin.
#include "ui/framework/PageColorScheme.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "PageScript.h"
#include "TestSupport.h"
#include "common/FileFunctions.h"
#include "common/NameValueList.h"
#include "search/uCenterViewPages.h"
#include "ui/framework/DesktopColorScheme.h"

extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0:detect_leaks=0";
}

namespace
{
const QString KPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString KPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString KSettings = QStringLiteral("org.freedesktop.portal.Settings");

// The settings portal's part the program uses: Read of one setting (its value wrapped in a
// second variant, as the portal sends it) and the SettingChanged signal. It has a connection
// of its own to the bus, as the portal, another process, has.
class TFakeSettingsPortal final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint ColorScheme = 0;

    bool Register()
    {
        return FBus.registerObject(KPortalPath, this, QDBusConnection::ExportAllSlots) &&
               FBus.registerService(KPortalService);
    }

    void Unregister()
    {
        FBus.unregisterService(KPortalService);
        FBus.unregisterObject(KPortalPath);
    }

    void Change(uint scheme)
    {
        ColorScheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(KPortalPath, KSettings, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(scheme));
        FBus.send(signal);
    }

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        if (nameSpace != u"org.freedesktop.appearance" || key != u"color-scheme")
            return QDBusVariant(QString());
        return QDBusVariant(QVariant::fromValue(QDBusVariant(ColorScheme)));
    }

private:
    QDBusConnection FBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
};

// The style sheet's background of the two sets.
const QString KLight = QStringLiteral("rgb(255, 255, 255)");
const QString KDark = QStringLiteral("rgb(21, 25, 31)");

class PageColorScheme : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no private session bus";
        TNameValueList list(QStringList{QStringLiteral("SearchKey=rain"), QStringLiteral("ID0=a1"),
                                        QStringLiteral("TITLE0=Song A"), QStringLiteral("DURATION0=3:45")});
        const TPageBuild page =
            MakeResultHtml(list, 1, TemplateFilePath(QStringLiteral("res/result.html")), BuiltInAppStrings());
        ASSERT_TRUE(page.Ok) << page.Error.toStdString();
        FResultPage = page.Html;
    }

    void TearDown() override { FPortal.Unregister(); }

    // One portal for the program, as on a desktop, where it is there before the program.
    static TFakeSettingsPortal& Portal()
    {
        static TFakeSettingsPortal portal;
        return portal;
    }
    static void SetUpTestSuite() { Portal(); }

    // A view showing the result page, its page in the scheme's care.
    std::unique_ptr<QWebEngineView> ResultView(TPageColorScheme& scheme)
    {
        auto view = std::make_unique<QWebEngineView>();
        scheme.AddPage(view->page());
        bool loaded = false;
        const QMetaObject::Connection done =
            QObject::connect(view.get(), &QWebEngineView::loadFinished, [&loaded](bool) { loaded = true; });
        view->setHtml(FResultPage, QUrl::fromLocalFile(GetAppPath()));
        view->resize(600, 400);
        view->show();
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return loaded; }));
        QObject::disconnect(done);
        return view;
    }

    static QString Background(QWebEngineView* view)
    {
        return RunScript(view, QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString();
    }

    static bool Becomes(QWebEngineView* view, const QString& colour)
    {
        return TestSupport::WaitUntil([&] { return Background(view) == colour; }, 10000);
    }

    TFakeSettingsPortal& FPortal = Portal();
    QString FResultPage;
};

TEST_F(PageColorScheme, TheDesktopsPreferenceSwitchesAnOpenResultPageAndBack)
{
    FPortal.ColorScheme = 1;
    ASSERT_TRUE(FPortal.Register());
    TDesktopColorScheme desktop;
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return desktop.PrefersDark(); }, 10000)) << "portal not read";
    TPageColorScheme scheme(&desktop, QStringLiteral("Default"));
    auto view = ResultView(scheme);
    EXPECT_EQ(Background(view.get()), KDark) << "dark from its first paint";

    // No preference (0) and "prefers light" (2) are both light.
    for (const uint value : {0u, 1u, 2u, 1u}) {
        SCOPED_TRACE(value);
        FPortal.Change(value);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return desktop.PrefersDark() == (value == 1); }, 10000));
        EXPECT_TRUE(Becomes(view.get(), value == 1 ? KDark : KLight)) << Background(view.get()).toStdString();
    }
    // A page loaded after the change starts in the current set.
    view->setHtml(FResultPage, QUrl::fromLocalFile(GetAppPath()));
    EXPECT_TRUE(Becomes(view.get(), KDark));
}

TEST_F(PageColorScheme, TheShippedSkinsSetTheSchemeAndDefaultFollowsTheDesktop)
{
    FPortal.ColorScheme = 1;
    ASSERT_TRUE(FPortal.Register());
    TDesktopColorScheme desktop;
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return desktop.PrefersDark(); }, 10000));
    TPageColorScheme scheme(&desktop, QStringLiteral("Daylight"));
    auto view = ResultView(scheme);
    EXPECT_EQ(Background(view.get()), KLight);

    const struct
    {
        const char* Skin;
        uint Desktop;
        const QString& Colour;
    } rows[] = {
        {"Midnight", 2, KDark}, {"Cassette", 1, KLight}, {"Daylight", 1, KLight},
        {"Default", 1, KDark},  {"Default", 2, KLight},  {"Midnight", 0, KDark},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Skin) + " " + std::to_string(row.Desktop));
        FPortal.Change(row.Desktop);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return desktop.PrefersDark() == (row.Desktop == 1); }, 10000));
        scheme.SetSkin(QString::fromUtf8(row.Skin));
        EXPECT_TRUE(Becomes(view.get(), row.Colour)) << Background(view.get()).toStdString();
    }
}

// No portal on the bus: the pages stay light, and nothing waits for an answer.
TEST_F(PageColorScheme, WithoutAPortalThePagesAreLight)
{
    TDesktopColorScheme desktop;
    TPageColorScheme scheme(&desktop, QStringLiteral("Default"));
    auto view = ResultView(scheme);
    TestSupport::ProcessEventsFor(300);
    EXPECT_FALSE(desktop.PrefersDark());
    EXPECT_EQ(Background(view.get()), KLight);
}
} // namespace

#include "PageColorSchemeTest.moc"

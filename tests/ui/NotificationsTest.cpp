// Desktop notifications against a notification service of the test's own on a private
// session bus (see NotifyTestMain.cpp): what the service is asked, and what its answers do.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTemporaryDir>

#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "download/MultiDownloader.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "ui/framework/DesktopNotifier.h"
#include "ui/main/uMain.h"

namespace
{
using TestSupport::WaitUntil;

// KService and KPath are the bus name and object path of the freedesktop notification service. The
// fake claims both on the private bus, so the notifier reaches it.
const QString KService = QStringLiteral("org.freedesktop.Notifications");
const QString KPath = QStringLiteral("/org/freedesktop/Notifications");

// A notification service that keeps every Notify call and answers with a new number.
class TFakeNotificationService final : public QDBusVirtualObject
{
public:
    // One Notify call as the fake received it: its summary, its body, and its action list of
    // alternating keys and button texts.
    struct TCall
    {
        QString Summary;
        QString Body;
        QStringList Actions;
    };

    // The fake opens a second, named connection ("fake") to the session bus, so it is a separate
    // peer from the program's default connection. The object is registered at the path before the
    // name is claimed. Failures are EXPECTs, not ASSERTs, so a broken bus shows up later as a
    // failed wait.
    TFakeNotificationService()
        : FBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake")))
    {
        EXPECT_TRUE(FBus.isConnected()) << "no private session bus";
        EXPECT_TRUE(FBus.registerVirtualObject(KPath, this));
        EXPECT_TRUE(FBus.registerService(KService));
    }
    // The constructor is undone in reverse order and the named connection is dropped, so the next
    // fixture can claim the same name and path again.
    ~TFakeNotificationService() override
    {
        FBus.unregisterService(KService);
        FBus.unregisterObject(KPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
    }

    // No introspection data is offered; only handleMessage matters here.
    QString introspect(const QString&) const override { return QString(); }
    // Only Notify is handled; any other member returns false and is left unhandled. Notify's
    // arguments are app name, replaced id, icon, summary, body, actions, hints and timeout, so
    // indices 3, 4 and 5 are summary, body and actions. QList::value gives an empty default for a
    // missing argument. The reply is the call's 1-based position in Calls: the first Notify is
    // answered with 1, the second with 2.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != u"Notify")
            return false;
        const QList<QVariant> args = message.arguments();
        Calls.append({args.value(3).toString(), args.value(4).toString(), args.value(5).toStringList()});
        connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(Calls.size()))));
        return true;
    }
    // The user picked an action of the notification with that number.
    void Invoke(uint id, const QString& action)
    {
        // The ActionInvoked signal goes out from the fake's own connection, carrying the
        // notification id and the action key. The id must be one the fake returned, e.g. 1 for the
        // first Notify.
        FBus.send(QDBusMessage::createSignal(KPath, KService, QStringLiteral("ActionInvoked")) << id << action);
    }

    // Every Notify received, in arrival order; an entry's index plus one is the id its call was
    // given.
    QList<TCall> Calls;

private:
    QDBusConnection FBus;
};

// Gives the notifier's button texts: the key Notify.Open gives "Open", and every other key gives
// "Show in folder". These are the texts the first test expects after each action key.
QString Words(const QString& name)
{
    return name == u"Notify.Open" ? QStringLiteral("Open") : QStringLiteral("Show in folder");
}

// The first Show is a success with a file path; the second is a failure (last field true) with no
// path. The success should offer the open and folder actions; the failure should offer none.
// Invoking folder and then open on id 1 should yield "/m", then "/m/Rain.mp3". Fallback must never
// run, because the service answered.
TEST(Notifications, TheServiceIsToldAndItsActionsOpenTheFileOrItsFolder)
{
    TFakeNotificationService service;
    TDesktopNotifier notifier;
    notifier.AppString = Words;
    QStringList opened;
    notifier.OpenPath = [&opened](const QString& path) { opened << path; };
    int fallbacks = 0;
    notifier.Fallback = [&fallbacks](const TTaskNotification&) { ++fallbacks; };

    notifier.Show(
        {QStringLiteral("Song downloaded"), QStringLiteral("Rain\n/m/Rain.mp3"), QStringLiteral("/m/Rain.mp3"), false});
    notifier.Show({QStringLiteral("Download failed: Snow"), QStringLiteral("HTTP status 404"), QString(), true});
    // Notify reaches the fake asynchronously, so the test waits up to 10 s for both calls before
    // reading Calls.
    ASSERT_TRUE(WaitUntil([&] { return service.Calls.size() == 2; }, 10000));
    EXPECT_EQ(service.Calls[0].Summary, QStringLiteral("Song downloaded"));
    EXPECT_EQ(service.Calls[0].Actions, (QStringList{QStringLiteral("open"), QStringLiteral("Open"),
                                                     QStringLiteral("folder"), QStringLiteral("Show in folder")}));
    EXPECT_EQ(service.Calls[1].Body, QStringLiteral("HTTP status 404"));
    EXPECT_TRUE(service.Calls[1].Actions.isEmpty());

    // The expected list of opened paths follows the order of these signals: folder first, then the
    // file.
    service.Invoke(1, QStringLiteral("folder"));
    service.Invoke(1, QStringLiteral("open"));
    service.Invoke(2, QStringLiteral("open")); // a failure has nothing to open
    ASSERT_TRUE(WaitUntil([&] { return opened.size() == 2; }, 10000));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("/m"), QStringLiteral("/m/Rain.mp3")}));
    EXPECT_EQ(fallbacks, 0);
}

// No fake service exists in this test, so nothing owns the notification name on the private bus.
// The notifier must then hand the same notification to Fallback; the wait is longer here (30 s).
TEST(Notifications, WithoutAServiceTheFallbackSaysIt)
{
    TDesktopNotifier notifier;
    QList<TTaskNotification> shown;
    notifier.Fallback = [&shown](const TTaskNotification& notification) { shown << notification; };
    notifier.Show({QStringLiteral("Song downloaded"), QStringLiteral("Rain"), QString(), false});
    ASSERT_TRUE(WaitUntil([&] { return shown.size() == 1; }, 30000));
    EXPECT_EQ(shown[0].Summary, QStringLiteral("Song downloaded"));
}

// The real window: each finished song, a burst, and a failure tell the service once; with
// the setting off nothing does.
class NotifyingWindow : public ::testing::Test
{
protected:
    // Data folders are reset and the settings store released before the demo service info is
    // stored, so the window built next reads fresh settings. FService, a member, is already on the
    // bus. MessageDialog answers OK and QuitApplication does nothing, so no dialog or quit stops
    // the test. Up to five tasks may run at once.
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        TestSupport::StoreDemoServiceInfo();
        FForm = std::make_unique<TfrmMain>();
        FForm->Engine()->MessageDialog = [](const TKvMessageRequest&) { return TKvMessageAnswer{KMrOK, false}; };
        FForm->QuitApplication = [] {};
        FForm->show();
        FForm->Session()->SetMaxTasks(5);
    }
    // The window goes first, then the settings store. Faults are cleared so the 404 set by the
    // failure test reaches no later test.
    void TearDown() override
    {
        FForm.reset();
        ReleaseSettingsStore();
        TestSupport::DemoSite().ClearFaults();
    }

    // Builds a task for demo song index: saved as <Id>.mp3 in the temporary music folder,
    // converted to mp3 at bitrate 64. FixTaskPaths receives the current list and the download temp
    // dir before the task is added. Its ASSERT returns only from this helper.
    void AddSong(int index)
    {
        const TDemoSong& song = TestSupport::DemoSite().Songs().at(index);
        TUrlInfo info;
        info.Id = song.Id;
        info.Title = song.Title;
        info.SavePath = FMusic.filePath(song.Id + QStringLiteral(".mp3"));
        info.ConvertType = QStringLiteral(".mp3");
        info.Bitrate = 64;
        FixTaskPaths(info, FForm->Session()->List(), GetDownloadTempDir(SettingsStore()));
        ASSERT_TRUE(FForm->Session()->AddSong(TestSupport::DemoSiteUrl(QStringLiteral("/watch?v=")), info));
    }
    // True once every task has finished or failed, within 120 s; an empty list counts as ended at
    // once.
    bool AllEnded()
    {
        return WaitUntil(
            [this] {
                for (const EDownloadState state : FForm->Session()->List().States())
                    if (state != KFinished && state != KFailed)
                        return false;
                return true;
            },
            120000);
    }
    // The notices of the last tasks have left (their window is short).
    void LetTheBurstLeave() { QTest_Wait(TTaskNoticeBatch::KWindowMs * 2); }
    // Pauses for ms by giving WaitUntil a condition that never holds, so it runs until its
    // timeout; the result is ignored.
    static void QTest_Wait(int ms)
    {
        WaitUntil([] { return false; }, ms);
    }

    // Declared before FForm, so the fake is registered before the window exists.
    TFakeNotificationService FService;
    // The folder the songs are saved into; it is removed with the fixture.
    QTemporaryDir FMusic;
    std::unique_ptr<TfrmMain> FForm;
};

// A lone song gives one notice whose body starts with the song's title. Three songs added together
// are expected to collapse into one "3 songs downloaded" notice. A 404 on /get_video then makes
// song 4 fail, and its notice must mention 404.
TEST_F(NotifyingWindow, EachSongABurstAndAFailureAreToldOnce)
{
    AddSong(0);
    ASSERT_TRUE(WaitUntil([&] { return FService.Calls.size() == 1; }, 120000));
    EXPECT_EQ(FService.Calls[0].Summary, QStringLiteral("Song downloaded"));
    EXPECT_TRUE(FService.Calls[0].Body.startsWith(TestSupport::DemoSite().Songs().at(0).Title))
        << FService.Calls[0].Body.toStdString();

    for (int i = 1; i <= 3; ++i)
        AddSong(i);
    ASSERT_TRUE(AllEnded());
    // Waiting for at least two calls and then letting the batch window pass means any extra notice
    // would already have arrived before the exact count of 2 is checked.
    ASSERT_TRUE(WaitUntil([&] { return FService.Calls.size() >= 2; }, 30000));
    LetTheBurstLeave();
    ASSERT_EQ(FService.Calls.size(), 2) << "one summary for the burst";
    EXPECT_EQ(FService.Calls[1].Summary, QStringLiteral("3 songs downloaded"));

    TestSupport::DemoSite().SetFault(QStringLiteral("/get_video"), {EDemoFault::NotFound, 0});
    AddSong(4);
    ASSERT_TRUE(WaitUntil([&] { return FService.Calls.size() == 3; }, 120000));
    EXPECT_TRUE(FService.Calls[2].Summary.startsWith(QStringLiteral("Download failed: ")))
        << FService.Calls[2].Summary.toStdString();
    EXPECT_TRUE(FService.Calls[2].Body.contains(QStringLiteral("404"))) << FService.Calls[2].Body.toStdString();
}

// With Settings.Notify false, a finished song followed by a full batch window must produce no
// Notify call.
TEST_F(NotifyingWindow, NothingIsToldWhenTheSettingIsOff)
{
    SettingsStore().SetSettingBool(QStringLiteral("Settings.Notify"), false);
    AddSong(0);
    ASSERT_TRUE(AllEnded());
    LetTheBurstLeave();
    EXPECT_TRUE(FService.Calls.isEmpty());
}
} // namespace

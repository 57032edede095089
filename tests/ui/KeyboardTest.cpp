// The window's keys, pressed as a user presses them (real key events, offscreen): each does
// what its menu entry says, and a control that uses the key itself keeps it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include "DemoSiteFixture.h"
#include "PageScript.h"
#include "TestSupport.h"
#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "app/uDownloadListModel.h"
#include "download/MultiDownloader.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "ui/download/uDownloadList.h"
#include "ui/download/uDownloadListForm.h"
#include "ui/main/uMain.h"
#include "ui/player/uPlayerFrame.h"
#include "ui/search/uCenterView.h"
#include "ui/search/uSearchFrame.h"
#include "ui_uMain.h"

namespace
{
// The main window is shown and made active so real key events reach its shortcuts. Message boxes
// are recorded in FQuestions and answered with FAnswer, while opened URLs and local paths are
// caught.
class Keyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        TestSupport::StoreDemoServiceInfo();
        FForm = std::make_unique<TfrmMain>();
        FForm->Engine()->MessageDialog = [this](const TKvMessageRequest& request) {
            FQuestions.append(request.Text);
            // FAnswer is read at each call, so a test can change the answer between two key
            // presses.
            return TKvMessageAnswer{FAnswer, false};
        };
        FForm->Engine()->OnOpenURL = [this](const QString& url) {
            FOpened.append(url);
            return true;
        };
        FForm->QuitApplication = [] {};
        // Opening a local path does nothing, so no file manager starts.
        FForm->OpenLocalPath = [](const QString&) {};
        FForm->show();
        FForm->activateWindow();
        // Shortcuts fire only in the active window; the setup fails if the window never becomes
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    }

    void TearDown() override
    {
        FForm.reset();
        ReleaseSettingsStore();
    }

    Ui::frmMain& Main() { return *FForm->Form(); }
    QComboBox& SearchBox() { return *FForm->SearchFrame()->cbKeyword(); }
    QVariant PlayerScript(const QString& script) { return RunScript(FForm->PlayerFrame()->FlashPlayer(), script); }

    // What the player page is told from now on.
    void ListenToThePlayer()
    {
        // Connecting is only possible once the page's Player and its bridge exist, so the test
        // waits for them.
        ASSERT_TRUE(TestSupport::WaitUntil([this] {
            return PlayerScript(QStringLiteral("typeof Player !== 'undefined' && Player.bridge !== null")).toBool();
        }));
        // From here on, every message the bridge sends is appended to window.heard, which Heard()
        // reads.
        PlayerScript(QStringLiteral("window.heard = []; Player.bridge.message.connect(m => heard.push(m));"));
    }
    QStringList Heard() { return PlayerScript(QStringLiteral("heard")).toStringList(); }

    // Tasks that do not start, in the given states.
    void AddStillTasks(std::initializer_list<EDownloadState> states)
    {
        TTaskSession& session = *FForm->Session();
        // A limit of zero keeps the added tasks from starting.
        session.SetMaxTasks(0);
        const TDownloadList& list = session.List();
        for (std::size_t n = 0; n < states.size(); ++n) {
            TUrlInfo info;
            // Names are numbered by the list's size before each addition, e.g. song0, song1 and
            // song2 in an empty list.
            info.Id = QStringLiteral("song%1").arg(list.ItemCount());
            info.Title = QStringLiteral("Song %1").arg(list.ItemCount());
            info.SavePath = FMusic.filePath(info.Id + QStringLiteral(".mp3"));
            info.ConvertType = QStringLiteral(".mp3");
            FixTaskPaths(info, list, GetDownloadTempDir(SettingsStore()));
            ASSERT_TRUE(session.AddSong(QStringLiteral("http://127.0.0.1:1/watch?v="), info));
        }
        // After all are added: each addition sends running tasks beyond the limit back to the queue.
        int row = list.ItemCount() - static_cast<int>(states.size());
        for (const EDownloadState state : states)
            list.Items(row++)->RestoreState(state);
        // The view is refreshed so it shows the forced states.
        FForm->DownloadList()->RefreshList();
    }

    std::unique_ptr<TfrmMain> FForm;
    QTemporaryDir FMusic;
    QStringList FQuestions;
    QStringList FOpened;
    int FAnswer = KMrOK;
};

TEST_F(Keyboard, EveryKeyIsShownInTheMenus)
{
    const QList<QAction*> menus = Main().mnMain->actions();
    // An action counts if it sits directly in one of the menu bar's menus.
    const auto inAMenu = [&menus](const QAction* action) {
        for (const QAction* menu : menus)
            if (menu->menu() && menu->menu()->actions().contains(action))
                return true;
        return false;
    };
    const struct
    {
        QAction* Action;
        QKeySequence Key;
    } rows[] = {
        {Main().actFind, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {Main().actPlayPause, QKeySequence(Qt::Key_Space)},
        {Main().actDownloadList, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {Main().actFirstSteps, QKeySequence(Qt::Key_F1)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.Action->shortcut(), row.Key) << row.Action->objectName().toStdString();
        EXPECT_TRUE(inAMenu(row.Action)) << row.Action->objectName().toStdString();
    }
    // Delete is checked for its standard key only, not for a menu entry.
    EXPECT_EQ(Main().actRemoveTask->shortcut(), QKeySequence(QKeySequence::Delete));
}

TEST_F(Keyboard, CtrlFAndSlashPutTheFocusIntoTheSearchBox)
{
    for (const QKeyCombination key : {QKeyCombination(Qt::CTRL, Qt::Key_F), QKeyCombination(Qt::Key_Slash)}) {
        SearchBox().setEditText(QStringLiteral("old words"));
        Main().btnSearchNow->setFocus();
        ASSERT_TRUE(Main().btnSearchNow->hasFocus());
        // The key goes to the button, so the shortcut must work from a control other than the
        // search box.
        QTest::keyClick(Main().btnSearchNow, key.key(), key.keyboardModifiers());
        EXPECT_TRUE(SearchBox().hasFocus()) << QKeySequence(key).toString().toStdString();
        // The old words are selected: typing replaces them, and "/" in the box is typed.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a/b"));
        EXPECT_EQ(SearchBox().currentText(), QStringLiteral("a/b"));
    }
}

TEST_F(Keyboard, SpacePlaysOrPausesButNotWhileTyping)
{
    ListenToThePlayer();
    SearchBox().setFocus();
    QTest::keyClicks(&SearchBox(), QStringLiteral("two words"));
    EXPECT_EQ(SearchBox().currentText(), QStringLiteral("two words"));

    // The result page is no field: Space is the player's there.
    QWebEngineView* page = nullptr;
    // The last visible web view in the centre view is taken as the result page.
    for (QWebEngineView* view : FForm->CenterView()->findChildren<QWebEngineView*>())
        if (view->isVisible())
            page = view;
    ASSERT_NE(page, nullptr);
    page->setFocus();
    // The test stops if focus stayed in the box's line edit, where Space would be typed instead.
    ASSERT_NE(QApplication::focusWidget(), SearchBox().lineEdit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(TestSupport::WaitUntil([this] { return Heard().contains(QStringLiteral("PlayPause,")); }));
    // Exactly one message: the space typed in "two words" sent none.
    EXPECT_EQ(Heard(), QStringList{QStringLiteral("PlayPause,")}) << "the search box had none";

    // A button is pressed with Space: it keeps the key.
    int clicked = 0;
    QObject::connect(Main().btnSearchNow, &QPushButton::clicked, [&clicked] { ++clicked; });
    Main().btnSearchNow->setFocus();
    QTest::keyClick(Main().btnSearchNow, Qt::Key_Space);
    EXPECT_EQ(clicked, 1);
    // The button's Space adds no message to the player.
    EXPECT_EQ(Heard().size(), 1);
}

// The page does what its own play button does: a playing preview pauses, and plays on.
TEST_F(Keyboard, SpacePausesAPlayingPreviewAndPlaysItOn)
{
    ListenToThePlayer();
    TfrmCenterView& view = *FForm->CenterView();
    // Marking the old page lets the wait below tell the new result page from the one already
    // loaded.
    RunScript(view.wbMain(), QStringLiteral("window.oldPage = true;"));
    view.StartSearch(QStringLiteral("love song"), 1);
    ASSERT_TRUE(TestSupport::WaitUntil([&view] {
        return RunScript(view.wbMain(),
                         QStringLiteral("!window.oldPage && document.querySelectorAll('.entry').length > 0"))
            .toBool();
    }));
    FForm->PlayerFrame()->Play(0);
    const auto playing = [this] {
        // Requiring currentTime above 0.3 makes sure playback has really advanced, not just begun.
        return PlayerScript(QStringLiteral("!Player.media.paused && Player.media.currentTime > 0.3")).toBool();
    };
    ASSERT_TRUE(TestSupport::WaitUntil(playing));
    view.wbMain()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(
        TestSupport::WaitUntil([this] { return PlayerScript(QStringLiteral("Player.media.paused")).toBool(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(TestSupport::WaitUntil(playing));
}

TEST_F(Keyboard, CtrlLShowsTheDownloadList)
{
    ASSERT_FALSE(FForm->ListVisible());
    QTest::keyClick(FForm.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(FForm->ListVisible());
    EXPECT_TRUE(FForm->DownloadListForm()->isVisible());
}

// Delete in the list removes the selected task; a running one only after the question,
// as "Remove Task" asks.
TEST_F(Keyboard, DeleteRemovesTheSelectedTaskAskingFirstWhileItDownloads)
{
    FForm->ShowDownloadList(true);
    // Rows 0 to 2 hold Song 0 downloading, Song 1 ready and Song 2 finished.
    AddStillTasks({KDownloading, KReady, KFinished});
    TfrmDownloadList& frame = *FForm->DownloadList();
    QTableView& view = *frame.lvDL();
    // The list window as a click makes it the active one.
    QApplication::setActiveWindow(view.window());
    ASSERT_EQ(QApplication::activeWindow(), view.window());
    const auto titles = [&frame] {
        QStringList list;
        const TDownloadListModel& model = *frame.Model();
        for (int row = 0; row < model.rowCount(); ++row)
            list.append(model.data(model.index(row, TDownloadListModel::KTitle)).toString());
        return list;
    };
    const auto deleteRow = [&](int row) {
        frame.SelectRow(row);
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Delete);
    };

    // Answering No keeps the downloading task, but the question is still asked.
    FAnswer = KMrNo;
    deleteRow(0);
    EXPECT_EQ(FQuestions.size(), 1);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Song 0"), QStringLiteral("Song 1"), QStringLiteral("Song 2")}));
    FAnswer = KMrYes;
    deleteRow(0);
    EXPECT_EQ(FQuestions.size(), 2);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Song 1"), QStringLiteral("Song 2")}));
    // A task that is not downloading goes without a question.
    deleteRow(0);
    EXPECT_EQ(FQuestions.size(), 2);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Song 2")});

    // Delete typed in the search box of the main window deletes text, not tasks.
    QApplication::setActiveWindow(FForm.get());
    SearchBox().setFocus();
    SearchBox().setEditText(QStringLiteral("ab"));
    // With the cursor at 0, Delete removes the "a".
    SearchBox().lineEdit()->setCursorPosition(0);
    QTest::keyClick(&SearchBox(), Qt::Key_Delete);
    EXPECT_EQ(SearchBox().currentText(), QStringLiteral("b"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Song 2")});
}

TEST_F(Keyboard, F1OpensTheFirstSteps)
{
    // F1 is sent to the main window itself, not to a focused control.
    QTest::keyClick(FForm.get(), Qt::Key_F1);
    // A build tree holds no installed README: the manual page.
    EXPECT_EQ(FOpened, QStringList{QStringLiteral("man:varnelo(1)")});
}
} // namespace

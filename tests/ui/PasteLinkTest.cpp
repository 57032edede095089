// A video link given to the window as a user gives it (offscreen, real events): pasted with
// Ctrl+V or dropped from a browser, it opens the download dialog, whose title the site's
// video information fills in; anything else is refused in the status line.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "app/TaskSession.h"
#include "download/MultiDownloader.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "ui/download/uDownloadListForm.h"
#include "ui/download/uPrepareDownload.h"
#include "ui/main/uMain.h"
#include "ui/main/uStatus.h"
#include "ui/search/uSearchFrame.h"
#include "ui_uMain.h"
#include "ui_uPrepareDownload.h"

using TestSupport::DemoSite;
using TestSupport::WaitUntil;

namespace
{
// Drives the real main window with real key and drag events. Its ExecDialog hook captures the
// prepare-download dialog instead of showing it modally.
class PasteLink : public ::testing::Test
{
protected:
    // Dialogs other than the prepare-download dialog are rejected at once. For that dialog, the
    // title field is recorded as it opened, and again once it changes. If it does not change
    // within WaitUntil's default time, only one entry is recorded. An empty FFolder cancels the
    // dialog; otherwise the folder is set, Download is clicked, and the dialog's own result is
    // returned.
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        TestSupport::StoreDemoServiceInfo();
        FForm = std::make_unique<TfrmMain>();
        FForm->Engine()->MessageDialog = [](const TKvMessageRequest&) { return TKvMessageAnswer{KMrOK, false}; };
        FForm->QuitApplication = [] {};
        FForm->OpenLocalPath = [](const QString&) {};
        // The dialog is seen, its title awaited, then answered.
        FForm->ExecDialog = [this](QDialog& dialog) {
            auto* prepare = dynamic_cast<TfrmPrepareDownload*>(&dialog);
            if (!prepare)
                return int(QDialog::Rejected);
            Ui::frmPrepareDownload& ui = *prepare->Form();
            FTitles.append(ui.edtTitle->text());
            if (WaitUntil([&] { return ui.edtTitle->text() != FTitles.first(); }))
                FTitles.append(ui.edtTitle->text());
            if (FFolder.isEmpty())
                return int(QDialog::Rejected);
            ui.cbSaveto->setEditText(FFolder);
            ui.btnDownload->click();
            return dialog.result();
        };
        FForm->show();
        FForm->activateWindow();
        // The window must be active, because Ctrl+V key events go to the focused widget of the
        // active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
        // Nothing waits from an earlier run.
        FForm->Session()->SetMaxTasks(0);
    }

    // The window is destroyed before the settings store is released.
    void TearDown() override
    {
        FForm.reset();
        ReleaseSettingsStore();
    }

    // Focus is set first so the key press lands on that widget. On a button, Ctrl+V acts as the
    // window's paste; in a line edit it stays the edit's own paste (see the test below).
    void PressCtrlV(QWidget* focus)
    {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
    }

    // A drag from a browser carrying one link, entering and dropped on window.
    static void DropLink(QWidget* window, const QUrl& link)
    {
        // The link is carried both as a URL list and as plain text.
        QMimeData data;
        data.setUrls({link});
        data.setText(link.toString());
        // The drop point is the centre of the target window.
        const QPointF at(window->width() / 2.0, window->height() / 2.0);
        // The enter event goes first and must be accepted, as in a real drag, before the drop is
        // sent. Both ASSERTs return only from this helper.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        ASSERT_TRUE(enter.isAccepted()) << "the window takes the drag";
        QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }

    // The text the main window's status bar holds.
    QString StatusLine() const { return FForm->Status()->StatusInfo; }

    std::unique_ptr<TfrmMain> FForm;
    QStringList FTitles; // the dialog's title field: as it opened, then as it was filled in
    QString FFolder;     // empty: the dialog is cancelled
};
} // namespace

// The clipboard text carries an extra query parameter, a fragment and a trailing newline, and must
// still be taken as a watch link. Since FFolder is empty, the dialog is cancelled and no task is
// added.
TEST_F(PasteLink, APastedWatchAddressOpensTheDialogWithTheTitleFilledIn)
{
    const TDemoSong& song = DemoSite().Songs().at(0);
    QGuiApplication::clipboard()->setText(DemoSite().BaseUrl() + QStringLiteral("/watch?v=") + song.Id +
                                          QStringLiteral("&feature=share#t=3\n"));
    PressCtrlV(FForm->Form()->btnSearchNow);
    EXPECT_EQ(FTitles, QStringList({song.Id, song.Title})) << "the identifier stands in until the title comes";
    EXPECT_EQ(FForm->Session()->Count(), 0) << "cancelled";
}

// With the keyword box focused, the pasted link must end up as the box's text, and no dialog must
// open.
TEST_F(PasteLink, CtrlVInATextFieldKeepsPastingText)
{
    const QString link = DemoSite().BaseUrl() + QStringLiteral("/watch?v=") + DemoSite().Songs().at(0).Id;
    QGuiApplication::clipboard()->setText(link);
    QLineEdit* box = FForm->SearchFrame()->cbKeyword()->lineEdit();
    box->clear();
    PressCtrlV(box);
    EXPECT_EQ(box->text(), link);
    EXPECT_TRUE(FTitles.isEmpty()) << "no dialog";
}

// The rows cover a watch address on another host, a javascript: address and an empty clipboard.
// Each is refused with the status text behind its reason key.
TEST_F(PasteLink, APastedNonLinkLeavesItsReasonInTheStatusLine)
{
    const struct
    {
        const char* Name;
        QString Text;
        QString Reason;
    } rows[] = {
        {"another site", QStringLiteral("https://example.com/watch?v=aB3dE5fG7hJ"), "Status.LinkNotVideo"},
        {"a script", QStringLiteral("javascript:alert(1)"), "Status.LinkNotVideo"},
        {"empty", QString(), "Status.LinkEmpty"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // The status line is cleared for each row, so text left by the previous row cannot match.
        FForm->Status()->SetStatusInfo(QString());
        QGuiApplication::clipboard()->setText(row.Text);
        PressCtrlV(FForm->Form()->btnSearchNow);
        const QString reason = FForm->Engine()->GetAppString(row.Reason);
        // An empty string would make the comparison below pass on a cleared status line, so the
        // key must resolve to text.
        ASSERT_FALSE(reason.isEmpty());
        EXPECT_EQ(StatusLine(), reason);
    }
    EXPECT_TRUE(FTitles.isEmpty()) << "no dialog";
}

// A folder is set so the dialog confirms. The download list is shown so its form can take a drop.
// Song 3 is dropped on the main window and song 2 on the list, each as a short /v/ address. Each
// drop must add one task, stored as an address ending in "=<Id>".
TEST_F(PasteLink, ADroppedLinkOpensTheDialogAndBecomesATask)
{
    QTemporaryDir folder;
    FFolder = folder.path();
    FForm->ShowDownloadList(true);
    const struct
    {
        const char* Name;
        QWidget* Window;
        const TDemoSong& Song;
    } rows[] = {{"on the main window", FForm.get(), DemoSite().Songs().at(3)},
                {"on the download list", FForm->DownloadListForm(), DemoSite().Songs().at(2)}};
    const TDownloadList& list = FForm->Session()->List();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        FTitles.clear();
        DropLink(row.Window, QUrl(DemoSite().BaseUrl() + QStringLiteral("/v/") + row.Song.Id));
        // Two titles mean the dialog opened and then received the site's title.
        ASSERT_TRUE(WaitUntil([this] { return FTitles.size() == 2; }));
        EXPECT_EQ(FTitles.last(), row.Song.Title);
        // The newest task is the last item, at ItemCount() - 1.
        const TDownloadItem* task = list.Items(list.ItemCount() - 1);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->Record.Title, row.Song.Title);
        EXPECT_TRUE(task->URL.endsWith(QStringLiteral("=") + row.Song.Id)) << task->URL.toStdString();
    }
    EXPECT_EQ(list.ItemCount(), 2);
}

// The title found late never overwrites one the user has typed meanwhile.
TEST_F(PasteLink, ALateTitleKeepsWhatTheUserTyped)
{
    // With nothing typed, the resolved title replaces the identifier. With "Mine" typed after the
    // identifier, the field keeps "aB3dE5fG7hJMine". The confirmed info must match the field in
    // both cases.
    const struct
    {
        const char* Name;
        const char* Typed; // nullptr: nothing typed
        QString Shown;
    } rows[] = {
        {"nothing typed", nullptr, QStringLiteral("Summer Rain")},
        {"a title typed", "Mine", QStringLiteral("aB3dE5fG7hJMine")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TfrmPrepareDownload dialog(FForm.get());
        TUrlInfo info;
        info.Id = info.Title = QStringLiteral("aB3dE5fG7hJ");
        dialog.SetInfo(info);
        QLineEdit* title = dialog.Form()->edtTitle;
        if (row.Typed) {
            // The cursor is moved to the end, so the typed text is appended after the identifier.
            title->setCursorPosition(title->text().size());
            QTest::keyClicks(title, QString::fromLatin1(row.Typed));
        }
        dialog.TitleResolved(QStringLiteral("Summer Rain"));
        EXPECT_EQ(title->text(), row.Shown);
        EXPECT_EQ(dialog.ConfirmedInfo().Title, row.Shown);
    }
}

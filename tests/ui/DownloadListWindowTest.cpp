// The download list window, its actions and the options dialog, in the real main window
// (offscreen) against the demo site in this process.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "DemoSearch.h"
#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "app/TaskSession.h"
#include "app/uAutoRun.h"
#include "app/uCommonFunc.h"
#include "app/uDownloadListModel.h"
#include "download/DownloadListStore.h"
#include "download/MultiDownloader.h"
#include "framework/KvEngine.h"
#include "framework/KvMessages.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "framework/KvTransferSettings.h"
#include "net/NetworkProxy.h"
#include "net/ResumeState.h"
#include "net/TransferProxy.h"
#include "net/TransferRateLimit.h"
#include "ui/download/SpeedLimitMenu.h"
#include "ui/download/uDownloadList.h"
#include "ui/download/uDownloadListForm.h"
#include "ui/main/uMain.h"
#include "ui/main/uStatus.h"
#include "ui/options/uSettings.h"
#include "ui_uDownloadListForm.h"
#include "ui_uMain.h"
#include "ui_uSettings.h"

namespace
{
class DownloadListWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        TestSupport::StoreDemoServiceInfo();
        TestSupport::DemoSite().ClearFaults();
        FForm = std::make_unique<TfrmMain>();
        FForm->Engine()->MessageDialog = [this](const TKvMessageRequest& request) {
            FMessages.append(request.Text);
            return TKvMessageAnswer{FAnswer, false};
        };
        FForm->QuitApplication = [] {};
        FForm->OpenLocalPath = [this](const QString& path) { FOpened.append(path); };
        FForm->show();
    }

    void TearDown() override
    {
        FForm.reset();
        ReleaseSettingsStore();
        TestSupport::DemoSite().ClearFaults();
    }

    TTaskSession& Session() { return *FForm->Session(); }
    const TDownloadList& List() { return Session().List(); }
    TfrmDownloadList& ListFrame() { return *FForm->DownloadList(); }
    Ui::frmMain& Main() { return *FForm->Form(); }

    // Tasks of demo songs, as the download dialog makes them.
    void AddTasks(int count)
    {
        for (int i = 0; i < count; ++i) {
            const TDemoSong& song = TestSupport::DemoSite().Songs().at(List().ItemCount());
            TUrlInfo info;
            info.Id = song.Id;
            info.Title = song.Title;
            info.Long = 245;
            info.SavePath = FMusic.filePath(song.Id + QStringLiteral(".mp3"));
            info.ConvertType = QStringLiteral(".mp3");
            info.Bitrate = 64;
            FixTaskPaths(info, List(), GetDownloadTempDir(SettingsStore()));
            ASSERT_TRUE(Session().AddSong(TestSupport::DemoSiteUrl(QStringLiteral("/watch?v=")), info));
        }
    }

    // Tasks in the given states, none of them started.
    void AddStillTasks(std::initializer_list<EDownloadState> states)
    {
        Session().SetMaxTasks(0);
        const int first = List().ItemCount();
        AddTasks(static_cast<int>(states.size()));
        int i = first;
        for (const EDownloadState state : states)
            List().Items(i++)->RestoreState(state);
        ListFrame().RefreshList();
    }

    int Running()
    {
        int running = 0;
        for (const EDownloadState state : List().States())
            running += state == KBeforeConnecting || state == KRedirecting || state == KDownloading;
        return running;
    }

    QString Status(int row)
    {
        const TDownloadListModel& model = *ListFrame().Model();
        return model.data(model.index(row, TDownloadListModel::KStatus)).toString();
    }

    std::unique_ptr<TfrmMain> FForm;
    QStringList FMessages;
    QStringList FOpened;
    int FAnswer = KMrOK;
    QTemporaryDir FMusic;
};

// The actions follow the selected task's state, not its status text: the same in German.
TEST_F(DownloadListWindow, ActionsFollowTheTaskStateInAnyLanguage)
{
    QTemporaryDir packs;
    const QString pack = packs.filePath(QStringLiteral("Deutsch.lan"));
    QFile file(pack);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[AppRes]\nStatus.Ready=Bereit\nStatus.Failed=Fehlgeschlagen\nStatus.Finished=Fertig\n"
               "[TfrmDownloadList]\nlvDL.Columns[0].Caption=Titel\nlvDL.Columns[3].Caption=Zustand\n");
    file.close();
    ASSERT_TRUE(FForm->LanguageData()->LoadCurrentFromFile(pack));
    FForm->LanguageData()->ApplyClients();

    AddStillTasks({KFinished, KReady, KFailed, KDownloading});
    const QAbstractItemModel& model = *ListFrame().lvDL()->model();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Titel"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Zustand"));
    EXPECT_EQ(Status(2), QStringLiteral("Fehlgeschlagen"));
    const struct
    {
        int Row;
        bool OpenFile, Restart, MoveUp, MoveDown;
    } cases[] = {
        {0, true, false, false, true},
        {1, false, false, true, true},
        {2, false, true, true, true},
        {3, false, false, true, false},
    };
    for (const auto& c : cases) {
        ListFrame().SelectRow(c.Row);
        EXPECT_EQ(Main().actOpenFile->isEnabled(), c.OpenFile) << c.Row;
        EXPECT_EQ(Main().actRestart->isEnabled(), c.Restart) << c.Row;
        EXPECT_EQ(Main().actMoveUp->isEnabled(), c.MoveUp) << c.Row;
        EXPECT_EQ(Main().actMoveDown->isEnabled(), c.MoveDown) << c.Row;
        EXPECT_TRUE(Main().actRemoveTask->isEnabled() && Main().actOpenContainingFolder->isEnabled()) << c.Row;
        EXPECT_TRUE(Main().actClearFinishedTask->isEnabled() && Main().actClearAll->isEnabled()) << c.Row;
    }

    // A double click opens the finished file only.
    ListFrame().SelectRow(1);
    emit ListFrame().lvDL()->doubleClicked(ListFrame().lvDL()->model()->index(1, 0));
    EXPECT_TRUE(FOpened.isEmpty());
    ListFrame().SelectRow(0);
    emit ListFrame().lvDL()->doubleClicked(ListFrame().lvDL()->model()->index(0, 0));
    EXPECT_EQ(FOpened, QStringList{List().Items(0)->Record.SavePath});
}

TEST_F(DownloadListWindow, ListActionsAskWhereTheyStopWork)
{
    TestSupport::DemoSite().SetFault(QStringLiteral("/get_video"), {EDemoFault::Trickle, 500});
    Session().SetMaxTasks(1);
    AddTasks(3);
    // The media transfer is under way (not the watch page's fetch before it), with what it
    // would resume from.
    const QStringList resumeFiles = {PartialFileOf(List().Items(0)->FileName),
                                     ResumeStateFileOf(List().Items(0)->FileName)};
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        return List().Items(0)->DownloadState() == KDownloading && QFileInfo(resumeFiles[0]).size() > 0 &&
               QFileInfo::exists(resumeFiles[1]);
    }));
    const QString downloading = List().Items(0)->Record.SavePath;

    // A task that is not downloading goes without a question.
    ListFrame().SelectRow(1);
    Main().actRemoveTask->trigger();
    EXPECT_TRUE(FMessages.isEmpty());
    ASSERT_EQ(List().ItemCount(), 2);

    // A downloading one asks; "No" keeps it.
    ListFrame().SelectRow(0);
    FAnswer = KMrNo;
    Main().actRemoveTask->trigger();
    EXPECT_EQ(FMessages, QStringList{QStringLiteral("Are you sure to stop this running task?")});
    EXPECT_EQ(List().ItemCount(), 2);

    // Moving keeps the task selected.
    Main().actMoveDown->trigger();
    EXPECT_EQ(ListFrame().SelectedRow(), 1);
    EXPECT_EQ(ListFrame().GetIdxBySavePath(downloading), 1);
    Main().actMoveUp->trigger();
    EXPECT_EQ(ListFrame().GetIdxBySavePath(downloading), 0);
    EXPECT_EQ(ListFrame().SelectedRow(), 0);

    List().Items(1)->RestoreState(KFinished);
    ListFrame().RefreshList();
    Main().actClearFinishedTask->trigger();
    EXPECT_EQ(List().ItemCount(), 1);
    FMessages.clear();
    FAnswer = KMrCancel;
    Main().actClearAll->trigger();
    EXPECT_EQ(FMessages, QStringList{QStringLiteral("Remove all tasks from download list. Are you sure?")});
    EXPECT_EQ(List().ItemCount(), 1);
    FAnswer = KMrOK;
    FForm->DownloadListForm()->Form()->btnClearAll->click();
    EXPECT_EQ(List().ItemCount(), 0);
    // The removed task took what it would have resumed from with it.
    for (const QString& file : resumeFiles)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(ListFrame().lvDL()->model()->rowCount(), 0);
    EXPECT_FALSE(Main().actClearAll->isEnabled());
    EXPECT_FALSE(FForm->DownloadListForm()->Form()->btnClearAll->isEnabled());
}

// What the window changes in the list is on disk while it runs, with no quit: a program
// killed a moment later still finds it at the next start.
TEST_F(DownloadListWindow, TheListIsOnDiskAsItChangesWithoutAQuit)
{
    const QString listFile = SettingsStore().UserDataPath() + QStringLiteral("downloadlist.sav");
    const auto onDisk = [&listFile] {
        TMultiDownloader md;
        TDownloadListStore store(*md.DownloadList(), listFile);
        store.Load();
        store.Detach();
        QStringList paths;
        for (const TDownloadListRecord& record : md.DownloadList()->Records())
            paths.append(record.Record.SavePath);
        return paths;
    };
    const auto inWindow = [this] {
        QStringList paths;
        for (int i = 0; i < List().ItemCount(); ++i)
            paths.append(List().Items(i)->Record.SavePath);
        return paths;
    };
    Session().SetMaxTasks(0);
    AddTasks(3);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return onDisk() == inWindow(); }, 10000));
    ListFrame().SelectRow(0);
    Main().actMoveDown->trigger();
    ListFrame().SelectRow(2);
    Main().actRemoveTask->trigger();
    ASSERT_EQ(List().ItemCount(), 2);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return onDisk() == inWindow(); }, 10000))
        << onDisk().join(u' ').toStdString();
}

// A transfer shows its speed and time left, in the row, its tool tip and the main status
// line; a task waiting to retry counts down by itself, with no event of its own.
TEST_F(DownloadListWindow, RunningTasksShowSpeedAndTimeLeftAndWaitsCountDown)
{
    // 1 KiB every 20 ms: about 50 KiB/s for a few seconds. The FLV converts alongside.
    TestSupport::DemoSite().SetFault(QStringLiteral("/get_video"), {EDemoFault::Drip, 20});
    Session().SetMaxTasks(1);
    AddTasks(1);
    const QRegularExpression row(QStringLiteral("^\\d+%, \\d+\\.\\d KiB/s, 0:0\\d left, converting alongside$"));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return row.match(Status(0)).hasMatch(); }, 15000))
        << Status(0).toStdString();
    const TDownloadListModel& model = *ListFrame().Model();
    const QString tip = model.data(model.index(0, TDownloadListModel::KStatus), Qt::ToolTipRole).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d KiB of \\d+\\.\\d KiB, \\d+\\.\\d KiB/s, 0:0\\d left$"))
                    .match(tip)
                    .hasMatch())
        << tip.toStdString();
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return Main().lblStatus->text().startsWith(QStringLiteral("1 task is running. ")); }, 3000))
        << Main().lblStatus->text().toStdString();
    EXPECT_TRUE(Main().lblStatus->text().endsWith(QStringLiteral(" KiB/s")));
    EXPECT_NE(FForm->Status()->StatusInfo, Main().lblStatus->text()) << "shown once";
    Session().Shutdown();

    // "Retry-After: 30": the wait shows its seconds going down.
    TestSupport::DemoSite().SetFault(QStringLiteral("/get_video"), {EDemoFault::Unavailable, 30});
    List().Items(0)->Download();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return List().Items(0)->RetryWait().IsWaiting(); }));
    ListFrame().Model()->FlushChanges();
    const QString first = Status(0);
    EXPECT_TRUE(first.startsWith(QStringLiteral("Retrying in 30 s (try 2 of 3): "))) << first.toStdString();
    QSignalSpy changed(ListFrame().Model(), &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return Status(0).startsWith(QStringLiteral("Retrying in 29 s")); }));
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !changed.isEmpty(); }, 2000)) << "the view is told";
    Session().Shutdown();
}

// The limit applies when editing is finished: raising it from 2 to 4 starts the two
// waiting tasks at once; typing "10" passes through "1" without sending any task back.
TEST_F(DownloadListWindow, TheSpinBoxAppliesTheLimitWhenEditingIsFinished)
{
    TestSupport::DemoSite().SetFault(QStringLiteral("/get_video"), {EDemoFault::Trickle, 500});
    FForm->ShowDownloadList(true);
    QSpinBox& spin = *FForm->DownloadListForm()->Form()->edtMaxTasks;
    const auto type = [&spin](const QString& text, bool finish) {
        spin.setFocus();
        spin.selectAll();
        QTest::keyClicks(&spin, text);
        if (finish)
            QTest::keyClick(&spin, Qt::Key_Return);
    };
    type(QStringLiteral("2"), true);
    ASSERT_EQ(Session().MaxTasks(), 2);
    AddTasks(4);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return Running() == 2; }));

    type(QStringLiteral("4"), true);
    EXPECT_EQ(Session().MaxTasks(), 4);
    EXPECT_EQ(Running(), 4);

    type(QStringLiteral("1"), false);
    EXPECT_EQ(Session().MaxTasks(), 4);
    EXPECT_EQ(Running(), 4);
    QTest::keyClicks(&spin, QStringLiteral("0"));
    QTest::keyClick(&spin, Qt::Key_Return);
    EXPECT_EQ(Session().MaxTasks(), 10);
    EXPECT_EQ(Running(), 4);
    EXPECT_EQ(SettingsStore().GetSettingInteger(QStringLiteral("Settings.MaxTasks")), 10);
}

// Shown, the list docks to the right edge; moved within 9 pixels of an edge it snaps and
// follows the main window; dragged away it floats until it is shown again.
TEST_F(DownloadListWindow, TheListWindowDocksAndFollowsTheMainWindow)
{
    TfrmDownloadListForm& list = *FForm->DownloadListForm();
    FForm->move(100, 100);
    FForm->ShowDownloadList(true);
    const QRect main = FForm->frameGeometry();
    EXPECT_EQ(list.Magnet().Flag, TMagnet::KRight);
    EXPECT_EQ(list.frameGeometry().topLeft(), QPoint(main.x() + main.width(), main.y()));

    list.move(main.x() + main.width() + 9, main.y() + 30);
    EXPECT_EQ(list.Magnet().Flag, TMagnet::KRight);
    EXPECT_EQ(list.Magnet().Pos, 30);
    EXPECT_EQ(list.frameGeometry().topLeft(), QPoint(main.x() + main.width(), main.y() + 30));
    EXPECT_EQ(SettingsStore().GetSettingInteger(QStringLiteral("DownloadList.MagnetPos")), 30);

    FForm->move(140, 120);
    EXPECT_EQ(list.frameGeometry().topLeft(), QPoint(140 + main.width(), 150));

    list.move(list.x() + 60, list.y());
    EXPECT_EQ(list.Magnet().Flag, TMagnet::KNone);
    EXPECT_EQ(SettingsStore().GetSettingInteger(QStringLiteral("DownloadList.MagnetFlag")), TMagnet::KRight);
    FForm->move(100, 100);
    EXPECT_NE(list.frameGeometry().left(), FForm->frameGeometry().right() + 1);

    FForm->ShowDownloadList(false);
    EXPECT_FALSE(SettingsStore().GetSettingBool(QStringLiteral("Settings.DownloadListVisible")));
    FForm->ShowDownloadList(true);
    EXPECT_EQ(list.Magnet().Flag, TMagnet::KRight);
    EXPECT_EQ(list.frameGeometry().topLeft(), QPoint(100 + main.width(), 100));
}

class Options : public DownloadListWindow
{
protected:
    // Opens the options dialog from the menu; answer changes it and presses a button.
    void RunOptions(const std::function<void(TfrmSettings&, Ui::frmSettings&)>& answer)
    {
        FForm->ExecDialog = [answer](QDialog& dialog) {
            auto& options = dynamic_cast<TfrmSettings&>(dialog);
            answer(options, *options.Form());
            return dialog.result();
        };
        Main().actOption->trigger();
    }
};

TEST_F(Options, OkStoresEveryChoiceAndRaisesTheLimitAtOnce)
{
    AddStillTasks({KReady, KReady, KReady});
    Session().SetMaxTasks(1);
    TestSupport::DemoSite().SetFault(QStringLiteral("/get_video"), {EDemoFault::Trickle, 500});
    RunOptions([](TfrmSettings&, Ui::frmSettings& ui) {
        EXPECT_TRUE(ui.cbRestart->isChecked());
        EXPECT_EQ(ui.edtMaxTasks->value(), 1);
        ui.cbRestart->setChecked(false);
        ui.cbAutoUpdate->setChecked(false);
        ui.cbShowAddTask->setChecked(true);
        EXPECT_TRUE(ui.cbConvertStreaming->isChecked());
        ui.cbConvertStreaming->setChecked(false);
        EXPECT_TRUE(ui.cbReplayGain->isChecked());
        EXPECT_FALSE(ui.cbEvenVolume->isChecked());
        ui.cbReplayGain->setChecked(false);
        ui.cbEvenVolume->setChecked(true);
        ui.edtMaxTasks->setValue(3);
        ui.btnOk->click();
    });
    TKvSettings& settings = SettingsStore();
    EXPECT_EQ(settings.GetMessageShowAgainResult(KvMsg::ContinueLastTask.Number), 2);
    EXPECT_FALSE(settings.GetSettingBool(QStringLiteral("Update.AutoCheck")));
    EXPECT_TRUE(settings.GetSettingBool(QStringLiteral("Settings.ShowListWhenAddTask")));
    EXPECT_EQ(settings.GetSettingInteger(QStringLiteral("Settings.MaxTasks")), 3);
    EXPECT_FALSE(settings.GetSettingBool(QStringLiteral("Convert.Streaming")));
    EXPECT_FALSE(Session().Conversion().Streaming) << "the next task converts after its download";
    EXPECT_FALSE(settings.GetSettingBool(QStringLiteral("Convert.ReplayGain")));
    EXPECT_FALSE(Session().Conversion().ReplayGain);
    EXPECT_TRUE(settings.GetSettingBool(QStringLiteral("Convert.EvenVolume")));
    EXPECT_TRUE(Session().Conversion().EvenVolume);
    EXPECT_EQ(Running(), 3);
    EXPECT_EQ(FForm->DownloadListForm()->Form()->edtMaxTasks->value(), 3);
    EXPECT_FALSE(FForm->DownloadListForm()->Form()->cbRestart->isChecked() &&
                 settings.GetMessageShowAgainResult(KvMsg::ContinueLastTask.Number) == 1);
}

TEST_F(Options, CancelKeepsOnlyTheClearedAnswers)
{
    TKvSettings& settings = SettingsStore();
    settings.SetMessageShowAgainFlag(KvMsg::ContinueLastTask.Number, false);
    settings.SetMessageShowAgainResult(KvMsg::ContinueLastTask.Number, 2);
    const bool autoCheck = settings.GetSettingBool(QStringLiteral("Update.AutoCheck"));
    RunOptions([](TfrmSettings&, Ui::frmSettings& ui) {
        ui.cbAutoUpdate->setChecked(!ui.cbAutoUpdate->isChecked());
        ui.btnClearShowAgainFlag->click();
        ui.btnCancel->click();
    });
    EXPECT_TRUE(settings.GetMessageShowAgainFlag(KvMsg::ContinueLastTask.Number));
    EXPECT_EQ(settings.GetMessageShowAgainResult(KvMsg::ContinueLastTask.Number), 1);
    EXPECT_EQ(settings.GetSettingBool(QStringLiteral("Update.AutoCheck")), autoCheck);
}

TEST_F(Options, LogOnStartWritesAndRemovesTheEntryAndAFailureIsReported)
{
    const QString entry = AutoRunEntryPath(FForm->Engine()->AppName());
    RunOptions([](TfrmSettings&, Ui::frmSettings& ui) {
        ui.cbAutoRun->setChecked(true);
        ui.btnOk->click();
    });
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.toStdString();
    EXPECT_TRUE(file.readAll().contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
    file.close();
    EXPECT_TRUE(SettingsStore().GetSettingBool(QStringLiteral("Settings.AutoRun")));
    RunOptions([](TfrmSettings&, Ui::frmSettings& ui) {
        EXPECT_TRUE(ui.cbAutoRun->isChecked());
        ui.cbAutoRun->setChecked(false);
        ui.btnOk->click();
    });
    EXPECT_FALSE(QFile::exists(entry));

    // A file where the autostart folder should be: the failure is told, the rest is stored.
    const QString folder = QFileInfo(entry).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RunOptions([](TfrmSettings&, Ui::frmSettings& ui) {
        ui.cbAutoRun->setChecked(true);
        ui.cbShowAddTask->setChecked(true);
        ui.btnOk->click();
    });
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(FMessages[0].contains(QStringLiteral("autostart"))) << FMessages[0].toStdString();
    EXPECT_TRUE(SettingsStore().GetSettingBool(QStringLiteral("Settings.ShowListWhenAddTask")));
}
// The limit and the proxy are process-wide: each test leaves them as the others expect.
class NetworkChoices : public Options
{
protected:
    void TearDown() override
    {
        SetTransferRateLimit(0);
        SetDefaultTransferProxy({});
        ApplyNetworkProxy({});
        Options::TearDown();
    }

    QString Setting(const char* name) { return SettingsStore().GetSettingString(QLatin1String(name)); }
    QPushButton& LimitButton() { return *FForm->DownloadListForm()->Form()->btnSpeedLimit; }
};

TEST_F(NetworkChoices, OptionsStoreTheTemplateLimitAndProxyAndShowThemAgain)
{
    const struct
    {
        const char* Name;
        QString Template;
        int LimitKiB;
        QRadioButton* Ui::frmSettings::*Mode;
        QString Address;
        const char* ModeWord;
    } rows[] = {
        {"manual", QStringLiteral("%album%/%track% %title%"), 512, &Ui::frmSettings::rbProxyManual,
         QStringLiteral("http://127.0.0.1:3128"), "manual"},
        {"none", QString(), 0, &Ui::frmSettings::rbProxyNone, QStringLiteral("http://127.0.0.1:3128"), "none"},
        {"system", QStringLiteral("%artist% - %title%"), 4096, &Ui::frmSettings::rbProxySystem, QString(), "system"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        RunOptions([&row](TfrmSettings&, Ui::frmSettings& ui) {
            ui.cbNameTemplate->setEditText(row.Template);
            ui.edtLimitRate->setValue(row.LimitKiB);
            (ui.*row.Mode)->setChecked(true);
            EXPECT_EQ(ui.edtProxy->isEnabled(), row.Mode == &Ui::frmSettings::rbProxyManual);
            EXPECT_EQ(ui.edtProxyPassword->isEnabled(), row.Mode == &Ui::frmSettings::rbProxyManual);
            ui.edtProxy->setText(row.Address);
            ui.edtProxyUser->setText(QStringLiteral("ann"));
            ui.edtProxyPassword->setText(QStringLiteral("s3cret"));
            ui.btnOk->click();
        });
        EXPECT_EQ(Setting("Settings.NameTemplate"), row.Template);
        EXPECT_EQ(Setting("Net.LimitRate"), QString::number(row.LimitKiB));
        EXPECT_EQ(Setting("Net.ProxyMode"), QLatin1String(row.ModeWord));
        EXPECT_EQ(Setting("Net.ProxyPassword"), QStringLiteral("s3cret"));
        EXPECT_EQ(TransferRateLimiter().Rate(), row.LimitKiB * 1024);
        const TTransferProxy proxy = DefaultTransferProxy();
        EXPECT_EQ(proxy.Mode, *ParseProxyMode(QLatin1String(row.ModeWord)));
        if (proxy.Mode == EProxyMode::Manual) {
            EXPECT_EQ(proxy.Address, row.Address.toUtf8());
            EXPECT_EQ(proxy.User, QStringLiteral("ann"));
        }
        EXPECT_TRUE(LimitButton().text().contains(TSpeedLimitMenu::LimitText(row.LimitKiB)))
            << LimitButton().text().toStdString();
        RunOptions([&row](TfrmSettings&, Ui::frmSettings& ui) {
            EXPECT_EQ(ui.cbNameTemplate->currentText(), row.Template);
            EXPECT_EQ(ui.edtLimitRate->value(), row.LimitKiB);
            EXPECT_TRUE((ui.*row.Mode)->isChecked());
            EXPECT_EQ(ui.edtProxy->text(), row.Address);
            EXPECT_EQ(ui.edtProxyPassword->echoMode(), QLineEdit::Password);
            ui.btnCancel->click();
        });
    }
}

// A manual proxy without a usable address would fail every request: OK keeps the dialog
// open with the reason (never with a password typed into the address) and stores nothing.
TEST_F(NetworkChoices, AManualProxyNeedsAUsableAddress)
{
    const struct
    {
        QString Address;
        QString Shown;
    } rows[] = {
        {QString(), QStringLiteral("proxy")},
        {QStringLiteral("ftp://127.0.0.1:21"), QStringLiteral("ftp://127.0.0.1:21")},
        {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("http://ann:s3cret@127.0.0.1"), QStringLiteral("http://ann@127.0.0.1")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Address.toStdString());
        RunOptions([&row](TfrmSettings& dialog, Ui::frmSettings& ui) {
            ui.cbNameTemplate->setEditText(QStringLiteral("%title%"));
            ui.rbProxyManual->setChecked(true);
            ui.edtProxy->setText(row.Address);
            ui.btnOk->click();
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << "still open";
            EXPECT_TRUE(ui.lblProxyResult->text().contains(row.Shown)) << ui.lblProxyResult->text().toStdString();
            EXPECT_FALSE(ui.lblProxyResult->text().contains(QStringLiteral("s3cret")));
            EXPECT_EQ(ui.pcSettings->currentWidget(), ui.tsNetwork);
        });
        EXPECT_NE(Setting("Net.ProxyMode"), QStringLiteral("manual"));
        EXPECT_EQ(Setting("Settings.NameTemplate"), QString());
        EXPECT_EQ(DefaultTransferProxy().Mode, EProxyMode::System);
    }
}

// A new limit reaches the running transfers: none of them starts again.
TEST_F(NetworkChoices, ALimitChangedInOptionsReachesRunningTransfers)
{
    TestSupport::DemoSite().SetFault(QStringLiteral("/get_video"), {EDemoFault::Trickle, 500});
    AddTasks(2);
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        return List().Items(0)->DownloadState() == KDownloading && List().Items(1)->DownloadState() == KDownloading;
    }));
    const int streams = TestSupport::DemoSite().RequestCount(QStringLiteral("/get_video"));
    RunOptions([](TfrmSettings&, Ui::frmSettings& ui) {
        ui.edtLimitRate->setValue(256);
        ui.btnOk->click();
    });
    EXPECT_EQ(TransferRateLimiter().Rate(), 256 * 1024);
    EXPECT_EQ(Running(), 2);
    EXPECT_EQ(TestSupport::DemoSite().RequestCount(QStringLiteral("/get_video")), streams);
}

// The tray's menu and the list window's button offer the same presets and the user's own
// value; a choice is stored, reaches the transfers and shows on the button.
TEST_F(NetworkChoices, TrayAndListMenusSetTheLimit)
{
    TSpeedLimitMenu* menus[] = {FForm->TraySpeedLimitMenu(), FForm->DownloadListForm()->SpeedLimitMenu()};
    EXPECT_EQ(LimitButton().menu(), menus[1]);
    EXPECT_TRUE(FForm->TrayMenu()->actions().contains(menus[0]->menuAction()));
    for (TSpeedLimitMenu* menu : menus) {
        for (const qint64 kib : {128, 512, 1024, 4096, 0}) {
            SCOPED_TRACE(kib);
            menu->Refill();
            const QList<QAction*> actions = menu->actions();
            const auto choice = std::find_if(actions.begin(), actions.end(), [kib](QAction* action) {
                return action->text() == TSpeedLimitMenu::LimitText(kib);
            });
            ASSERT_NE(choice, actions.end());
            (*choice)->trigger();
            EXPECT_EQ(Setting("Net.LimitRate"), QString::number(kib));
            EXPECT_EQ(TransferRateLimiter().Rate(), kib * 1024);
            EXPECT_EQ(LimitButton().text(), QStringLiteral("Speed: ") + TSpeedLimitMenu::LimitText(kib));
            menu->Refill();
            for (QAction* action : menu->actions())
                EXPECT_EQ(action->isChecked(), action->text() == TSpeedLimitMenu::LimitText(kib));
        }
        // "Other limit...": a value of the user's own, then shown as an entry of its own;
        // cancelling changes nothing.
        std::optional<qint64> answer = 300;
        menu->AskLimit = [&answer](qint64) { return answer; };
        menu->Refill();
        menu->actions().last()->trigger();
        EXPECT_EQ(TransferRateLimiter().Rate(), 300 * 1024);
        EXPECT_EQ(LimitButton().text(), QStringLiteral("Speed: 300 KiB/s"));
        menu->Refill();
        QStringList checked;
        for (QAction* action : menu->actions())
            if (action->isChecked())
                checked.append(action->text());
        EXPECT_EQ(checked, QStringList{QStringLiteral("300 KiB/s")});
        answer.reset();
        menu->actions().last()->trigger();
        EXPECT_EQ(Setting("Net.LimitRate"), QStringLiteral("300"));
        SetLimitRateSetting(SettingsStore(), 0);
    }
}
} // namespace

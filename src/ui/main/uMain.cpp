#include "ui/main/uMain.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>

#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "app/uDownloadListModel.h"
#include "app/uFirstSteps.h"
#include "common/DebugLog.h"
#include "common/FileFunctions.h"
#include "download/DownloadList.h"
#include "download/DownloadListStore.h"
#include "framework/KvEngine.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "search/uVideoLink.h"
#include "ui/download/SpeedLimitMenu.h"
#include "ui/download/uDownloadList.h"
#include "ui/download/uDownloadListForm.h"
#include "ui/download/uPrepareDownload.h"
#include "ui/framework/DesktopFunctions.h"
#include "ui/framework/DesktopNotifier.h"
#include "ui/framework/KvAboutForm.h"
#include "ui/framework/KvEngineDesktop.h"
#include "ui/framework/KvUpdateForm.h"
#include "ui/library/uLibraryHistory.h"
#include "ui/main/uLinkDropTarget.h"
#include "ui/main/uPlainKeyGuard.h"
#include "ui/main/uStatus.h"
#include "ui/options/uSettings.h"
#include "ui/player/uPlayerFrame.h"
#include "ui/search/uCenterView.h"
#include "ui/search/uSearchFrame.h"
#include "ui_uMain.h"
#include "video/VideoTitleLookup.h"
#include "video/YoutubeFLVGet.h"

namespace
{
// How long the saved list waits for the first page at most.
constexpr int KListRestoreLatestMs = 1500;
// How soon a download asked for during the restore's question is tried again.
constexpr int KDownloadRetryMs = 200;
constexpr int KMainFormWidth = 500;
constexpr int KDefaultHeight = 720;

QIcon ProgramIcon(const QString& name)
{
    return QIcon(GetAppPath() + QStringLiteral("res/icons/") + name + QStringLiteral(".svg"));
}

// The box layout that holds widget, searched from layout down through its inner layouts.
QBoxLayout* LayoutHolding(QLayout* layout, QWidget* widget)
{
    if (layout->indexOf(widget) >= 0)
        return qobject_cast<QBoxLayout*>(layout);
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            if (QBoxLayout* found = LayoutHolding(inner, widget))
                return found;
    return nullptr;
}

// A small picture in front of a label, drawn from its SVG at the screen's scale. The
// label keeps its own text, which the language packs translate.
void PutIconBefore(QLabel* label, const QString& name)
{
    QLayout* panel = label->parentWidget()->layout();
    QBoxLayout* layout = panel ? LayoutHolding(panel, label) : nullptr;
    if (!layout)
        return;
    auto* picture = new QLabel(label->parentWidget());
    picture->setObjectName(QStringLiteral("img") + label->objectName().mid(3));
    picture->setPixmap(ProgramIcon(name).pixmap(QSize(16, 16), label->devicePixelRatioF()));
    const int at = layout->indexOf(label);
    layout->removeWidget(label);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(5);
    pair->addWidget(picture);
    pair->addWidget(label);
    layout->insertLayout(at, pair);
}

// A child frame docked into its panel, translated by its own client over the form's store.
void Dock(QWidget* frame, QBoxLayout* layout, TKvMultiLangData* data, int index = -1)
{
    layout->insertWidget(index, frame, 1);
    if (auto* client = frame->findChild<TKvMultiLang*>(QString(), Qt::FindDirectChildrenOnly))
        client->SetLanguageData(data);
}

// Makes a label a link that runs an action; its text stays plain, as the language packs
// hold it.
class TLinkLabelClick final : public QObject
{
public:
    TLinkLabelClick(QLabel* label, QAction* action) : QObject(label), FAction(action)
    {
        label->setCursor(Qt::PointingHandCursor);
        label->setProperty("link", true);
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            FAction->trigger();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAction* FAction;
};
} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), FUi(std::make_unique<Ui::frmMain>())
{
    FUi->setupUi(this);
    IsTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    QuitApplication = [] { QCoreApplication::exit(0); };
    OpenLocalPath = [this](const QString& path) { ShellOpenAppFile(this, path, QString()); };
    ExecDialog = [](QDialog& dialog) { return dialog.exec(); };
    // The window goes to the tray and comes back; the program ends through "Exit" only.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    setWindowIcon(ProgramIcon(QStringLiteral("varnelo")));

    // The framework's components, in the order a form loads them: the store with the
    // built-in English pack, the engine, the frames and the form's own client; then the
    // engine's start-up.
    FLanguageData = new TKvMultiLangData(this);
    FLanguageData->LoadBuiltInEnglish();
    FEngine = new TKvEngine(this);
    FEngine->SetLanguageData(FLanguageData);
    AttachEngineDesktop(*FEngine, this);
    FCurrentInfo.OnShowMessage = [this](const QString&) { FEngine->ShowMessage(KvMsg::InfoGettingAddress); };
    CreateMenus();
    CreateDownloader();
    CreateNotifier();
    // Every way out ("Exit", "-s", "-r", the end of the session) ends the loop: the list is
    // saved and the conversions stopped then.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TfrmMain::SaveAndStopDownloads);
    PlaceWindow();
    ConnectActions();
    ConnectEngine();
    auto* language = new TKvMultiLang(this);
    language->SetLanguageData(FLanguageData);
    language->Loaded();
    FEngine->Loaded();

    const int height = SettingsStore().GetSettingInteger(QStringLiteral("MainForm.Height"));
    setFixedWidth(KMainFormWidth);
    resize(KMainFormWidth, height > 0 ? height : KDefaultHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmMain::~TfrmMain()
{
    // The list frame shows the session's tasks: it goes first.
    delete FDownloadListForm;
    FSession.reset();
}

void TfrmMain::CreateDownloader()
{
    FSession = std::make_unique<TTaskSession>();
    const int maxTasks = SettingsStore().GetSettingInteger(QStringLiteral("Settings.MaxTasks"));
    // A first start has no such setting: five at once, and never more than ten.
    FSession->SetMaxTasks(maxTasks <= 0 ? 5 : std::min(maxTasks, 10));
    // Download resolvers read the service information exactly as the preview's does.
    FSession->SetResolverSetup(&TfrmPlayerFrame::flvBeforeGet);
    FSession->Conversion().ReadSettings(SettingsStore());
    connect(FSession.get(), &TTaskSession::taskChanged, this, [this](int, TTaskSession::TChanges changes) {
        if (changes & (TTaskSession::EChange::State | TTaskSession::EChange::Conversion))
            UpdateTaskStatus();
    });
    connect(FSession.get(), &TTaskSession::taskFailed, this, &TfrmMain::TaskFailed);
    connect(FSession.get(), &TTaskSession::taskFinished, this, &TfrmMain::TaskFinished);
    FSession->KeepHistoryIn(LibraryHistoryFile(SettingsStore()));
    connect(FSession.get(), &TTaskSession::historyWriteFailed, this, [this](const QString& reason) {
        FStatus->SetStatusInfo(FEngine->GetAppString(QStringLiteral("Library.WriteFailed")).arg(reason));
    });
}

void TfrmMain::CreateNotifier()
{
    FNoticeBatch = new TTaskNoticeBatch(this);
    FNotifier = new TDesktopNotifier(QDBusConnection::sessionBus(), this);
    FNotifier->AppString = [this](const QString& name) { return FEngine->GetAppString(name); };
    FNotifier->OpenPath = [this](const QString& path) { OpenLocalPath(path); };
    FNotifier->Fallback = [this](const TTaskNotification& notification) {
        if (FTrayIcon && FTrayIcon->isVisible())
            FTrayIcon->showMessage(notification.Summary, notification.Body,
                                   notification.Failure ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
        else
            FStatus->SetStatusInfo(notification.Summary + QStringLiteral(": ") +
                                   notification.Body.section(u'\n', 0, 0));
    };
    connect(FNoticeBatch, &TTaskNoticeBatch::Ended, this, [this](const QList<TTaskNotice>& burst) {
        if (!SettingsStore().GetSettingBool(QStringLiteral("Settings.Notify")))
            return;
        for (const TTaskNotification& notification :
             TaskNotifications(burst, [this](const QString& name) { return FEngine->GetAppString(name); }))
            FNotifier->Show(notification);
    });
}

void TfrmMain::TellDesktop(const TDownloadItem& item, TTaskNotice::EKind kind, const QString& reason)
{
    if (FNoticeBatch)
        FNoticeBatch->Add({kind, item.Record.Title, item.Record.SavePath, reason});
}

void TfrmMain::TaskFailed(int row)
{
    // "Failed" is never all a user learns: the reason goes to the log, the row's tool tip and
    // the desktop.
    const TDownloadItem& task = *FSession->Task(row);
    const QString reason =
        task.Conversion == EConversionState::Failed ? ConversionErrorLine(task.ConversionError) : task.LastError().Text;
    DebugLog::LogTag(QStringLiteral("Download"), task.Record.SavePath + QStringLiteral(": ") + reason);
    TellDesktop(task, TTaskNotice::KFailed, reason);
    // Posted: no box opens inside the session's signal.
    if (task.Conversion == EConversionState::Failed && task.ConversionError.Kind == EConversionError::NoEncoder)
        QTimer::singleShot(0, this, [this] { FEngine->ShowMessage(KvMsg::AVLibLoadFailed); });
    UpdateTaskStatus();
}

void TfrmMain::TaskFinished(int row)
{
    TellDesktop(*FSession->Task(row), TTaskNotice::KWritten, QString());
    UpdateTaskStatus();
}

bool TfrmMain::ShowPrepareDownload(TUrlInfo& info, bool lookUpTitle)
{
    TfrmPrepareDownload dialog(this, FLanguageData);
    // The identifier stands in for the title until the video information brings it.
    TVideoTitleLookup lookup;
    if (lookUpTitle) {
        info.Title = info.Id;
        lookup.OnTitle = [&dialog](const QString& title) { dialog.TitleResolved(title); };
        lookup.OnFailed = [this, id = info.Id](const QString& reason) {
            FStatus->SetStatusInfo(FEngine->GetAppString(QStringLiteral("Status.LinkNoTitle")).arg(id, reason));
        };
        lookup.Start(TResolverServiceInfo::FromSettings().GetInfoURI, info.Id);
    }
    dialog.SetInfo(info);
    dialog.OpenPath = OpenLocalPath;
    if (const std::optional<TLibraryEntry> entry = FindInLibrary(LibraryRecords(SettingsStore()), info.Id))
        dialog.SetLibraryEntry(*entry);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return false;
    info = dialog.ConfirmedInfo();
    return true;
}

void TfrmMain::Download(TUrlInfo info, bool lookUpTitle)
{
    // A task added before the saved list is back would be lost to it: the list comes first.
    // While the restore asks its question, a download (a link handed over) waits for it.
    if (FRestoringList) {
        QTimer::singleShot(KDownloadRetryMs, this, [this, info, lookUpTitle] { Download(info, lookUpTitle); });
        return;
    }
    RestoreList();
    if (!ShowPrepareDownload(info, lookUpTitle))
        return;
    info.ConvertType = QStringLiteral(".mp3");
    FixTaskPaths(info, FSession->List(), GetDownloadTempDir(SettingsStore()));
    FCurrentInfo.GetMDInfo();
    if (!FSession->AddSong(FCurrentInfo.MDInfo.Values(QStringLiteral("DownloadURL")), info))
        FEngine->ShowMessage(KvMsg::TaskExists);
    UpdateTaskStatus();
    if (info.PId >= 0)
        FCenterView->CallPageScript(QStringLiteral("ShowDIcon(%1);").arg(info.PId));
    if (SettingsStore().GetSettingBool(QStringLiteral("Settings.ShowListWhenAddTask")))
        ShowDownloadList(true);
}

void TfrmMain::DownloadLink(const QString& text)
{
    const TVideoLink link = ReadVideoLink(text, TVideoLinkPatterns::FromSettings());
    if (!link.Ok()) {
        FStatus->SetStatusInfo(FEngine->GetAppString(VideoLinkRefusalName(link.Refusal)));
        return;
    }
    TUrlInfo info;
    info.Action = UA_DOWNLOAD;
    info.Id = link.Id;
    info.PId = -1; // no entry of the page shown
    Download(info, true);
}

QString TfrmMain::CurrentTaskStatus() const
{
    const TDownloadList& list = FSession->List();
    return TaskStatusText(RunningTaskCount(list), TotalSpeed(list),
                          [this](const QString& name) { return FEngine->GetAppString(name); });
}

void TfrmMain::UpdateTaskStatus()
{
    FUi->lblStatus->setText(CurrentTaskStatus());
}

void TfrmMain::SaveAndStopDownloads()
{
    if (FDownloadsStopped)
        return;
    FDownloadsStopped = true;
    // The list is saved only when it was restored: a hidden start never replaces it.
    if (TDownloadListStore* store = FSession->Store()) {
        store->Save();
        store->Detach();
    }
    SettingsStore().SetSettingInteger(QStringLiteral("Settings.MaxTasks"), FSession->MaxTasks());
    // The unfinished tasks resume from their partial files at the next start. Before the saved
    // list was read, its tasks' files are not known: the folder is left as it is.
    const QSet<QString> resumable = ResumableTaskFiles(FSession->List());
    FSession->Shutdown();
    if (FListLoaded)
        ClearTemporaryDir(SettingsStore(), resumable);
}

void TfrmMain::PlaceWindow()
{
    FCenterView = new TfrmCenterView(FCurrentInfo);
    Dock(FCenterView, FUi->layCenterView, FLanguageData);
    FSearchFrame = new TfrmSearchFrame;
    Dock(FSearchFrame, FUi->laySearch, FLanguageData, 0);
    FSearchFrame->OnSearch = [this](const QString& keyword) { FCenterView->StartSearch(keyword, 1); };
    FCenterView->SetSearchFrame(FSearchFrame);
    FCenterView->OnDownload = [this](const TUrlInfo& info) { Download(info); };
    FStatus = new TfrmStatus;
    Dock(FStatus, FUi->layStatusInfo, FLanguageData);
    FStatus->SetStatusInfo(FEngine->GetAppString(QStringLiteral("Status.Ready")));
    FCenterView->SetStatusLine(FStatus);
    PlacePlayerFrame();
    PlaceDownloadList();
}

void TfrmMain::PlacePlayerFrame()
{
    FCurrentInfo.FlashPlayerWidth = 480;
    FCurrentInfo.FlashPlayerHeight = 70;
    FPlayerFrame = new TfrmPlayerFrame(FCurrentInfo);
    Dock(FPlayerFrame, FUi->layPlayer, FLanguageData);
    FPlayerFrame->SearchResult = [this] { return &FCenterView->SearchResult(); };
    FPlayerFrame->ExecuteURLAction = [this](const TUrlInfo& info) { return FCenterView->ExecuteURLAction(info); };
    FPlayerFrame->OnDownload = [this](const TUrlInfo& info) { Download(info); };
    FPlayerFrame->OnDownloadList = [this] { FUi->actDownloadList->trigger(); };
    FPlayerFrame->OnRepeatMode = [this](int mode) {
        QAction* actions[] = {FUi->actRepeatOff, FUi->actRepeatOne, FUi->actRepeatAll};
        actions[mode - 1]->trigger();
    };
    FPlayerFrame->SetStatusInfo = [this](const QString& info) { FStatus->SetStatusInfo(info); };
    FPlayerFrame->SetBackInfo = [this] { FStatus->SetBackInfo(); };
    FCenterView->OnPlay = [this](const TUrlInfo& info) { FPlayerFrame->StartPreview(info); };
}

void TfrmMain::PlaceDownloadList()
{
    FDownloadListForm = new TfrmDownloadListForm(this);
    FDownloadListForm->SetBaseForm(this);
    // Where windows cannot be placed by the program, the list shows inside this window.
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
        FDownloadListForm->move(geometry().right() + 1, geometry().top());
    } else {
        FDownloadListForm->SetEmbedded(true);
        FUi->layCenterView->addWidget(FDownloadListForm);
    }
    FDownloadListForm->hide();
    FDownloadList =
        new TfrmDownloadList(*FSession, [this](const QString& name) { return FEngine->GetAppString(name); });
    Dock(FDownloadList, static_cast<QBoxLayout*>(FDownloadListForm->pnlDL()->layout()), FLanguageData);
    if (auto* client = FDownloadListForm->findChild<TKvMultiLang*>(QString(), Qt::FindDirectChildrenOnly))
        client->SetLanguageData(FLanguageData);
    FDownloadListForm->SetMaxTasks(FSession->MaxTasks());
    FDownloadListForm->OnMaxTasksChange = [this](int maxTasks) { SetMaxTasks(maxTasks); };
    FDownloadListForm->OnHide = [this] { ShowDownloadList(false); };
    const Ui::frmMain& ui = *FUi;
    FDownloadList->SetActions({ui.actOpenFile, ui.actOpenContainingFolder, ui.actRestart, ui.actRemoveTask,
                               ui.actMoveUp, ui.actMoveDown, ui.actClearFinishedTask, ui.actClearAll});
    FDownloadListForm->SetClearAllAction(ui.actClearAll);
    connect(FDownloadList->Model(), &TDownloadListModel::Ticked, this, &TfrmMain::UpdateTaskStatus);
}

void TfrmMain::SetMaxTasks(int maxTasks)
{
    FSession->SetMaxTasks(maxTasks);
    SettingsStore().SetSettingInteger(QStringLiteral("Settings.MaxTasks"), FSession->MaxTasks());
    FDownloadListForm->SetMaxTasks(FSession->MaxTasks());
    UpdateTaskStatus();
}

void TfrmMain::ConnectListActions()
{
    Ui::frmMain& ui = *FUi;
    const auto selected = [this]() -> TDownloadItem* { return FSession->Task(FDownloadList->SelectedRow()); };
    connect(ui.actOpenFile, &QAction::triggered, this, [this, selected] {
        const int row = FDownloadList->SelectedRow();
        if (row >= 0 && FDownloadList->Model()->IsFileWritten(row))
            OpenLocalPath(selected()->Record.SavePath);
    });
    connect(ui.actOpenContainingFolder, &QAction::triggered, this, [this, selected] {
        if (const TDownloadItem* item = selected())
            OpenLocalPath(QFileInfo(item->Record.SavePath).absolutePath());
    });
    connect(ui.actRemoveTask, &QAction::triggered, this, [this, selected] {
        const TDownloadItem* item = selected();
        if (!item)
            return;
        if (item->DownloadState() == KDownloading && FEngine->ShowMessage(KvMsg::RemoveTask) != KMrYes)
            return;
        FSession->Remove(FSession->RowOf(item));
        FDownloadList->CheckAct();
        UpdateTaskStatus();
    });
    connect(ui.actMoveUp, &QAction::triggered, this, [this] { FSession->MoveUp(FDownloadList->SelectedRow()); });
    connect(ui.actMoveDown, &QAction::triggered, this, [this] { FSession->MoveDown(FDownloadList->SelectedRow()); });
    connect(ui.actClearFinishedTask, &QAction::triggered, this, [this] {
        FSession->ClearCompleted();
        UpdateTaskStatus();
    });
    connect(ui.actClearAll, &QAction::triggered, this, [this] {
        if (FSession->Count() > 0 && FEngine->ShowMessage(KvMsg::RemoveAll) == KMrOK)
            FSession->ClearAll();
        FDownloadList->CheckAct();
        UpdateTaskStatus();
    });
    connect(ui.actRestart, &QAction::triggered, this, [this, selected] {
        FSession->Restart(FDownloadList->SelectedRow());
        UpdateTaskStatus();
    });
    connect(ui.actOption, &QAction::triggered, this, &TfrmMain::ShowSettings);
    connect(ui.actHistory, &QAction::triggered, this, &TfrmMain::ShowLibraryHistory);
}

void TfrmMain::ShowLibraryHistory()
{
    TfrmLibraryHistory dialog(LibraryHistoryFile(SettingsStore()), this, FLanguageData);
    dialog.OpenPath = OpenLocalPath;
    ExecDialog(dialog);
}

void TfrmMain::ShowSettings()
{
    TfrmSettings dialog(*FSession, this, FLanguageData);
    dialog.OnAutoRunFailed = [this](const QString& reason) { FEngine->ShowErrorMessage(reason, QString(), false); };
    if (ExecDialog(dialog) == QDialog::Accepted) {
        FDownloadListForm->SetMaxTasks(FSession->MaxTasks());
        FDownloadListForm->ShowSpeedLimit();
    }
    // "Check now" may have brought the service information a first start waits for.
    FCenterView->ServiceInformationStored();
    UpdateTaskStatus();
}

void TfrmMain::CreateMenus()
{
    Ui::frmMain& ui = *FUi;
    auto* repeat = new QActionGroup(this);
    for (QAction* action : {ui.actRepeatOff, ui.actRepeatOne, ui.actRepeatAll})
        repeat->addAction(action);
    ui.actRepeatOff->setChecked(true);
    // The keys work wherever the window has the focus, with or without its menu bar.
    ui.actFind->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_Slash)});
    addActions({ui.actFind, ui.actPlayPause, ui.actDownloadList, ui.actFirstSteps, ui.actHistory});
    new TPlainKeyGuard(this);

    // The menu the window offers itself, as a window manager's system menu would.
    FWindowMenu = new QMenu(this);
    FWindowMenu->setObjectName(QStringLiteral("pmSystem"));
    QMenu* skins = FWindowMenu->addMenu(QStringLiteral("Skins"));
    skins->setObjectName(QStringLiteral("miSkins"));
    FWindowMenu->addActions({ui.actAlwaysOnTop, ui.actUpdate, ui.actHome, ui.actHelp, ui.actAbout});
    ui.btnWindowMenu->setMenu(FWindowMenu);
    ui.btnWindowMenu->setIcon(ProgramIcon(QStringLiteral("menu")));
    ui.btnSearchNow->setIcon(ProgramIcon(QStringLiteral("search")));
    PutIconBefore(ui.lblLogo, QStringLiteral("varnelo"));
    PutIconBefore(ui.lblHotSongs, QStringLiteral("hot"));
    PutIconBefore(ui.lblCategory, QStringLiteral("categories"));
    PutIconBefore(ui.lblDownloadList, QStringLiteral("downloads"));

    FTrayMenu = new QMenu(this);
    FTrayMenu->setObjectName(QStringLiteral("pmTray"));
    FTrayMenu->addAction(ui.actOpen);
    QMenu* repeatMode = FTrayMenu->addMenu(QStringLiteral("&Repeat Mode"));
    repeatMode->setObjectName(QStringLiteral("miRepeatMode"));
    repeatMode->addActions(repeat->actions());
    FSpeedLimitMenu = new TSpeedLimitMenu(FTrayMenu);
    FSpeedLimitMenu->setObjectName(QStringLiteral("miSpeedLimit"));
    FSpeedLimitMenu->setTitle(QStringLiteral("Speed &Limit"));
    FTrayMenu->addMenu(FSpeedLimitMenu);
    // The list window is made after the menus.
    connect(FSpeedLimitMenu, &TSpeedLimitMenu::limitChosen, this, [this] { FDownloadListForm->ShowSpeedLimit(); });
    FTrayMenu->addSeparator();
    FTrayMenu->addActions({ui.actHome, ui.actUpdate, ui.actHelp, ui.actAbout});
    FTrayMenu->addSeparator();
    FTrayMenu->addAction(ui.actExit);
    FTrayIcon = new QSystemTrayIcon(ProgramIcon(QStringLiteral("varnelo")), this);
    FTrayIcon->setContextMenu(FTrayMenu);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            FUi->actOpen->trigger();
    });
    FTrayIcon->show();
}

void TfrmMain::ConnectActions()
{
    Ui::frmMain& ui = *FUi;
    connect(ui.actAlwaysOnTop, &QAction::triggered, this, [this] { SetAlwaysOnTop(!FAlwaysOnTop); });
    connect(ui.actAbout, &QAction::triggered, FEngine, &TKvEngine::AppAbout);
    connect(ui.actUpdate, &QAction::triggered, FEngine, &TKvEngine::AppUpdate);
    connect(ui.actHelp, &QAction::triggered, this, [this] { FEngine->ShowPage(QStringLiteral("help")); });
    connect(ui.actHome, &QAction::triggered, this, [this] { FEngine->ShowPage(QStringLiteral("home")); });
    connect(ui.actExit, &QAction::triggered, this, &TfrmMain::Exit);
    addAction(ui.actPasteLink);
    connect(ui.actPasteLink, &QAction::triggered, this, [this] { DownloadLink(QGuiApplication::clipboard()->text()); });
    auto* drops = new TLinkDropTarget(this);
    drops->Watch(this);
    drops->Watch(FDownloadListForm);
    drops->OnDropped = [this](const QString& text) { DownloadLink(text); };
    const QAction* repeatActions[] = {ui.actRepeatOff, ui.actRepeatOne, ui.actRepeatAll};
    for (int mode = 1; mode <= 3; ++mode)
        connect(repeatActions[mode - 1], &QAction::triggered, this,
                [this, mode] { FPlayerFrame->SetRepeatMode(mode); });
    connect(ui.actDownloadList, &QAction::triggered, this, [this] { ShowDownloadList(!FListVisibled); });
    connect(ui.actHotSongs, &QAction::triggered, this, [this] { FCenterView->ShowHotSongs(); });
    connect(ui.actCategory, &QAction::triggered, this, [this] { FCenterView->ShowCategory(); });
    connect(ui.actOpen, &QAction::triggered, this, &TfrmMain::RestoreFromTray);
    connect(ui.actMinisize, &QAction::triggered, this, &QWidget::hide);
    connect(ui.actFind, &QAction::triggered, FSearchFrame, &TfrmSearchFrame::FocusBox);
    connect(ui.actPlayPause, &QAction::triggered, FPlayerFrame, &TfrmPlayerFrame::PlayPause);
    connect(ui.actFirstSteps, &QAction::triggered, this,
            [this] { FEngine->ShowPageByURL(FirstStepsAddress(GetAppPath())); });
    connect(ui.btnSearchNow, &QPushButton::clicked, this,
            [this] { FCenterView->StartSearch(FSearchFrame->Keyword(), 1); });
    new TLinkLabelClick(ui.lblHotSongs, ui.actHotSongs);
    new TLinkLabelClick(ui.lblCategory, ui.actCategory);
    new TLinkLabelClick(ui.lblDownloadList, ui.actDownloadList);
    ConnectListActions();
}

void TfrmMain::ConnectEngine()
{
    FEngine->SetLanguageMenuItem(std::make_unique<TKvMenuChoices>(FUi->miLanguage));
    FEngine->SetSkinMenuItem(
        std::make_unique<TKvMenuChoices>(FWindowMenu->findChild<QMenu*>(QStringLiteral("miSkins"))));
    FEngine->OnTitleChange = [this] {
        setWindowTitle(FEngine->AppTitle());
        FTrayIcon->setToolTip(FEngine->AppName());
    };
    FEngine->OnLanguageChanged = [this] { FSearchFrame->LanguageChanged(); };
    FEngine->OnRestoreFromTray = [this] {
        RestoreFromTray();
        return true;
    };
    FEngine->OnAppUpdate = [this] { CheckForUpdate(true, true, true, false, false); };
    FEngine->OnAppWaitFirstUpdate = [this] { CheckForUpdate(true, true, false, true, false); };
    FEngine->OnAppUpdateAuto = [this] {
        // A verdict only for a user who wants one, and never on the very first start.
        TKvSettings& settings = SettingsStore();
        const bool verdict = settings.GetSettingBool(QStringLiteral("Update.AutoCheck")) &&
                             !settings.GetSettingBool(QStringLiteral("Update.NoAutoCheck")) && settings.RunTimes() > 0;
        CheckForUpdate(false, false, verdict, false, settings.GetSettingBool(QStringLiteral("Update.AutoClose")));
    };
    FEngine->OnAppAbout = [this] {
        if (!FAboutForm)
            FAboutForm = new TfrmKvAboutForm(this);
        if (!FAboutForm->isVisible())
            ExecDialog(*FAboutForm);
    };
}

void TfrmMain::CheckForUpdate(bool modal, bool showConnecting, bool doUpdate, bool process, bool autoClose)
{
    const auto replyStored = [this] { FCenterView->ServiceInformationStored(); };
    if (modal) {
        TfrmKvUpdateForm dialog(this);
        dialog.ExecDialog = ExecDialog;
        dialog.OnReplyStored = replyStored;
        dialog.StartUpdate(true, showConnecting, doUpdate, process, autoClose);
        return;
    }
    // The automatic check's dialog stays (hidden until it has something to show).
    delete FAutoUpdateForm;
    FAutoUpdateForm = new TfrmKvUpdateForm(this);
    FAutoUpdateForm->OnReplyStored = replyStored;
    FAutoUpdateForm->StartUpdate(false, showConnecting, doUpdate, process, autoClose);
}

void TfrmMain::SetAlwaysOnTop(bool value)
{
    FAlwaysOnTop = value;
    FUi->actAlwaysOnTop->setChecked(value);
    SetWindowTopMost(this, value);
}

void TfrmMain::ShowDownloadList(bool aVisible)
{
    FDownloadListForm->setVisible(aVisible);
    if (aVisible && !FDownloadListForm->Embedded()) {
        FDownloadListForm->raise();
        FDownloadList->CheckAct();
    }
    FListVisibled = aVisible;
    SettingsStore().SetSettingBool(QStringLiteral("Settings.DownloadListVisible"), aVisible);
}

void TfrmMain::RestoreFromTray()
{
    ForceForegroundWindow(this);
}

void TfrmMain::Exit()
{
    if (!CanExit())
        return;
    FExiting = true;
    if (close()) {
        SaveAndStopDownloads();
        QuitApplication();
    }
    FExiting = false;
}

bool TfrmMain::CanExit()
{
    // Whatever happens, the limit is kept for the next start.
    SettingsStore().SetSettingInteger(QStringLiteral("Settings.MaxTasks"), FSession->MaxTasks());
    // A conversion at work counts as a running task: leaving would stop it.
    if (!FSession->IsBusy())
        return true;
    return FEngine->ShowMessage(KvMsg::TerminateDown) == KMrOK;
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FInited)
        return;
    FInited = true;
    FCenterView->ShowHotSongs();
    // The saved list comes after the first page: a long one must not keep the window blank.
    // A page that takes long to come does not hold it back for more than a moment.
    // Queued: the restore may ask a question, and no dialog opens inside a browser's signal.
    connect(FCenterView, &TfrmCenterView::firstPageShown, this, &TfrmMain::RestoreList, Qt::QueuedConnection);
    QTimer::singleShot(KListRestoreLatestMs, this, &TfrmMain::RestoreList);
    UpdateTaskStatus();
}

void TfrmMain::RestoreList()
{
    // Once, and never after the downloads were stopped for good.
    if (std::exchange(FListRestored, true) || FDownloadsStopped)
        return;
    const TDownloadListStore& store =
        FSession->KeepListIn(SettingsStore().UserDataPath() + QStringLiteral("downloadlist.sav"));
    connect(&store, &TDownloadListStore::WriteFailed, this,
            [this](const QString& reason) { FStatus->SetStatusInfo(reason); });
    FRestoringList = true;
    const TDownloadListLoad load =
        FSession->Restore(SettingsStore(), {[this] { return FEngine->ShowMessage(KvMsg::ContinueLastTask); },
                                            [this] { ShowDownloadList(true); }});
    FRestoringList = false;
    FListLoaded = load.Ok;
    DebugLog::LogTag(QStringLiteral("DownloadList"), QStringLiteral("restored %1 tasks").arg(FSession->Count()));
    if (!load.Ok)
        FEngine->ShowErrorMessage(load.Error, QString(), false);
    FDownloadList->RefreshList();
    // As it was left (hidden is how it starts, so that needs no setting written).
    if (SettingsStore().GetSettingBool(QStringLiteral("Settings.DownloadListVisible")))
        ShowDownloadList(true);
    UpdateTaskStatus();
}

void TfrmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (FDownloadListForm)
        FDownloadListForm->BaseFromMove();
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (FDownloadListForm)
        FDownloadListForm->BaseFromMove();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (FExiting) {
        event->accept();
        return;
    }
    // The close button keeps the program running: in the tray when there is one, else
    // minimised, so the window can always be reached again.
    event->ignore();
    if (IsTrayAvailable())
        hide();
    else
        showMinimized();
}

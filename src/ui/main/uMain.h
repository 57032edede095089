#pragma once

#include <functional>
#include <memory>

#include <QMainWindow>
#include <QPointer>

#include "app/uTaskNotices.h"
#include "download/DownloadTypes.h"
#include "search/uMDDef.h"

namespace Ui
{
class frmMain;
}
class QDialog;
class QMenu;
class QSystemTrayIcon;
class TSpeedLimitMenu;
class TKvEngine;
class TKvMultiLangData;
class TfrmCenterView;
class TfrmDownloadList;
class TfrmDownloadListForm;
class TfrmKvAboutForm;
class TfrmKvUpdateForm;
class TfrmPlayerFrame;
class TfrmSearchFrame;
class TfrmStatus;
class TDesktopNotifier;
class TDownloadItem;
class TTaskNoticeBatch;
class TTaskSession;
struct TUrlInfo;

// The main window: the framework's components, the service information of the current
// search, the docked frames (centre view, search box, player, status line), the actions behind the
// menus, the tray icon and the links. Closing it hides it to the tray; only "Exit" (or the
// framework's close request) ends the program.
class TfrmMain final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;
    Q_DISABLE_COPY_MOVE(TfrmMain)

    TKvEngine* Engine() const { return FEngine; }
    TKvMultiLangData* LanguageData() const { return FLanguageData; }
    TCurrentInfo& CurrentInfo() { return FCurrentInfo; }
    Ui::frmMain* Form() const { return FUi.get(); }
    TfrmCenterView* CenterView() const { return FCenterView; }
    TfrmSearchFrame* SearchFrame() const { return FSearchFrame; }
    TfrmPlayerFrame* PlayerFrame() const { return FPlayerFrame; }
    TfrmStatus* Status() const { return FStatus; }
    QMenu* TrayMenu() const { return FTrayMenu; }
    TSpeedLimitMenu* TraySpeedLimitMenu() const { return FSpeedLimitMenu; }
    QMenu* WindowMenu() const { return FWindowMenu; }

    TTaskSession* Session() const { return FSession.get(); }
    TfrmDownloadListForm* DownloadListForm() const { return FDownloadListForm; }
    TfrmDownloadList* DownloadList() const { return FDownloadList; }
    bool ListVisible() const { return FListVisibled; }

    // A song's "Download" link: the prepare-download dialog confirms the record, which then
    // becomes a task whose MP3 is converted and tagged when its download has finished.
    void Download(TUrlInfo info, bool lookUpTitle = false);
    // A video link pasted or dropped: the download dialog for the video it names, its
    // title looked up meanwhile; anything else leaves its reason in the status line.
    void DownloadLink(const QString& text);
    // The tasks at work and their speed, beside "Download List": their one place in the
    // window, so the status line below is free for passing messages (a preview connecting).
    void UpdateTaskStatus();

    bool AlwaysOnTop() const { return FAlwaysOnTop; }
    void SetAlwaysOnTop(bool value);
    void ShowDownloadList(bool aVisible);

    // Whether the desktop shows tray icons, and how "Exit" ends the loop; tests replace them.
    std::function<bool()> IsTrayAvailable;
    std::function<void()> QuitApplication;
    // Opens a file or folder with the desktop's application for it; tests replace it.
    std::function<void(const QString& path)> OpenLocalPath;
    // Runs a modal dialog (download, options) and returns its result; tests answer in it.
    std::function<int(QDialog& dialog)> ExecDialog;

protected:
    void showEvent(QShowEvent* event) override;
    // Restores the saved download list, once (see showEvent).
    void RestoreList();
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceWindow();
    void CreateMenus();
    void ConnectActions();
    void ConnectEngine();
    void RestoreFromTray();
    void Exit();
    void CreateDownloader();
    void PlaceDownloadList();
    void PlacePlayerFrame();
    void ConnectListActions();
    bool ShowPrepareDownload(TUrlInfo& info, bool lookUpTitle);
    void ShowSettings();
    void ShowLibraryHistory();
    // The list saved, the workers and conversions stopped, the temporary folder emptied.
    void SetMaxTasks(int maxTasks);
    // The close question: true when nothing runs or the user lets it go.
    bool CanExit();
    void TaskFailed(int row);
    void TaskFinished(int row);
    void CreateNotifier();
    // Tells the desktop that a task's song was written or that the task failed.
    void TellDesktop(const TDownloadItem& item, TTaskNotice::EKind kind, const QString& reason);
    void CheckForUpdate(bool modal, bool showConnecting, bool doUpdate, bool process, bool autoClose);
    void SaveAndStopDownloads();
    QString CurrentTaskStatus() const;

    std::unique_ptr<Ui::frmMain> FUi;
    TKvMultiLangData* FLanguageData;
    TKvEngine* FEngine;
    TCurrentInfo FCurrentInfo;
    TfrmCenterView* FCenterView = nullptr;
    TfrmSearchFrame* FSearchFrame = nullptr;
    TfrmPlayerFrame* FPlayerFrame = nullptr;
    TfrmStatus* FStatus = nullptr;
    TfrmDownloadListForm* FDownloadListForm = nullptr;
    TfrmDownloadList* FDownloadList = nullptr;
    QPointer<TfrmKvUpdateForm> FAutoUpdateForm;
    QPointer<TfrmKvAboutForm> FAboutForm;
    std::unique_ptr<TTaskSession> FSession;
    TTaskNoticeBatch* FNoticeBatch = nullptr;
    TDesktopNotifier* FNotifier = nullptr;
    bool FDownloadsStopped = false;
    QSystemTrayIcon* FTrayIcon = nullptr;
    QMenu* FTrayMenu = nullptr;
    TSpeedLimitMenu* FSpeedLimitMenu = nullptr;
    QMenu* FWindowMenu = nullptr;
    bool FAlwaysOnTop = false;
    bool FListVisibled = false;
    bool FInited = false;
    bool FListRestored = false;
    bool FRestoringList = false; // the restore's question is open
    bool FListLoaded = false;    // the saved list was read: the temporary folder may be tidied
    bool FExiting = false;
};

#pragma once

#include <functional>
#include <memory>

#include <QMainWindow>

#include "search/uMDDef.h"

namespace Ui
{
class frmMain;
}
class QMenu;
class QSystemTrayIcon;
class TKvEngine;
class TKvMultiLangData;
class TfrmCenterView;
class TfrmSearchFrame;
class TfrmStatus;
class TMultiDownloader;
class TTaskConversion;
struct TUrlInfo;

// The main window: the framework's components, the service information of the current
// search, the docked frames (centre view, search box, status line), the actions behind the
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
    TfrmStatus* Status() const { return FStatus; }
    QMenu* TrayMenu() const { return FTrayMenu; }
    QMenu* WindowMenu() const { return FWindowMenu; }

    TMultiDownloader* mdDownloader() const { return FDownloader.get(); }

    // A song's "Download" link: the prepare-download dialog confirms the record, which then
    // becomes a task whose MP3 is converted and tagged when its download has finished.
    void Download(TUrlInfo info);
    // The prepare-download dialog: true with the record completed when the user confirmed.
    std::function<bool(TUrlInfo& info)> PrepareDownload;
    // The status line about the tasks at work.
    void UpdateTaskStatus();

    bool AlwaysOnTop() const { return FAlwaysOnTop; }
    void SetAlwaysOnTop(bool value);
    void ShowDownloadList(bool aVisible);

    // Whether the desktop shows tray icons, and how "Exit" ends the loop; tests replace them.
    std::function<bool()> IsTrayAvailable;
    std::function<void()> QuitApplication;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceWindow();
    void CreateMenus();
    void ConnectActions();
    void ConnectEngine();
    void RestoreFromTray();
    void Exit();
    void CreateDownloader();
    bool ShowPrepareDownload(TUrlInfo& info);
    // The saved list, the running conversions and the temporary folder on the way out.
    void SaveAndStopDownloads();

    std::unique_ptr<Ui::frmMain> FUi;
    TKvMultiLangData* FLanguageData;
    TKvEngine* FEngine;
    TCurrentInfo FCurrentInfo;
    TfrmCenterView* FCenterView = nullptr;
    TfrmSearchFrame* FSearchFrame = nullptr;
    TfrmStatus* FStatus = nullptr;
    std::unique_ptr<TMultiDownloader> FDownloader;
    std::unique_ptr<TTaskConversion> FConversion;
    QString FDownloadListFileName; // set once the saved list was restored
    bool FDownloadsStopped = false;
    QSystemTrayIcon* FTrayIcon = nullptr;
    QMenu* FTrayMenu = nullptr;
    QMenu* FWindowMenu = nullptr;
    bool FAlwaysOnTop = false;
    bool FListVisibled = false;
    bool FInited = false;
    bool FExiting = false;
};

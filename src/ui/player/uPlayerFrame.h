#pragma once

#include <functional>
#include <memory>

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "common/NameValueList.h"
#include "search/uUrlInfo.h"
#include "video/YoutubeFLVGet.h"

namespace Ui
{
class frmPlayerFrame;
}
class QWebEngineProfile;
class QWebEngineView;
class TCurrentInfo;
class TPlayerBridge;
class TPlayerPage;
class TPlayerSchemeHandler;

// The strip at the bottom of the main window in which songs are previewed: the program's
// player page in a browser, told what to do by text messages and sending commands back.
// A preview resolves the song's stream address first; the page plays it, or the audio the
// scheme handler makes of it when the engine cannot read the stream.
class TfrmPlayerFrame final : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmPlayerFrame(TCurrentInfo& currentInfo, QWidget* parent = nullptr);
    ~TfrmPlayerFrame() override;
    Q_DISABLE_COPY_MOVE(TfrmPlayerFrame)

    // What the main window and the centre view provide.
    std::function<const TNameValueList*()> SearchResult; // null or empty: no search yet
    std::function<bool(const TUrlInfo& info)> ExecuteURLAction;
    std::function<void(const TUrlInfo& info)> OnDownload;
    std::function<void(int mode)> OnRepeatMode;
    std::function<void()> OnDownloadList;
    std::function<void(const QString& info)> SetStatusInfo;
    std::function<void()> SetBackInfo;

    void LoadPlayer();
    // A preview of the entry the action names: the page stops, shows the title and waits
    // while the address is resolved.
    void StartPreview(const TUrlInfo& info);
    void GetFlv(const QString& aID);
    void PlayFlv(const QString& aURL);
    void Play(int aIndex);
    void Stop();
    // Pauses the song playing, or plays it on; the page's own play button does the same.
    void PlayPause();
    void SetRepeatMode(int aMode);
    // The one place that hands a message to the page; only "callbackvar" exists.
    void SetFlashVar(const QString& aVar, const QString& aValue);
    // Puts the service information into a resolver (also the scheduler's OnBeforeFlvGet).
    static void flvBeforeGet(TYoutubeFLVGet* resolver);

    QWebEngineView* FlashPlayer() const { return FPlayer; }
    // A command of the page waits for its timer.
    bool CommandPending() const { return tmrFSCommand.isActive(); }

private:
    void FlashCommand(const QString& aCommand, const QString& aArgs);
    void tmrFSCommandTimer();
    void flvURIGot(const QString& aURL, int aBestFMT);
    void flvBadResponse(const QString& aMsg);
    void PageReady();

    std::unique_ptr<Ui::frmPlayerFrame> FUi;
    TCurrentInfo& FCurrentInfo;
    TYoutubeFLVGet flv;
    QTimer tmrFSCommand;
    QString command;
    QString args;
    TUrlInfo FCurrentPlayingURLInfo;
    QWebEngineProfile* FProfile = nullptr;
    TPlayerSchemeHandler* FScheme = nullptr;
    QWebEngineView* FPlayer = nullptr;
    TPlayerPage* FPage = nullptr;
    TPlayerBridge* FBridge = nullptr;
    // Messages sent before the page listens, handed over once it does.
    QStringList FPendingMessages;
    bool FPageReady = false;
};

/*
 * Hosts the player strip: a web view showing the scheme's player page in its own profile, with a
 * bridge object on a web channel. Program messages reach the page through SetFlashVar, which
 * queues them until the page reports ready and drops the preview on any Stop. Page commands arrive
 * through the bridge, wait for a short single-shot timer and are then turned by
 * DecidePlayerCommand into playing an index, stopping, or the download and repeat callbacks.
 * Playing resolves the video's stream address through flv; on success that address becomes the
 * preview source and a Play message, on failure the page gets the reason.
 */
#include "ui/player/uPlayerFrame.h"

#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "framework/KvEngine.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "search/uMDDef.h"
#include "search/uPlayerCommands.h"
#include "ui/framework/PageColorScheme.h"
#include "ui/player/PlayerScheme.h"
#include "ui/player/uPlayerBridge.h"
#include "ui/player/uPlayerPage.h"
#include "ui_uPlayerFrame.h"

namespace
{
// Delay in milliseconds before a page command runs; a new command within it restarts the timer and
// replaces the pending one.
constexpr int KCommandDelayMs = 100;
// SetFlashVar accepts only this variable name, and every message sent from this file uses it.
const QString KCallbackVar = QStringLiteral("callbackvar");

// The player page's words by the names player.js uses, from the language data.
QVariantMap PlayerPageWords()
{
    // Each pair is the word's name in player.js and the language key its text is read from.
    static const char* const names[][2] = {
        {"previous", "Player.Previous"},   {"play", "Player.Play"},           {"next", "Player.Next"},
        {"repeatOff", "Player.RepeatOff"}, {"repeatOne", "Player.RepeatOne"}, {"repeatAll", "Player.RepeatAll"},
        {"download", "Player.Download"},   {"list", "Player.List"},           {"position", "Player.Position"},
        {"noSong", "Player.NoSong"},       {"loading", "Player.Loading"},     {"connecting", "Player.Connecting"},
    };
    QVariantMap words;
    TKvEngine* engine = TKvEngine::AppEngine();
    for (const auto& [word, name] : names) {
        const QString text = engine ? engine->GetAppString(QLatin1String(name)) : QString();
        // Words without text, or all of them when no engine exists, are left out of the map.
        if (!text.isEmpty())
            words.insert(QLatin1String(word), text);
    }
    return words;
}
} // namespace

TfrmPlayerFrame::TfrmPlayerFrame(TCurrentInfo& currentInfo, QWidget* parent)
    : QWidget(parent), FUi(std::make_unique<Ui::frmPlayerFrame>()), FCurrentInfo(currentInfo)
{
    FUi->setupUi(this);
    // Single shot, so the timer fires once after the last page call.
    tmrFSCommand.setInterval(KCommandDelayMs);
    tmrFSCommand.setSingleShot(true);
    connect(&tmrFSCommand, &QTimer::timeout, this, &TfrmPlayerFrame::tmrFSCommandTimer);
    flv.OnBeforeGet = &TfrmPlayerFrame::flvBeforeGet;
    flv.OnURIGot = [this](const QString& url, int bestFmt) { flvURIGot(url, bestFmt); };
    flv.OnBadResponse = [this](const QString& msg) { flvBadResponse(msg); };
    // A failed resolve is handled like a bad response, so the page shows the reason either way.
    flv.OnResolveFailed = [this](const QString& reason) { flvBadResponse(reason); };
    new TKvMultiLang(this);
    LoadPlayer();
}

TfrmPlayerFrame::~TfrmPlayerFrame()
{
    // The page goes before its profile.
    delete FPlayer;
}

void TfrmPlayerFrame::LoadPlayer()
{
    // A profile of its own, in memory only, holds the scheme handler of this strip.
    FProfile = new QWebEngineProfile(this);
    // The handler is a child of the profile and is deleted with it.
    FScheme = new TPlayerSchemeHandler(FProfile);
    // Any preview failure reaches the page through the bridge's failed signal; FBridge is created
    // further down, before any preview can start.
    FScheme->OnPreviewFailed = [this](const QString& reason) { emit FBridge->failed(reason); };
    // The scheme name comes from PlayerPageUrl, so the page URL and the handler always agree.
    FProfile->installUrlSchemeHandler(PlayerPageUrl().scheme().toLatin1(), FScheme);

    FPlayer = new QWebEngineView(this);
    FPlayer->setObjectName(QStringLiteral("FlashPlayer"));
    // The page's parent is the view, so deleting FPlayer in the destructor removes the page before
    // the profile, a child of the frame, goes.
    FPage = new TPlayerPage(FProfile, FPlayer);
    TPageColorScheme::Application().AddPage(FPage);
    // Playback starts from program messages, not from a click in the page, so no user gesture is
    // required.
    FPage->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    FPage->setBackgroundColor(Qt::transparent);
    FBridge = new TPlayerBridge(this);
    // Filled before the channel is set up, as the words property is constant.
    FBridge->Words = PlayerPageWords();
    FBridge->OnCommand = [this](const QString& aCommand, const QString& aArgs) { FlashCommand(aCommand, aArgs); };
    FBridge->OnReady = [this] { PageReady(); };
    auto* channel = new QWebChannel(FPage);
    channel->registerObject(QStringLiteral("player"), FBridge);
    FPage->setWebChannel(channel);
    FPlayer->setPage(FPage);
    FPlayer->setContextMenuPolicy(Qt::NoContextMenu);
    // A width or height of zero or less falls back to 480 by 70 pixels.
    FPlayer->setFixedSize(FCurrentInfo.FlashPlayerWidth > 0 ? FCurrentInfo.FlashPlayerWidth : 480,
                          FCurrentInfo.FlashPlayerHeight > 0 ? FCurrentInfo.FlashPlayerHeight : 70);
    FUi->layPlayerFrame->addWidget(FPlayer, 0, Qt::AlignCenter);
    // Any new load, a reload included, makes messages queue again until the page sends ready.
    connect(FPage, &QWebEnginePage::loadStarted, this, [this] { FPageReady = false; });
    FPlayer->load(PlayerPageUrl());
}

void TfrmPlayerFrame::PageReady()
{
    FPageReady = true;
    // Queued messages are sent in the order they were set, and the queue is left empty.
    for (const QString& text : std::exchange(FPendingMessages, {}))
        emit FBridge->message(text);
}

void TfrmPlayerFrame::SetFlashVar(const QString& aVar, const QString& aValue)
{
    if (aVar != KCallbackVar)
        return;
    // Any message beginning with Stop, with or without comma, drops the current preview, stopping
    // its worker and failing its requests.
    if (aValue.startsWith(QStringLiteral("Stop")))
        FScheme->SetPreviewSource(QString());
    // Before ready the page could miss signals, so the message is kept for PageReady.
    if (FPageReady)
        emit FBridge->message(aValue);
    else
        FPendingMessages.append(aValue);
}

void TfrmPlayerFrame::StartPreview(const TUrlInfo& info)
{
    // Stop goes first, so the previous preview is dropped before the page shows the new title and
    // waits.
    SetFlashVar(KCallbackVar, QStringLiteral("Stop,"));
    SetFlashVar(KCallbackVar, QStringLiteral("Title,") + info.Title);
    SetFlashVar(KCallbackVar, QStringLiteral("Wait,"));
    GetFlv(info.Id);
}

void TfrmPlayerFrame::GetFlv(const QString& aID)
{
    // The entry being played is kept for a later download command, even if the current info
    // changes meanwhile.
    FCurrentPlayingURLInfo = FCurrentInfo.URLInfo;
    flv.YoutubeID = aID;
    flv.Get();
    // The status text is replaced while resolving; flvURIGot or flvBadResponse give the previous
    // text back.
    if (SetStatusInfo)
        if (TKvEngine* engine = TKvEngine::AppEngine())
            SetStatusInfo(engine->GetAppString(QStringLiteral("Status.ConnectingPlayOnline")));
}

void TfrmPlayerFrame::PlayFlv(const QString& aURL)
{
    // The source is set before Play is sent, so the page's request for the audio finds it.
    FScheme->SetPreviewSource(aURL);
    SetFlashVar(KCallbackVar, QStringLiteral("Play,") + aURL);
}

void TfrmPlayerFrame::Play(int aIndex)
{
    // Nothing happens without a search result, with an empty one or without an action callback.
    const TNameValueList* list = SearchResult ? SearchResult() : nullptr;
    if (!list || list->IsEmpty() || !ExecuteURLAction)
        return;
    // The requested index goes with the list's VCOUNT value to PlayerIndexInList, and the index it
    // returns becomes the current PID.
    const int index = PlayerIndexInList(aIndex, list->Values(QStringLiteral("VCOUNT")).toInt());
    const TUrlInfo info = PlayerEntryInfo(*list, index, FCurrentInfo.URLInfo);
    FCurrentInfo.PID = index;
    ExecuteURLAction(info);
}

void TfrmPlayerFrame::Stop()
{
    SetFlashVar(KCallbackVar, QStringLiteral("Stop"));
}

void TfrmPlayerFrame::PlayPause()
{
    SetFlashVar(KCallbackVar, QStringLiteral("PlayPause,"));
}

void TfrmPlayerFrame::SetRepeatMode(int aMode)
{
    SetFlashVar(KCallbackVar, QStringLiteral("RepeatMode,") + QString::number(aMode));
}

// Before each resolve the service information is read from the settings store by name.
void TfrmPlayerFrame::flvBeforeGet(TYoutubeFLVGet* resolver)
{
    resolver->ApplyServiceInfo([](const QString& name) { return SettingsStore().GetSettingString(name); });
}

void TfrmPlayerFrame::FlashCommand(const QString& aCommand, const QString& aArgs)
{
    // Only the player page speaks here; the command runs from the timer, outside the
    // page's call, and a later one replaces it.
    if (!FPage->ShowsPlayer())
        return;
    command = aCommand;
    args = aArgs;
    tmrFSCommand.start();
}

void TfrmPlayerFrame::tmrFSCommandTimer()
{
    const TNameValueList* list = SearchResult ? SearchResult() : nullptr;
    // Without a list the count is 0, which DecidePlayerCommand gets along with the current PID and
    // whether a video id is set.
    const int count = list ? list->Values(QStringLiteral("VCOUNT")).toInt() : 0;
    const TPlayerStep step = DecidePlayerCommand(command, args, FCurrentInfo.PID, count, !flv.YoutubeID.isEmpty());
    switch (step.Step) {
    case EPlayerStep::None:
        return;
    case EPlayerStep::PlayIndex:
        Play(step.Index);
        return;
    case EPlayerStep::Stop:
        Stop();
        return;
    case EPlayerStep::Download:
        if (OnDownload)
            OnDownload(FCurrentPlayingURLInfo);
        return;
    case EPlayerStep::RepeatMode:
        if (OnRepeatMode)
            OnRepeatMode(step.Index);
        return;
    case EPlayerStep::DownloadList:
        if (OnDownloadList)
            OnDownloadList();
        return;
    }
}

void TfrmPlayerFrame::flvURIGot(const QString& aURL, int)
{
    // The status line gets its previous text back whether or not an address came.
    if (SetBackInfo)
        SetBackInfo();
    if (aURL.isEmpty())
        return;
    // Stored in the shared current info before playing starts.
    FCurrentInfo.FlvURL = aURL;
    PlayFlv(aURL);
}

void TfrmPlayerFrame::flvBadResponse(const QString& aMsg)
{
    if (SetBackInfo)
        SetBackInfo();
    // The page would wait for ever: it shows why nothing plays.
    emit FBridge->failed(aMsg.isEmpty() ? QStringLiteral("The song's address was not found") : aMsg);
}

// A preview from the resolved address to the sound playing: the player strip with its real
// page, offscreen, playing a full-length demo song's FLV (through the player scheme: the
// stream fetched, its MP3 track copied) and its MP4 (read by the engine itself), beside the
// ffmpeg program turning the same FLV into a playable MP3 file. The demo site runs as its
// own process. Best of the rounds.
#include <cstdio>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "BenchSupport.h"
#include "common/MainThread.h"
#include "search/uMDDef.h"
#include "ui/player/PlayerScheme.h"
#include "ui/player/uPlayerFrame.h"

using namespace BenchSupport;

namespace
{
constexpr int KRounds = 3;
const QString KSongId = QStringLiteral("aB3dE5fG7hJ");

QVariant RunScript(QWebEngineView& view, const QString& script)
{
    bool done = false;
    QVariant result;
    view.page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    WaitInEventLoop([&] { return done; });
    return result;
}

bool WaitFor(QWebEngineView& view, const QString& condition, int limitMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limitMs) {
        if (RunScript(view, condition).toBool())
            return true;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return false;
}

// From the moment the address is handed over to the page's "playing" event, measured on
// the wall clock both sides share.
TMeasure Preview(TfrmPlayerFrame& frame, const QString& address)
{
    QWebEngineView& view = *frame.FlashPlayer();
    frame.Stop();
    RunScript(view, QStringLiteral("window.playingAt = 0; Player.media.addEventListener('playing', "
                                   "() => { if (!playingAt) playingAt = Date.now(); });"));
    const double cpu = SelfCpu();
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    frame.PlayFlv(address);
    TMeasure m;
    m.Ok = WaitFor(view, QStringLiteral("playingAt > 0"));
    m.Wall = (RunScript(view, QStringLiteral("playingAt")).toLongLong() - start) / 1000.0;
    m.Cpu = SelfCpu() - cpu;
    return m;
}

// ffmpeg fetching the same FLV and writing its sound to an MP3 file (copied, as ours is).
TMeasure PeerFlv(const QString& address, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    double cpu = 0;
    const pid_t pid = StartProgram({QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                                    QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), address,
                                    QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("copy"),
                                    folder + QStringLiteral("/peer.mp3")});
    TMeasure m;
    m.Ok = pid > 0 && WaitProgram(pid, cpu);
    m.Wall = timer.nsecsElapsed() / 1e9;
    m.Cpu = cpu;
    return m;
}

void Print(const char* name, const TMeasure& m)
{
    std::printf("%-44s %s wall %7.3f s  cpu %7.3f s\n", name, m.Ok ? "  " : "!!", m.Wall, m.Cpu);
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    for (const char* name : {"VARNELO_APPDATA_DIR", "VARNELO_COMMON_APPDATA_DIR", "VARNELO_USER_REG_DIR",
                             "VARNELO_MACHINE_REG_DIR", "VARNELO_DESKTOP_DIR"})
        qputenv(name, (data.path() + u'/' + QLatin1String(name)).toLocal8Bit());
    RegisterPlayerScheme();
    QApplication app(argc, argv);

    TBenchSite site(DefaultSiteProgram(), true, QStringLiteral(VARNELO_BENCH_SONG_CACHE));
    if (!site.Start())
        return 1;
    const QString flv = site.BaseUrl() + QStringLiteral("/media/") + KSongId + QStringLiteral(".flv");
    const QString mp4 = site.BaseUrl() + QStringLiteral("/media/") + KSongId + QStringLiteral(".mp4");

    TCurrentInfo currentInfo;
    TfrmPlayerFrame frame(currentInfo);
    frame.resize(480, 70);
    frame.show();
    if (!WaitFor(*frame.FlashPlayer(), QStringLiteral("typeof Player !== 'undefined' && Player.bridge !== null"))) {
        std::fprintf(stderr, "the player page did not load\n");
        return 1;
    }
    TMeasure flvBest, mp4Best, peerBest;
    for (int round = 0; round < KRounds; ++round) {
        // A new address each round (the site ignores the query): nothing cached is reused.
        const QString again = QStringLiteral("?round=%1").arg(round);
        Keep(flvBest, Preview(frame, flv + again), round == 0);
        Keep(mp4Best, Preview(frame, mp4 + again), round == 0);
        Keep(peerBest, PeerFlv(flv, data.path()), round == 0);
    }
    frame.Stop();
    std::printf("Full-length demo song %s, best of %d rounds\n", qPrintable(KSongId), KRounds);
    Print("preview FLV: address -> playing", flvBest);
    Print("preview MP4: address -> playing", mp4Best);
    Print("ffmpeg program: FLV -> playable MP3 file", peerBest);
    if (flvBest.Ok && peerBest.Ok && peerBest.Wall > 0)
        std::printf("FLV preview / ffmpeg program (wall): %.2f\n", flvBest.Wall / peerBest.Wall);
    if (mp4Best.Ok && peerBest.Ok && peerBest.Wall > 0)
        std::printf("MP4 preview / ffmpeg program (wall): %.2f\n", mp4Best.Wall / peerBest.Wall);
    return flvBest.Ok && mp4Best.Ok && peerBest.Ok ? 0 : 1;
}

// The whole chain for ten demo songs: varnelo-cli get (resolve, download, convert with the
// FFmpeg libraries, tag) beside, song for song, curl of the media, the ffmpeg program and a
// tag writer of its own (mid3v2), with the same scheduling, same songs, same site, same run.
// The demo site runs as its own process, so only the clients' work lands on the CPU figures.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "DemoSite.h"

using namespace BenchSupport;

namespace
{
// varnelo-cli get's own default for --max-tasks.
constexpr int KDefaultMaxTasks = 3;
constexpr int KBitrate = 128; // kbit/s, both sides
const QString KArtist = QStringLiteral("Bench Artist");
const QString KAlbum = QStringLiteral("Bench Album");

struct TSong
{
    QString Id;       // as varnelo-cli get takes it
    QString MediaUrl; // the file the resolver ends at (/get_video serves the same one)
    QString Title;
    int Seconds = 0;
};

// The catalogue in order, from its start again when more songs are asked for than it holds.
// A repeat carries a query parameter the site ignores: the same song under a second
// address, since varnelo-cli refuses an address that is already being fetched.
std::vector<TSong> Songs(const QString& base, int count, bool fullLength)
{
    TDemoSite::TOptions options;
    options.FullLength = fullLength;
    const TDemoSite durations(options);
    const std::vector<TDemoSong>& catalogue = durations.Songs();
    std::vector<TSong> songs;
    for (int i = 0; i < count; ++i) {
        const TDemoSong& song = catalogue[static_cast<size_t>(i) % catalogue.size()];
        const size_t lap = static_cast<size_t>(i) / catalogue.size();
        songs.push_back({lap == 0 ? song.Id : song.Id + QStringLiteral("&again%1").arg(lap),
                         base + QStringLiteral("/media/") + song.Id + QStringLiteral(".flv"),
                         QStringLiteral("Bench song %1").arg(i + 1, 2, 10, QChar(u'0')),
                         durations.MediaDuration(song)});
    }
    return songs;
}

// The end of a program's output, after its failure.
void ShowLog(const QStringList& args, const QString& log)
{
    QFile text(log);
    const QByteArray tail = text.open(QIODevice::ReadOnly) ? text.readAll().right(4000) : QByteArray();
    std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(args.join(u' ')), tail.constData());
}

bool Run(const QStringList& args, const QString& log)
{
    double cpu = 0;
    const pid_t pid = StartProgram(args, log);
    if (pid != 0 && WaitProgram(pid, cpu))
        return true;
    ShowLog(args, log);
    return false;
}

QString Mp3Of(const QString& folder, const TSong& song)
{
    return folder + u'/' + song.Title + QStringLiteral(".mp3");
}

// Every song is an MP3 file of about its length at the bit rate, with an ID3v2 tag in front;
// the folder goes afterwards.
bool AllWritten(const std::vector<TSong>& songs, const QString& folder, const char* side)
{
    bool ok = true;
    for (const TSong& song : songs) {
        QFile file(Mp3Of(folder, song));
        const double expected = song.Seconds * KBitrate * 1000.0 / 8.0;
        const double size = static_cast<double>(file.size());
        const bool whole =
            file.open(QIODevice::ReadOnly) && file.read(3) == "ID3" && size > 0.9 * expected && size < 1.2 * expected;
        if (!whole)
            std::fprintf(stderr, "%s: %s is missing or not %d s at %d kbit/s (%.0f bytes)\n", side,
                         qPrintable(file.fileName()), song.Seconds, KBitrate, size);
        ok = ok && whole;
    }
    QDir(folder).removeRecursively();
    return ok;
}

TMeasure Ours(const QString& cli, const std::vector<TSong>& songs, const QString& folder, int maxTasks,
              bool streaming = true)
{
    QStringList args = {cli, QStringLiteral("get")};
    if (!streaming)
        args << QStringLiteral("--no-stream");
    for (const TSong& song : songs)
        args << song.Id + u'=' + song.Title;
    args << QStringLiteral("--artist") << KArtist << QStringLiteral("--album") << KAlbum << QStringLiteral("--bitrate")
         << QString::number(KBitrate) << QStringLiteral("--max-tasks") << QString::number(maxTasks)
         << QStringLiteral("--dir") << folder;
    const QString log = folder + QStringLiteral(".log");
    TMeasure m;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = StartProgram(args, log);
    const bool exited = pid != 0 && WaitProgram(pid, m.Cpu);
    m.Wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (!exited)
        ShowLog(args, log);
    m.Ok = AllWritten(songs, folder, "ours") && exited;
    return m;
}

// The peer's steps of a song. Without mid3v2 the tags go in with the conversion.
enum class EStep
{
    Download,
    Convert,
    Tag,
};

QStringList PeerCommand(const TSong& song, EStep step, const QString& media, const QString& mp3, bool mid3v2)
{
    switch (step) {
    case EStep::Download:
        return {QStringLiteral("curl"), QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), media,
                song.MediaUrl};
    case EStep::Convert: {
        QStringList args = {QStringLiteral("ffmpeg"),
                            QStringLiteral("-nostdin"),
                            QStringLiteral("-hide_banner"),
                            QStringLiteral("-loglevel"),
                            QStringLiteral("error"),
                            QStringLiteral("-y"),
                            QStringLiteral("-i"),
                            media,
                            QStringLiteral("-vn"),
                            QStringLiteral("-ac"),
                            QStringLiteral("2"),
                            QStringLiteral("-ar"),
                            QStringLiteral("44100"),
                            QStringLiteral("-c:a"),
                            QStringLiteral("libmp3lame"),
                            QStringLiteral("-b:a"),
                            QStringLiteral("%1k").arg(KBitrate)};
        if (!mid3v2)
            args << QStringLiteral("-id3v2_version") << QStringLiteral("3") << QStringLiteral("-metadata")
                 << QStringLiteral("title=") + song.Title << QStringLiteral("-metadata")
                 << QStringLiteral("artist=") + KArtist << QStringLiteral("-metadata")
                 << QStringLiteral("album=") + KAlbum;
        return args << mp3;
    }
    case EStep::Tag:
        return {QStringLiteral("mid3v2"),
                QStringLiteral("-t"),
                song.Title,
                QStringLiteral("-a"),
                KArtist,
                QStringLiteral("-A"),
                KAlbum,
                mp3};
    }
    return {};
}

// The scheduling of varnelo-cli get: at most maxTasks downloads at once, a song's
// conversion starts as soon as its download ends and does not hold a download place.
// transfersOnly: the downloads and nothing else, for the time the link takes alone.
// sequential: one song's whole chain after the other (download, then convert, then tag).
TMeasure Peer(const std::vector<TSong>& songs, const QString& folder, int maxTasks, bool mid3v2,
              bool transfersOnly = false, bool sequential = false)
{
    QDir().mkpath(folder);
    struct TRunning
    {
        size_t Song;
        EStep Step;
    };
    std::map<pid_t, TRunning> running;
    TMeasure m;
    bool ok = true;
    size_t next = 0;
    int downloading = 0;
    const auto media = [&](size_t song) { return folder + QStringLiteral("/%1.flv").arg(song); };
    const auto start = [&](size_t song, EStep step) {
        const pid_t pid = StartProgram(PeerCommand(songs[song], step, media(song), Mp3Of(folder, songs[song]), mid3v2));
        if (pid == 0)
            return false;
        running[pid] = {song, step};
        downloading += step == EStep::Download ? 1 : 0;
        return true;
    };
    QElapsedTimer timer;
    timer.start();
    while (next < songs.size() || !running.empty()) {
        while (ok && downloading < maxTasks && next < songs.size() && (!sequential || running.empty()))
            ok = start(next++, EStep::Download);
        if (!ok)
            next = songs.size();
        if (running.empty())
            break;
        // Which program ended, without reaping it: the demo site is a child too, and its
        // end is a failure of the run.
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0 || !running.contains(info.si_pid)) {
            std::fputs("peer: a child other than its programs ended\n", stderr);
            return m;
        }
        const TRunning ended = running[info.si_pid];
        running.erase(info.si_pid);
        const bool succeeded = WaitProgram(info.si_pid, m.Cpu);
        if (!succeeded)
            std::fprintf(stderr, "peer: %s of %s failed\n",
                         ended.Step == EStep::Download  ? "the download"
                         : ended.Step == EStep::Convert ? "the conversion"
                                                        : "the tag write",
                         qPrintable(songs[ended.Song].Id));
        ok = ok && succeeded;
        if (ended.Step == EStep::Download)
            --downloading;
        if (ended.Step == EStep::Download && transfersOnly) {
            QFile::remove(media(ended.Song));
            continue;
        } else if (ended.Step == EStep::Convert)
            QFile::remove(media(ended.Song)); // as varnelo-cli does with its downloads
        if (!ok)
            continue;
        if (ended.Step == EStep::Download)
            ok = start(ended.Song, EStep::Convert);
        else if (ended.Step == EStep::Convert && mid3v2)
            ok = start(ended.Song, EStep::Tag);
    }
    m.Wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    m.Ok = transfersOnly ? ok : AllWritten(songs, folder, "peer") && ok;
    if (transfersOnly)
        QDir(folder).removeRecursively();
    return m;
}

void Row(const char* name, const TMeasure& m)
{
    if (!m.Ok)
        std::printf("  %-26s %10s\n", name, "FAILED");
    else
        std::printf("  %-26s %10.3f %10.3f\n", name, m.Cpu, m.Wall);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rounds = 3;
    int count = 10;
    int maxTasks = KDefaultMaxTasks;
    bool fullLength = true;
    QString site = DefaultSiteProgram();
    QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnelo-cli"));
    QString cache = QStringLiteral(VARNELO_BENCH_SONG_CACHE);
    int paced = 0;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--rounds" && !args.isEmpty())
            rounds = std::max(1, args.takeFirst().toInt());
        else if (a == u"--songs" && !args.isEmpty())
            count = std::max(1, args.takeFirst().toInt());
        else if (a == u"--max-tasks" && !args.isEmpty())
            maxTasks = std::max(1, args.takeFirst().toInt());
        else if (a == u"--short")
            fullLength = false;
        else if (a == u"--site" && !args.isEmpty())
            site = args.takeFirst();
        else if (a == u"--cli" && !args.isEmpty())
            cli = args.takeFirst();
        else if (a == u"--cache" && !args.isEmpty())
            cache = args.takeFirst();
        else if (a == u"--paced" && !args.isEmpty())
            paced = std::max(1, args.takeFirst().toInt());
        else {
            std::fputs(
                "usage: bench_get [--rounds N] [--songs N] [--max-tasks N] [--short] [--site PATH] [--cli PATH]\n"
                "                 [--cache DIR] [--paced KIBPS]\n"
                "  --max-tasks N  downloads at once on both sides (default 3, varnelo-cli get's own)\n"
                "  --short        media of a few seconds instead of the full-length songs\n"
                "  --cache DIR    where the site keeps the full-length songs (made on first use)\n"
                "  --paced KIBPS  the site sends each stream at this rate: adds varnelo-cli get --no-stream\n"
                "                 and the transfers alone (curl) to the comparison\n",
                stderr);
            return 2;
        }
    }

    if (fullLength)
        std::printf("starting the demo site with full-length songs (the first start makes them: minutes)\n");
    std::fflush(stdout);
    TBenchSite server(site, fullLength, fullLength ? cache : QString());
    server.Pace = paced;
    if (!server.Start())
        return 1;
    const QString base = server.BaseUrl();
    QTemporaryDir dir(QDir(QDir::currentPath()).filePath(QStringLiteral("bench_get-XXXXXX")));
    ScratchDataFolders(dir.filePath(QStringLiteral("data")));
    // The service information of the site, as varnelo-cli's update check stores it.
    if (!Run({cli, QStringLiteral("--set"), QStringLiteral("URL.Update=") + base + QStringLiteral("/update"),
              QStringLiteral("update")},
             dir.filePath(QStringLiteral("update.log"))))
        return 1;
    const bool mid3v2 = !QStandardPaths::findExecutable(QStringLiteral("mid3v2")).isEmpty();
    const std::vector<TSong> songs = Songs(base, count, fullLength);

    TMeasure ours;
    TMeasure peer;
    TMeasure oursAfter; // paced: converting after each download
    TMeasure transfers; // paced: the downloads alone
    TMeasure peerChain; // paced: the peer's chain one song after the other
    for (int i = 0; i < rounds; ++i) {
        const QString round = dir.filePath(QStringLiteral("round%1-").arg(i));
        // Alternate which side goes first, so neither always meets a warmer machine.
        if (i % 2)
            Keep(peer, Peer(songs, round + QStringLiteral("peer"), maxTasks, mid3v2), i == 0);
        Keep(ours, Ours(cli, songs, round + QStringLiteral("ours"), maxTasks), i == 0);
        if (paced > 0) {
            Keep(oursAfter, Ours(cli, songs, round + QStringLiteral("after"), maxTasks, false), i == 0);
            Keep(transfers, Peer(songs, round + QStringLiteral("transfers"), maxTasks, false, true), i == 0);
            Keep(peerChain, Peer(songs, round + QStringLiteral("chain"), 1, mid3v2, false, true), i == 0);
        }
        if (i % 2 == 0)
            Keep(peer, Peer(songs, round + QStringLiteral("peer"), maxTasks, mid3v2), i == 0);
    }

    double seconds = 0;
    for (const TSong& song : songs)
        seconds += song.Seconds;
    const size_t distinct = std::min(songs.size(), DemoCatalogue().size());
    std::printf("whole chain for %zu demo songs (%s, %.1f min of sound, MP3 %d kbit/s), best of %d rounds\n",
                songs.size(), fullLength ? "full length" : "short media", seconds / 60.0, KBitrate, rounds);
    if (distinct < songs.size())
        std::printf("  the catalogue holds %zu songs: songs %zu-%zu are songs 1-%zu again, under a second address\n",
                    distinct, distinct + 1, songs.size(), songs.size() - distinct);
    if (maxTasks == 1)
        std::printf("  both sides one song after the other (one download at a time, its conversion may overlap "
                    "the next download)\n");
    else
        std::printf("  both sides: at most %d downloads at once, each conversion starts as its download ends\n",
                    maxTasks);
    std::printf("  ours: varnelo-cli get: resolve (watch page, token), download, convert with the FFmpeg libraries, "
                "ID3v2.3 tags\n");
    std::printf("  peer: curl of the final media address (/media/ID.flv, the file /get_video serves: no resolve "
                "step), the ffmpeg program, %s\n",
                mid3v2 ? "mid3v2 (ID3v2.4 tags)" : "tags by ffmpeg -metadata in the conversion (mid3v2 is missing)");
    if (paced > 0)
        std::printf("  the site paces every stream at %d KiB/s\n", paced);
    std::printf("  %-26s %10s %10s\n", "side", "CPU s", "wall s");
    Row(paced > 0 ? "varnelo-cli get (stream)" : "varnelo-cli get", ours);
    if (paced > 0) {
        Row("varnelo-cli get --no-stream", oursAfter);
        Row("curl alone (transfers)", transfers);
        Row("peer chain, song by song", peerChain);
    }
    Row(mid3v2 ? "curl + ffmpeg + mid3v2" : "curl + ffmpeg", peer);
    if (!ours.Ok || !peer.Ok || (paced > 0 && (!oursAfter.Ok || !transfers.Ok || !peerChain.Ok)))
        return 1;
    if (paced > 0)
        std::printf("  wall: streaming / transfers alone %.2f, streaming / --no-stream %.2f, "
                    "streaming / peer chain song by song %.2f\n",
                    ours.Wall / transfers.Wall, ours.Wall / oursAfter.Wall, ours.Wall / peerChain.Wall);
    std::printf("  wall ratio ours/peer: %.2f; CPU ratio ours/peer: %.2f\n", ours.Wall / peer.Wall,
                ours.Cpu / peer.Cpu);
    return 0;
}

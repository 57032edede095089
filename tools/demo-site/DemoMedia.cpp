// The demo catalogue and its media, made with the ffmpeg program and cached on disk.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "DemoSite.h"

namespace
{
// Bump when the recipe below changes, so that cached files are made again.
constexpr int KMediaRecipe = 1;
// Length in seconds of every medium unless FOptions.FullLength asks for the song's own length. It
// is also part of the cache file name.
constexpr int KShortDuration = 4;

// Sums of tones: a plucked arpeggio over a slowly pulsing bass, with a little noise.
QString MusicExpression(double base)
{
    const QString step = QStringLiteral("floor(mod(t*4,4))");
    // step counts 0 to 3, one value per quarter second. The offsets it gives are 0, 4, 7 and 12
    // semitones; for step 2 that is 8 - 1 + 0 = 7.
    const QString semitones = QStringLiteral("(4*%1-gte(%1,2)+gte(%1,3))").arg(step);
    // Each note decays by exp(-5*mod(t,0.25)) and restarts every quarter second. The second term
    // sounds at half the base frequency, and its loudness swings between 0.2 and 1.0 of 0.15 over
    // two seconds. With the ±0.03 noise the peak stays at or below 0.48.
    return QStringLiteral("0.3*sin(2*PI*%1*pow(2,%2/12)*t)*exp(-5*mod(t,0.25))"
                          "+0.15*sin(PI*%1*t)*(0.6+0.4*sin(PI*t))+0.03*(2*random(0)-1)")
        .arg(base)
        .arg(semitones);
}

// The ffmpeg arguments that make a song's medium of the given kind, without the output.
// Each song sounds in its own key, and its picture has its own hue.
QStringList MediaRecipe(const TDemoSong& song, const QString& extension, int duration)
{
    // The hash chooses both the hue (hash % 360) and the key, so a given id always gets the same
    // picture colour and pitch.
    const auto hash = qHash(song.Id);
    if (extension == u"jpg")
        return {QStringLiteral("-f"),        QStringLiteral("lavfi"),
                QStringLiteral("-i"),        QStringLiteral("testsrc2=size=320x180,hue=h=%1").arg(hash % 360),
                QStringLiteral("-frames:v"), QStringLiteral("1"),
                QStringLiteral("-q:v"),      QStringLiteral("4"),
                QStringLiteral("-f"),        QStringLiteral("image2")};
    // The base moves through twelve evenly spaced values from 146.83 Hz up. For example, hash % 12
    // = 6 gives 146.83 * 1.5 ≈ 220.2 Hz.
    const QString expr = MusicExpression(146.83 * (1.0 + (hash % 12) / 12.0));
    // Two lavfi inputs, each lasting duration seconds: a test picture at 12 frames a second, and a
    // two-channel tone with the same expression in both channels.
    QStringList args = {
        QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("testsrc2=size=160x120:rate=12:duration=%1").arg(duration),
        QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("aevalsrc=exprs='%1|%1':s=44100:d=%2").arg(expr).arg(duration),
    };
    // flv gets flv1 video and MP3 audio. mp4 and mp4tail both take the H.264/AAC branch.
    if (extension == u"flv")
        args << QStringLiteral("-c:v") << QStringLiteral("flv1") << QStringLiteral("-b:v") << QStringLiteral("200k")
             << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-b:a")
             << QStringLiteral("128k") << QStringLiteral("-ar") << QStringLiteral("44100") << QStringLiteral("-f")
             << QStringLiteral("flv");
    else
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
             << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("128k")
             << QStringLiteral("-f") << QStringLiteral("mp4");
    // The index goes first, as for streaming, unless the file is to have it at the end.
    if (extension == u"mp4")
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    // -shortest ends the output with the shorter input. mp4tail gets the same arguments as mp4
    // except +faststart, so its index stays at the end of the file.
    return args << QStringLiteral("-shortest");
}
} // namespace

std::vector<TDemoSong> DemoCatalogue()
{
    // The ids are eleven letters, digits, '-' or '_', which fits the media routes' pattern. The
    // texts mix markup characters, quotes, '%', '/' and escaped non-ASCII characters, and the last
    // song has one empty field. The number is the song's length in seconds, used when FullLength
    // is set.
    return {
        {QStringLiteral("aB3dE5fG7hJ"), QStringLiteral("Summer Rain"), QStringLiteral("The Lanterns"),
         QStringLiteral("Harbour Lights"), 214},
        {QStringLiteral("Kx9_LmN2pQr"), QStringLiteral("Rock & Roll \"Night\" <Live>"),
         QStringLiteral("Mick O'Dell & Friends"), QStringLiteral("Loud & Clear"), 187},
        {QStringLiteral("zZ8-yY7xX6w"), QStringLiteral("Caf\u00E9 del Sol"), QStringLiteral("Zo\u00EB Br\u00F6nte"),
         QStringLiteral("Ma\u00F1ana"), 201},
        {QStringLiteral("Qp0oI9uY8tR"),
         QStringLiteral("\u041D\u043E\u0447\u043D\u043E\u0439 \u0433\u043E\u0440\u043E\u0434"),
         QStringLiteral("\u041A\u0438\u043D\u043E-\u0417\u0432\u0443\u043A"),
         QStringLiteral("\u0413\u043E\u0440\u043E\u0434"), 241},
        {QStringLiteral("mN1bV2cX3zL"), QStringLiteral("\u6771\u4EAC\u306E\u591C"),
         QStringLiteral("\u6708\u5149\u30D0\u30F3\u30C9"), QStringLiteral("\u591C\u666F"), 199},
        {QStringLiteral("Hh4Gg5Ff6Dd"), QStringLiteral("It's 100% Fine / Really"), QStringLiteral("Percent Signs"),
         QStringLiteral("50/50"), 163},
        {QStringLiteral("Ts7Rq8Po9Nm"),
         QStringLiteral("\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AE \u039C\u03AD\u03C1\u03B1"),
         QStringLiteral("\u0389\u03BB\u03B9\u03BF\u03C2"), QStringLiteral("\u0398\u03AC\u03BB\u03B1\u03C3\u03C3\u03B1"),
         172},
        {QStringLiteral("Wv-Uu_Ww0Xx"), QStringLiteral("Long Road Home (Extended Mix)"), QStringLiteral("DJ Example"),
         QString(), 305},
    };
}

const TDemoSong* TDemoSite::FindSong(const QString& id) const
{
    // Returns a pointer into FSongs, or nullptr for an unknown id.
    for (const TDemoSong& s : FSongs)
        if (s.Id == id)
            return &s;
    return nullptr;
}

int TDemoSite::MediaDuration(const TDemoSong& song) const
{
    return FOptions.FullLength ? song.Duration : KShortDuration;
}

QString TDemoSite::MediaFile(const QString& id, const QString& extension)
{
    // Only flv, mp4, mp4tail and jpg exist, and anything else gives empty text. As an example,
    // song aB3dE5fG7hJ in short mode as mp4 becomes "aB3dE5fG7hJ-4s-r1.mp4" in the cache folder.
    const TDemoSong* song = FindSong(id);
    if (!song || (extension != u"flv" && extension != u"mp4" && extension != u"mp4tail" && extension != u"jpg"))
        return {};
    // The name carries everything the content depends on, so a cached file is reused.
    const QString target = QDir(FOptions.CacheDir)
                               .filePath(QStringLiteral("%1-%2s-r%3.%4")
                                             .arg(song->Id)
                                             .arg(MediaDuration(*song))
                                             .arg(KMediaRecipe)
                                             .arg(extension));
    // FMediaLock serialises the existence check and the making, so two requests for one file never
    // both start ffmpeg. Requests for different files also wait for each other.
    std::lock_guard guard(FMediaLock);
    if (QFileInfo(target).size() > 0)
        return target;
    // Empty text when making fails, so the routes answer 404.
    return MakeMedia(*song, extension, target) ? target : QString();
}

bool TDemoSite::PrepareAllMedia()
{
    bool ok = true;
    // Covers flv, mp4 and jpg for every song; mp4tail is made only on demand.
    for (const TDemoSong& s : FSongs)
        for (const QString& ext : {QStringLiteral("flv"), QStringLiteral("mp4"), QStringLiteral("jpg")})
            ok = !MediaFile(s.Id, ext).isEmpty() && ok;
    return ok;
}

bool TDemoSite::MakeMedia(const TDemoSong& song, const QString& extension, const QString& target)
{
    // Creates the cache folder as needed, and fails when it cannot.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                        QStringLiteral("-y")};
    args << MediaRecipe(song, extension, MediaDuration(song));
    // Made under a temporary name and renamed, so that a second process sharing the cache
    // never reads a half-written file.
    const QString temp = target + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    args << temp;
    QProcess ffmpeg;
    // ffmpeg's error output goes to this process's stderr, where -loglevel error keeps it to real
    // errors.
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Waits at most ten minutes. A timeout, a crash, a non-zero exit or an empty output all count
    // as failure.
    const bool ok = ffmpeg.waitForFinished(600000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                    ffmpeg.exitCode() == 0 && QFileInfo(temp).size() > 0;
    if (!ok || !QFile::rename(temp, target)) {
        QFile::remove(temp);
        // A failed run or rename still succeeds when the target already holds a non-empty file,
        // e.g. one renamed into place by another process sharing the cache.
        return QFileInfo(target).size() > 0;
    }
    return true;
}

QString TDemoSite::DefaultCacheDir(bool fullLength)
{
    // Short media go to VARNELO_DEMO_TEST_CACHE, a path fixed at build time. Full-length media go
    // to a folder in the user's generic cache location.
    if (!fullLength)
        return QStringLiteral(VARNELO_DEMO_TEST_CACHE);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("varnelo-demo-site"));
}

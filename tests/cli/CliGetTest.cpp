// varnelo-cli get against the demo site in this process: the whole chain from a video
// identifier to a tagged MP3, read back by ffprobe and mutagen.
#include <map>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include "DemoProxy.h"
#include "DemoSiteFixture.h"
#include "Mp3ReadBack.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/uCommonFunc.h"
#include "framework/KvSettings.h"

namespace
{
using TestSupport::DemoSite;
using TestSupport::TProgramRun;

// The service information of the demo site, as the update check stores it.
QStringList ServiceInfo()
{
    // Retries follow each other at once: no test waits real seconds.
    return {QStringLiteral("--set"), QStringLiteral("URL.Update=") + DemoSite().BaseUrl() + QStringLiteral("/update"),
            QStringLiteral("--set"), QStringLiteral("Net.RetryWait=0")};
}

using TestSupport::ProbeOf;
using TestSupport::TagsOf;

TEST(CliGet, VideosBecomeTaggedMp3FilesTwoAtATimeAndAFailureIsNamed)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    const QString various = QStringLiteral("Various Artists");
    // Songs given as ID=TITLE=ARTIST take their own artist, as ID=TITLE the one of --artist;
    // the file is named after the title without the characters a file name cannot hold.
    const struct
    {
        size_t Song;
        bool OwnArtist;
        QString FileName;
    } cases[] = {
        {0, true, QStringLiteral("Summer Rain.mp3")},
        {1, true, QStringLiteral("Rock & Roll Night Live.mp3")},
        {2, false, QStringLiteral("Caf\u00E9 del Sol.mp3")},
        {3, true, QStringLiteral("\u041D\u043E\u0447\u043D\u043E\u0439 \u0433\u043E\u0440\u043E\u0434.mp3")},
        {4, false, QStringLiteral("\u6771\u4EAC\u306E\u591C.mp3")},
    };
    QStringList args = {QStringLiteral("get")};
    for (const auto& c : cases) {
        const TDemoSong& song = DemoSite().Songs().at(c.Song);
        args << song.Id + u'=' + song.Title + (c.OwnArtist ? u'=' + song.Artist : QString());
    }
    QTemporaryDir out;
    args << QStringLiteral("nosuchvideo") << QStringLiteral("--artist") << various << QStringLiteral("--album")
         << QStringLiteral("Demo") << QStringLiteral("--bitrate") << QStringLiteral("192")
         << QStringLiteral("--max-tasks") << QStringLiteral("2") << QStringLiteral("--dir") << out.path();
    DemoSite().ResetCounters();
    const TProgramRun get = TestSupport::RunProgram(QStringLiteral("varnelo-cli"), args);
    EXPECT_EQ(get.ExitCode, 1) << get.Err.toStdString();
    // Each task asks for one body at a time (watch page, then stream): never more than two at once.
    EXPECT_LE(DemoSite().MaxInFlight(), 2);
    EXPECT_TRUE(get.Err.contains("[nosuchvideo] failed: the video information was refused")) << get.Err.toStdString();
    EXPECT_TRUE(get.Out.contains("5 of 6 songs written")) << get.Out.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 5)
        << QDir(out.path()).entryList().join(u' ').toStdString();

    for (const auto& c : cases) {
        const TDemoSong& song = DemoSite().Songs().at(c.Song);
        SCOPED_TRACE(c.FileName.toStdString());
        const QString mp3 = out.filePath(c.FileName);
        ASSERT_TRUE(QFileInfo::exists(mp3));
        std::map<QString, QString> probe = ProbeOf(mp3);
        EXPECT_EQ(probe[QStringLiteral("codec_name")], QStringLiteral("mp3"));
        EXPECT_EQ(probe[QStringLiteral("bit_rate")], QStringLiteral("192000"));
        // The encoder's delay and padding add a few hundredths of a second, no more.
        EXPECT_NEAR(probe[QStringLiteral("duration")].toDouble(), DemoSite().MediaDuration(song), 0.2);
        EXPECT_EQ(TagsOf(mp3), QStringLiteral("3|%1|%2|Demo").arg(song.Title, c.OwnArtist ? song.Artist : various));
    }
    TKvSettings settings;
    EXPECT_EQ(QDir(DownloadTempDirOf(settings)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList())
        << "the run leaves nothing in the temporary folder";
}

// A download whose bytes are no media fails in its conversion, and the line says how.
TEST(CliGet, AConversionFailureNamesItsKindAndReason)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    const TDemoSong& song = DemoSite().Songs().at(0);
    QTemporaryDir out;
    DemoSite().SetFault(QStringLiteral("/get_video"), {EDemoFault::NotMedia, 0});
    const TProgramRun get = TestSupport::RunProgram(
        QStringLiteral("varnelo-cli"), {QStringLiteral("get"), song.Id, QStringLiteral("--dir"), out.path()});
    DemoSite().ClearFaults();
    EXPECT_EQ(get.ExitCode, 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\[%1\\] conversion failed: not media: \\S").arg(song.Id))
                    .match(QString::fromUtf8(get.Err))
                    .hasMatch())
        << get.Err.toStdString();
    EXPECT_TRUE(get.Out.contains("0 of 1 songs written")) << get.Out.toStdString();
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Every song gets the ReplayGain of what was written; with --even-volume it is brought to the
// reference loudness first (and converted after its download, as it is read twice).
TEST(CliGet, SongsCarryTheirReplayGainAndEvenVolumeReachesTheReference)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    const TDemoSong& song = DemoSite().Songs().at(0);
    for (const bool even : {false, true}) {
        SCOPED_TRACE(even ? "volume evened out" : "as it is");
        QTemporaryDir out;
        QStringList args = {QStringLiteral("get"), song.Id + QStringLiteral("=Song"), QStringLiteral("--dir"),
                            out.path()};
        if (even)
            args << QStringLiteral("--even-volume");
        const TProgramRun get = TestSupport::RunProgram(QStringLiteral("varnelo-cli"), args);
        ASSERT_EQ(get.ExitCode, 0) << get.Err.toStdString();
        if (even) {
            EXPECT_FALSE(get.Err.contains("converting while it arrives")) << get.Err.toStdString();
        }
        const QString mp3 = out.filePath(QStringLiteral("Song.mp3"));
        const QString tag = TestSupport::ReplayGainOf(mp3);
        const TestSupport::TMeasuredLoudness measured = TestSupport::FfmpegLoudnessOf(mp3);
        ASSERT_TRUE(tag.section(u'|', 0, 0).endsWith(QStringLiteral(" dB"))) << tag.toStdString();
        EXPECT_NEAR(tag.section(u'|', 0, 0).chopped(3).toDouble(), -18 - measured.IntegratedLufs, 0.1)
            << tag.toStdString();
        if (even) {
            EXPECT_NEAR(measured.IntegratedLufs, -18, 0.5);
            EXPECT_LE(measured.TruePeakDb, -1 + 0.1);
        }
    }
}

// The temporary files of tasks under way, anywhere below folder; not the short-lived file an
// atomic write of the resume state renames away by itself.
QStringList TemporaryTaskFiles(const QString& folder)
{
    static const QRegularExpression atomicWrite(QStringLiteral("\\.part\\.resume\\.\\w+\\.part$"));
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (IsTemporaryTaskFile(it.fileName()) && !atomicWrite.match(it.fileName()).hasMatch())
            files.append(file);
    }
    return files;
}

// varnelo empties the temporary folder it shares with varnelo-cli when it ends: the files of
// a download that varnelo-cli get has under way meanwhile stay.
TEST(CliGet, TheProgramEmptyingTheTemporaryFolderLeavesARunningDownloadAlone)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    // Half of each medium at once, then a byte at a time: the download stays under way.
    DemoSite().SetFault(QStringLiteral("/get_video"), {EDemoFault::Trickle, 200});
    QTemporaryDir out;
    QProcess get;
    get.start(TestSupport::ProgramDir() + QStringLiteral("/varnelo-cli"),
              {QStringLiteral("get"), DemoSite().Songs().at(1).Id, QStringLiteral("--dir"), out.path()});
    ASSERT_TRUE(get.waitForStarted());
    TKvSettings settings;
    const QString temporary = DownloadTempDirOf(settings);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !TemporaryTaskFiles(temporary).isEmpty(); }, 60000));
    const QStringList underWay = TemporaryTaskFiles(temporary);
    ClearTemporaryDir(settings, {});
    for (const QString& file : underWay)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    get.kill();
    get.waitForFinished();
    DemoSite().ClearFaults();
}

// Into a log, a transfer that takes seconds tells how far it is, how fast, and how long is left.
TEST(CliGet, ProgressLinesTellSizeSpeedAndTimeLeft)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    // 1 KiB every 30 ms: a few seconds for a medium.
    DemoSite().SetFault(QStringLiteral("/get_video"), {EDemoFault::Drip, 30});
    QTemporaryDir out;
    const TDemoSong& song = DemoSite().Songs().at(2);
    const TProgramRun get = TestSupport::RunProgram(
        QStringLiteral("varnelo-cli"), {QStringLiteral("get"), song.Id, QStringLiteral("--dir"), out.path()});
    DemoSite().ClearFaults();
    EXPECT_EQ(get.ExitCode, 0) << get.Err.toStdString();
    const QRegularExpression line(
        QStringLiteral("^\\[%1\\] \\d+\\.\\d KiB of \\d+\\.\\d KiB, \\d+\\.\\d KiB/s, 0:0\\d left$").arg(song.Id),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(get.Err).hasMatch()) << get.Err.toStdString();
}

// The video's picture becomes the MP3's front cover, after the text frames; no picture, a
// failed fetch or something that is no cover leaves the file without one, and the song
// is written all the same.
TEST(CliGet, TheVideosPictureBecomesTheCover)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    const TDemoSong& song = DemoSite().Songs().at(0);
    QFile picture(DemoSite().MediaFile(song.Id, QStringLiteral("jpg")));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QString demoCover =
        QStringLiteral("3|image/jpeg|") + QCryptographicHash::hash(picture.readAll(), QCryptographicHash::Sha1).toHex();
    const QString base = DemoSite().BaseUrl();
    const struct
    {
        const char* Name;
        QStringList Before; // arguments before the command
        QStringList After;
        QString Pictures;
    } rows[] = {
        {"the site's picture", {}, {}, demoCover},
        {"--no-cover", {}, {QStringLiteral("--no-cover")}, QString()},
        {"no pattern", {QStringLiteral("--set"), QStringLiteral("ThumbnailURL=")}, {}, QString()},
        {"not found",
         {QStringLiteral("--set"), QStringLiteral("ThumbnailURL=") + base + QStringLiteral("/none/%s")},
         {},
         QString()},
        {"not a picture",
         {QStringLiteral("--set"), QStringLiteral("ThumbnailURL=") + base + QStringLiteral("/bytes/5000?v=%s")},
         {},
         QString()},
        {"over 1 MiB",
         {QStringLiteral("--set"), QStringLiteral("ThumbnailURL=") + base + QStringLiteral("/bytes/2000000?v=%s")},
         {},
         QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QTemporaryDir out;
        const TProgramRun get = TestSupport::RunProgram(
            QStringLiteral("varnelo-cli"),
            QStringList(row.Before) << QStringLiteral("get") << song.Id + u'=' + song.Title + u'=' + song.Artist
                                    << QStringLiteral("--album") << QStringLiteral("Demo") << QStringLiteral("--dir")
                                    << out.path() << row.After);
        EXPECT_EQ(get.ExitCode, 0) << get.Err.toStdString();
        const QString mp3 = out.filePath(song.Title + QStringLiteral(".mp3"));
        EXPECT_EQ(TestSupport::PicturesOf(mp3), row.Pictures);
        EXPECT_EQ(TagsOf(mp3), QStringLiteral("3|%1|%2|Demo").arg(song.Title, song.Artist));
        EXPECT_NEAR(ProbeOf(mp3)[QStringLiteral("duration")].toDouble(), DemoSite().MediaDuration(song), 0.2);
        if (!row.Pictures.isEmpty()) {
            QFile file(mp3);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray head = file.read(64 * 1024);
            EXPECT_GT(head.indexOf("APIC"), head.indexOf("TIT2"));
        }
    }
}

// --start and --end keep that part of each song, converted while it arrives or after it,
// to within 30 ms of ffprobe's decoded samples; without an end the part runs to the song's
// last sample (the demo's songs are about 4 s long).
TEST(CliGet, StartAndEndKeepThatPartOfTheSong)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    const TDemoSong& song = DemoSite().Songs().at(0);
    QString said;
    const auto get = [&](const QStringList& span) {
        QTemporaryDir out;
        const TProgramRun run =
            TestSupport::RunProgram(QStringLiteral("varnelo-cli"),
                                    QStringList{QStringLiteral("get"), song.Id + u'=' + song.Title,
                                                QStringLiteral("--no-cover"), QStringLiteral("--dir"), out.path()}
                                        << span);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        said = QString::fromUtf8(run.Err);
        return TestSupport::DecodedSecondsOf(out.filePath(song.Title + QStringLiteral(".mp3")));
    };
    const double whole = get({});
    ASSERT_NEAR(whole, DemoSite().MediaDuration(song), 0.2);
    const struct
    {
        const char* Name;
        QStringList Args;
        double Start;
        double End; // 0: the song's end
    } rows[] = {
        {"start only", {"--start", "1.5"}, 1.5, 0},
        {"end only", {"--end", "0:02.25"}, 0, 2.25},
        {"both", {"--start", "0:01", "--end", "3.2"}, 1, 3.2},
        {"start only, converted after the download", {"--start", "0.4", "--no-stream"}, 0.4, 0},
        {"both, converted after the download", {"--start", "0.4", "--end", "0:03.9", "--no-stream"}, 0.4, 3.9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_NEAR(get(row.Args), (row.End > 0 ? row.End : whole) - row.Start, 0.030);
        EXPECT_EQ(said.contains(QStringLiteral("converting while it arrives")),
                  !row.Args.contains(QStringLiteral("--no-stream")))
            << said.toStdString();
    }
}

// A name template's folders are made below --dir when the file is written, from the option
// or the setting; a title full of "/" and ".." makes no folder of its own.
TEST(CliGet, ANameTemplatePutsTheSongIntoTheFoldersItNames)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    const TDemoSong& song = DemoSite().Songs().at(0);
    const QString title = QStringLiteral("../../Up/..");
    const QString nameTemplate = QStringLiteral("%album%/%artist%/%track% %title%");
    const struct
    {
        const char* Name;
        QStringList Before;
        QStringList After;
    } rows[] = {
        {"option", {}, {QStringLiteral("--name-template"), nameTemplate}},
        {"setting", {QStringLiteral("--set"), QStringLiteral("Settings.NameTemplate=") + nameTemplate}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QTemporaryDir out;
        const TProgramRun get = TestSupport::RunProgram(
            QStringLiteral("varnelo-cli"),
            QStringList(row.Before) << QStringLiteral("get") << song.Id + u'=' + title + u'=' + song.Artist
                                    << QStringLiteral("--album") << QStringLiteral("Demo") << QStringLiteral("--dir")
                                    << out.path() << QStringLiteral("--no-cover") << row.After);
        EXPECT_EQ(get.ExitCode, 0) << get.Err.toStdString();
        const QString mp3 = out.path() + QStringLiteral("/Demo/") + song.Artist + QStringLiteral("/....Up...mp3");
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("Demo")});
        EXPECT_EQ(QDir(out.path() + QStringLiteral("/Demo/") + song.Artist).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(mp3).fileName()});
        EXPECT_EQ(ProbeOf(mp3)[QStringLiteral("codec_name")], QStringLiteral("mp3"));
        EXPECT_EQ(TagsOf(mp3), QStringLiteral("3|%1|%2|Demo").arg(title, song.Artist));
    }
}

// A folder of the template that cannot be made (a file holds its name) fails the song with
// the place it could not write.
TEST(CliGet, AFolderOfTheTemplateThatCannotBeMadeIsNamed)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    const TDemoSong& song = DemoSite().Songs().at(0);
    QTemporaryDir out;
    ASSERT_TRUE(TestSupport::WriteFile(out.filePath(QStringLiteral("Demo")), "not a folder"));
    const TProgramRun get =
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"),
                                {QStringLiteral("get"), song.Id, QStringLiteral("--album"), QStringLiteral("Demo"),
                                 QStringLiteral("--name-template"), QStringLiteral("%album%/%title%"),
                                 QStringLiteral("--dir"), out.path(), QStringLiteral("--no-cover")});
    EXPECT_EQ(get.ExitCode, 1);
    EXPECT_TRUE(get.Err.contains("conversion failed: write: ")) << get.Err.toStdString();
    EXPECT_TRUE(get.Err.contains(out.filePath(QStringLiteral("Demo")).toUtf8())) << get.Err.toStdString();
    EXPECT_TRUE(get.Out.contains("0 of 1 songs written")) << get.Out.toStdString();
}

// Every request of a song's way to an MP3 (video information, stream, cover) takes the
// proxy the run names, and "none" goes around a proxy of the environment.
TEST(CliGet, EveryRequestTakesTheChosenProxy)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    TDemoProxy proxy(DemoSite().Port());
    ASSERT_TRUE(proxy.Start());
    const QString address = QString::fromStdString(proxy.Address());
    const TDemoSong& song = DemoSite().Songs().at(1);
    const struct
    {
        const char* Name;
        QString Proxy;            // --proxy
        QString EnvironmentProxy; // http_proxy of the program's environment
        bool ThroughProxy;
    } rows[] = {
        {"manual", address, {}, true},
        {"manual over another proxy of the environment", address, QStringLiteral("http://127.0.0.1:9"), true},
        {"system", QStringLiteral("system"), address, true},
        {"none", QStringLiteral("none"), address, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            env.remove(QString::fromLatin1(name));
        if (!row.EnvironmentProxy.isEmpty())
            env.insert(QStringLiteral("http_proxy"), row.EnvironmentProxy);
        // A manual proxy takes the site's requests even when no_proxy names it.
        if (row.ThroughProxy && row.Proxy == address)
            env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
        QTemporaryDir out;
        DemoSite().ResetCounters();
        proxy.ResetCounters();
        const TProgramRun get = TestSupport::RunProgram(QStringLiteral("varnelo-cli"),
                                                        {QStringLiteral("--proxy"), row.Proxy, QStringLiteral("get"),
                                                         song.Id + u'=' + song.Title + u'=' + song.Artist,
                                                         QStringLiteral("--dir"), out.path()},
                                                        {.Env = env});
        EXPECT_EQ(get.ExitCode, 0) << get.Err.toStdString();
        EXPECT_FALSE(TestSupport::PicturesOf(out.filePath(QDir(out.path()).entryList(QDir::Files).value(0))).isEmpty());
        EXPECT_GT(DemoSite().RequestCount(QStringLiteral("/thumb/") + song.Id + QStringLiteral(".jpg")), 0);
        EXPECT_GE(DemoSite().TotalRequests(), 3);
        EXPECT_EQ(proxy.Forwarded(), row.ThroughProxy ? DemoSite().TotalRequests() : 0);
    }
}

// A proxy that refuses the connection fails the song with a reason that names the proxy.
TEST(CliGet, ARefusingProxyIsNamed)
{
    TestSupport::ResetDataFolders();
    ASSERT_EQ(
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), ServiceInfo() << QStringLiteral("update")).ExitCode, 0);
    // Bound and closed again at once: nothing listens there.
    int port = 0;
    {
        TDemoProxy gone(DemoSite().Port());
        ASSERT_TRUE(gone.Start());
        port = QUrl(QString::fromStdString(gone.Address())).port();
    }
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QTemporaryDir out;
    DemoSite().ResetCounters();
    const TProgramRun get = TestSupport::RunProgram(
        QStringLiteral("varnelo-cli"), QStringList{QStringLiteral("--proxy"), address}
                                           << ServiceInfo() << QStringLiteral("get") << DemoSite().Songs().at(0).Id
                                           << QStringLiteral("--dir") << out.path());
    EXPECT_EQ(get.ExitCode, 1);
    EXPECT_TRUE(get.Err.contains("cannot connect to the proxy " + address.toLatin1())) << get.Err.toStdString();
    EXPECT_EQ(DemoSite().TotalRequests(), 0);
}

TEST(CliGet, WithoutServiceInformationItSaysWhatToDo)
{
    TestSupport::ResetDataFolders();
    const TProgramRun get =
        TestSupport::RunProgram(QStringLiteral("varnelo-cli"), {QStringLiteral("get"), QStringLiteral("abc")});
    EXPECT_EQ(get.ExitCode, 1);
    EXPECT_TRUE(get.Err.contains("varnelo-cli update")) << get.Err.toStdString();
}
} // namespace

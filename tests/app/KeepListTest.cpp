#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DemoSearch.h"
#include "DemoSiteFixture.h"
#include "Mp3ReadBack.h"
#include "ProgramSandbox.h"
#include "TestSupport.h"
#include "app/uCommonFunc.h"
#include "common/MemIniFile.h"
#include "download/DownloadListFile.h"
#include "net/ResumeState.h"

// The real program ended in the middle of a download, each way a program ends: the task
// is in the list at the next start and resumes from its partial file.
namespace
{
using TestSupport::WaitUntil;

// The list a user left with one song still to download: as the program writes it.
void WriteListWithOneSong(const TProgramSandbox& run, const TDemoSite& site, const TDemoSong& song,
                          const QString& savePath)
{
    TUrlInfo info;
    info.Action = UA_DOWNLOAD;
    info.Id = song.Id;
    info.Title = song.Title;
    info.Artist = QStringLiteral("Demo Artist");
    info.Album = QStringLiteral("Demo Album");
    info.Bitrate = 128;
    info.ConvertType = QStringLiteral(".mp3");
    info.SavePath = savePath;
    info.TempPath = run.DataFolder() + QStringLiteral("Downloading/") + song.Id + QStringLiteral(".mp3.mtd");
    TDownloadListRecord record;
    record.URL = DemoServiceInfo(site.BaseUrl()).Values(QStringLiteral("DownloadURL")) + song.Id;
    record.FileName = info.TempPath;
    record.Record = info;
    record.RedirectOptions = {true, KYouTube, QString()};
    ASSERT_TRUE(WriteDownloadListFile(run.DataFolder() + QStringLiteral("downloadlist.sav"), {record}));
}

TEST(KeepListTest, AnUnfinishedTaskResumesFromItsPartialFileHoweverTheProgramEnded)
{
    const struct
    {
        const char* Name;
        int Signal; // 0: "varnelo -s", as File > Exit ends it
    } rows[] = {{"killed", SIGKILL}, {"terminated", SIGTERM}, {"hung up", SIGHUP}, {"quit", 0}};
    TDemoSite& site = TestSupport::DemoSite();
    const TDemoSong& song = site.Songs().at(2);
    const qint64 mediaSize = QFileInfo(site.MediaFile(song.Id, QStringLiteral("flv"))).size();
    ASSERT_GT(mediaSize, 64 * 1024);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TProgramSandbox run(DemoServiceInfo(site.BaseUrl()).Text().toUtf8());
        // "Continue the unfinished tasks?" was answered yes for good.
        run.WriteSettings("[ShowAgain]\n24=0\n[ShowAgainModuleResult]\n24=1\n");
        QTemporaryDir music;
        const QString savePath = music.filePath(QStringLiteral("song.mp3"));
        WriteListWithOneSong(run, site, song, savePath);
        const QString download =
            run.DataFolder() + QStringLiteral("Downloading/") + song.Id + QStringLiteral(".mp3.mtd");
        const QString partial = PartialFileOf(download);

        // Slow enough that the program ends with the song half downloaded.
        site.SetFault(QStringLiteral("/get_video"), {EDemoFault::Pace, 16});
        QProcess& first = run.Start({});
        ASSERT_TRUE(run.WaitUntilReady());
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo(partial).size() >= 32 * 1024; }, 60000));
        if (row.Signal == SIGKILL) {
            first.kill();
        } else if (row.Signal != 0) {
            ::kill(static_cast<pid_t>(first.processId()), row.Signal);
        } else {
            int code = -1;
            ASSERT_TRUE(run.Run({QStringLiteral("-s")}, code, false));
        }
        ASSERT_TRUE(WaitUntil([&] { return first.state() == QProcess::NotRunning; }, 30000));
        if (row.Signal != SIGKILL) {
            EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(first.exitCode(), 0);
        }
        const qint64 kept = QFileInfo(partial).size();
        ASSERT_GT(kept, 0) << "the partial file is kept";
        EXPECT_TRUE(QFileInfo::exists(ResumeStateFileOf(download)));
        EXPECT_FALSE(QFileInfo::exists(savePath));

        // The next start asks only for the rest, and the song ends as a tagged MP3 of full length.
        site.ClearFaults();
        site.ResetCounters();
        QProcess& second = run.Start({});
        ASSERT_TRUE(run.WaitUntilReady());
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(savePath); }, 120000));
        EXPECT_EQ(site.BodyBytesSent(QStringLiteral("/get_video")), mediaSize - kept);
        const auto probe = TestSupport::ProbeOf(savePath);
        EXPECT_EQ(probe.at(QStringLiteral("codec_name")), QStringLiteral("mp3"));
        EXPECT_NEAR(probe.at(QStringLiteral("duration")).toDouble(), site.MediaDuration(song), 1.0);
        EXPECT_EQ(TestSupport::TagsOf(savePath), QStringLiteral("3|%1|Demo Artist|Demo Album").arg(song.Title));
        EXPECT_FALSE(QFileInfo::exists(partial));
        int code = -1;
        ASSERT_TRUE(run.Run({QStringLiteral("-s")}, code, false));
        ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    }
}
} // namespace

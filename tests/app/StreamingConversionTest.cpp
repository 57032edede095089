// Conversions that run while their stream still arrives, against the demo site in this
// process with paced streams: the MP3 read back by ffprobe and mutagen against one made
// after the download, the medium that cannot be followed, a stop and a cut connection.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "DemoSiteFixture.h"
#include "Mp3ReadBack.h"
#include "TestSupport.h"
#include "app/uCommonFunc.h"
#include "app/uTaskConversion.h"
#include "download/MultiDownloader.h"
#include "framework/KvSettings.h"
#include "net/RetryPolicy.h"
#include "video/YoutubeFLVGet.h"

namespace
{
using EStep = TTaskConversion::EStep;
using TestSupport::DemoSite;

// One song through the scheduler and the task conversion, wired as varnelo-cli get wires
// them, with every step recorded.
class StreamingConversion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        TestSupport::StoreDemoServiceInfo();
        SettingsStore().SetSettingstring(QStringLiteral("ThumbnailURL"), QString());
        DemoSite().ClearFaults();
        DemoSite().SetMp4IndexAtEnd(false);
        SetRetryWaitHook([](qint64) { return 0; });
    }

    void TearDown() override
    {
        SetRetryWaitHook(nullptr);
        DemoSite().ClearFaults();
        DemoSite().SetMp4IndexAtEnd(false);
        ReleaseSettingsStore();
    }

    // Downloads song's stream (the MP4 of its stream map, else the FLV) into an MP3 of
    // lengthSeconds (0: the whole song) and waits for the last step; the task is stopped once
    // stopAtBytes have arrived, when that is set.
    QString Get(const TDemoSong& song, bool streaming, bool mp4 = false, qint64 stopAtBytes = -1, int lengthSeconds = 0)
    {
        const bool stopHalfWay = stopAtBytes >= 0;
        Steps.clear();
        TMultiDownloader md;
        md.SetMaxTasks(1);
        md.OnBeforeFlvGet = [mp4](TYoutubeFLVGet* resolver) {
            resolver->ApplyServiceInfo([](const QString& name) { return SettingsStore().GetSettingString(name); });
            if (mp4) {
                resolver->Method = KFromWatch2;
                resolver->YoutubeWatchURI = TestSupport::DemoSiteUrl(QStringLiteral("/watch?map=fmt_url_map&v="));
            }
        };
        bool settled = false;
        TTaskConversion conversion(md, [&](TDownloadItem*, EStep step, const TConversionError&) {
            Steps.append(step);
            settled = settled || step == EStep::Written || step == EStep::Failed;
        });
        conversion.Streaming = streaming;
        conversion.RemoveTemporaryFiles = true;
        md.OnProgress = [&](TDownloadList* list, int index, qint64 total, qint64 readed) {
            conversion.TransferProgress(list->Items(index), readed);
            if (stopHalfWay && readed >= stopAtBytes && list->Items(index)->DownloadState() == KDownloading)
                list->Items(index)->Abort();
        };
        md.OnStateChanged = [&](TDownloadList* list, int index, EDownloadState state) {
            conversion.TransferStateChanged(list->Items(index), state);
            settled = settled || (stopHalfWay && state == KReady) || state == KFailed;
        };
        TUrlInfo info;
        info.Id = song.Id;
        info.Title = song.Title;
        info.Artist = song.Artist;
        info.Album = song.Album;
        info.Long = lengthSeconds > 0 ? lengthSeconds : DemoSite().MediaDuration(song);
        info.Bitrate = 128;
        info.ConvertType = QStringLiteral(".mp3");
        info.SavePath = Out.filePath(QStringLiteral("%1-%2.mp3").arg(song.Id).arg(streaming));
        FixTaskPaths(info, *md.DownloadList(), Temp.path() + u'/');
        EXPECT_TRUE(AddDownloadTask(md, TestSupport::DemoSiteUrl(QStringLiteral("/watch?v=")), info));
        md.Resume();
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return settled; }, 60000));
        // A stopped conversion is released from the event loop.
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return conversion.ConversionsRunning() == 0; }, 10000));
        return info.SavePath;
    }

    QTemporaryDir Out;
    QTemporaryDir Temp;
    QList<EStep> Steps;
};

// FLV and an MP4 whose index comes first convert while they arrive; the MP3 has the length
// and tags of one converted after the download of the same stream.
TEST_F(StreamingConversion, PacedStreamsConvertWhileTheyArriveToTheSameMp3)
{
    for (const bool mp4 : {false, true}) {
        SCOPED_TRACE(mp4 ? "MP4, index first" : "FLV");
        const TDemoSong& song = DemoSite().Songs().at(mp4 ? 1 : 0);
        const QString after = Get(song, false, mp4);
        EXPECT_EQ(Steps, (QList<EStep>{EStep::Converting, EStep::Written}));
        // 32 KiB/s: a few seconds for the stream.
        DemoSite().SetFault(mp4 ? QStringLiteral("/media/") : QStringLiteral("/get_video"), {EDemoFault::Pace, 32});
        const QString alongside = Get(song, true, mp4);
        DemoSite().ClearFaults();
        EXPECT_EQ(Steps, (QList<EStep>{EStep::Streaming, EStep::Converting, EStep::Written}));
        auto probe = TestSupport::ProbeOf(alongside);
        EXPECT_EQ(probe[QStringLiteral("codec_name")], QStringLiteral("mp3"));
        EXPECT_NEAR(probe[QStringLiteral("duration")].toDouble(),
                    TestSupport::ProbeOf(after)[QStringLiteral("duration")].toDouble(), 0.05);
        EXPECT_EQ(TestSupport::TagsOf(alongside), TestSupport::TagsOf(after));
        EXPECT_EQ(TestSupport::TagsOf(alongside),
                  QStringLiteral("3|%1|%2|%3").arg(song.Title, song.Artist, song.Album));
    }
    EXPECT_TRUE(QDir(Temp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// An MP4 with its index at the end cannot be read before its end: it is converted after
// the transfer, and still becomes the MP3.
TEST_F(StreamingConversion, AnMp4WithItsIndexAtTheEndIsConvertedAfterwards)
{
    DemoSite().SetMp4IndexAtEnd(true);
    const TDemoSong& song = DemoSite().Songs().at(2);
    DemoSite().SetFault(QStringLiteral("/media/"), {EDemoFault::Pace, 64});
    const QString mp3 = Get(song, true, true);
    EXPECT_EQ(Steps, (QList<EStep>{EStep::Converting, EStep::Written}));
    EXPECT_NEAR(TestSupport::ProbeOf(mp3)[QStringLiteral("duration")].toDouble(), DemoSite().MediaDuration(song), 0.2);
}

// A task stopped while its conversion runs alongside leaves no MP3 and nothing beside it,
// also when the conversion has all the audio it keeps and only reads on to the end.
TEST_F(StreamingConversion, AStopLeavesNoMp3AndNoStrayOutput)
{
    const struct
    {
        const char* Name;
        qint64 StopAt;
        int Seconds;
    } rows[] = {
        {"at the first bytes", 0, 0},
        {"after the song's length was converted", 150000, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        DemoSite().SetFault(QStringLiteral("/get_video"), {EDemoFault::Pace, 32});
        const QString mp3 = Get(DemoSite().Songs().at(3), true, false, row.StopAt, row.Seconds);
        EXPECT_EQ(Steps, (QList<EStep>{EStep::Streaming, EStep::StreamingEnded}));
        EXPECT_FALSE(QFileInfo::exists(mp3));
        const QStringList left = QDir(Out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

// A connection cut half-way goes on with a range: the same conversion reads on. When the
// server answers the range with the whole body, the conversion starts again with it. Either
// way the MP3 is whole.
TEST_F(StreamingConversion, ACutTransferResumesIntoTheSameConversionOrStartsItAgain)
{
    const struct
    {
        const char* Name;
        EDemoFault Then; // the fault of the requests after the cut
        QList<EStep> Steps;
    } rows[] = {
        {"range honoured", EDemoFault::None, {EStep::Streaming, EStep::Converting, EStep::Written}},
        {"range ignored",
         EDemoFault::IgnoreRange,
         {EStep::Streaming, EStep::Streaming, EStep::Converting, EStep::Written}},
    };
    const TDemoSong& song = DemoSite().Songs().at(4);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        DemoSite().SetFault(QStringLiteral("/get_video"), {row.Then});
        DemoSite().SetFault(QStringLiteral("/get_video$"), {EDemoFault::ResetAt, 100000, 1});
        const QString mp3 = Get(song, true);
        DemoSite().ClearFaults();
        EXPECT_EQ(Steps, row.Steps);
        EXPECT_NEAR(TestSupport::ProbeOf(mp3)[QStringLiteral("duration")].toDouble(), DemoSite().MediaDuration(song),
                    0.2);
        QFile::remove(mp3);
    }
}
} // namespace

/*
 * Drives YouTube-kind download tasks end to end against the demo site. Each task first fetches the
 * watch page as text, a demo resolver chosen by method number turns that page into a stream
 * address, and the item then streams from that address into its file. The fixture's StateLog,
 * ProgressIndexes and Finished collect state changes, progress indexes and finish reports across
 * the whole test, so loops clear them between rows. Faults set on site paths slow chosen requests
 * so that an abort lands in a known phase.
 */
#include <gtest/gtest.h>

#include "DemoSite.h"
#include "DownloadTestFixture.h"
#include "TestSupport.h"

namespace
{
using TestSupport::ReadFile;
using TestSupport::WaitUntil;

using YouTubeTaskTest = DownloadTest;

// The id is appended as it stands, with no escaping, after the shared demo site's base address.
QString WatchAddress(const QString& id)
{
    return DownloadTest::Site->BaseUrl() + QStringLiteral("/watch?v=") + id;
}

// The whole chain of a task as the application adds it: text fetch of the watch page (no
// progress events), resolution, then the stream into the file with progress events.
TEST_F(YouTubeTaskTest, WatchPageResolutionAndStream)
{
    const struct
    {
        const char* Name;
        int Method;
        const char* Extension; // of the stream the method resolves to
    } rows[] = {
        {"video information", 0, "flv"},
        {"watch page key list", 1, "flv"},
        {"parameter text", 2, "flv"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // The fixture lives for the whole test, so each row empties the list and the recorders
        // first; otherwise item 0 and StatesOf(0) would still describe the previous row's task.
        Md->DownloadList()->ClearAll();
        StateLog.clear();
        ProgressIndexes.clear();
        Finished.clear();
        UseDemoResolver(row.Method);
        // The row's method number also indexes the demo songs, so each row resolves a different
        // video: method 0 uses song 0, method 1 song 1, and so on.
        const TDemoSong& song = Site->Songs()[row.Method];
        const QString watch = WatchAddress(song.Id);
        const QString file = File(QString::fromLatin1(row.Name) + QStringLiteral(".mtd"));
        ASSERT_TRUE(Md->Append(watch, file, true, KYouTube, QString()));

        // Progress events of the first transfer (the watch page) would come before the
        // second KBeforeConnecting.
        int progressBeforeStream = -1;
        // While item 0 has seen fewer than two KBeforeConnecting states it is still in the
        // watch-page fetch, so any progress reported then is caught in progressBeforeStream and
        // fails the check below.
        Md->OnProgress = [&](TDownloadList*, int index, qint64, qint64) {
            ProgressIndexes.append(index);
            if (StatesOf(0).count(KBeforeConnecting) < 2)
                progressBeforeStream = index;
        };
        Md->Resume();
        ASSERT_TRUE(WaitAllSettled());

        TDownloadItem* item = Md->DownloadList()->Items(0);
        ASSERT_EQ(item->DownloadState(), KFinished);
        // Two connect-and-download rounds are expected: the first for the watch page, the second
        // for the resolved stream, with KFinished only after the second.
        EXPECT_EQ(StatesOf(0),
                  (QList<EDownloadState>{KBeforeConnecting, KDownloading, KBeforeConnecting, KDownloading, KFinished}));
        EXPECT_EQ(progressBeforeStream, -1);
        EXPECT_FALSE(ProgressIndexes.isEmpty());
        ASSERT_EQ(Finished.size(), 1);
        EXPECT_EQ(Finished[0].FileName, file);
        // The site's own media file for this song and extension is the reference; the empty check
        // keeps an empty-against-empty match from passing.
        const QByteArray media = ReadFile(Site->MediaFile(song.Id, QString::fromLatin1(row.Extension)));
        ASSERT_FALSE(media.isEmpty());
        EXPECT_EQ(ReadFile(file), media);
        EXPECT_EQ(Finished[0].Size, media.size());

        // The item now fetches the stream address; the list still knows the watch address.
        EXPECT_NE(item->URL, watch);
        // A lookup by URL now misses the watch address, while the lookup by original URL and the
        // entry text still show it.
        EXPECT_EQ(Md->DownloadList()->GetIndexByURL(watch, true), -1);
        EXPECT_EQ(Md->DownloadList()->GetIndexByORGURL(watch, true), 0);
        EXPECT_EQ(Md->DownloadList()->EntryText(0), watch);
    }
}

// Without an end-of-resolution report such a task stayed "downloading" for ever.
TEST_F(YouTubeTaskTest, UnresolvableTaskFails)
{
    const struct
    {
        const char* Name;
        int Method;
        const char* Switches;
        const char* Id;
    } rows[] = {
        {"parameter text without maps", 2, "map=none", nullptr},
        {"unknown video, video information", 0, nullptr, "NoSuchVideo"},
        {"unknown video, watch page", 1, nullptr, "NoSuchVideo"},
    };
    // The counter gives each row its own file name: u0.mtd, u1.mtd, u2.mtd.
    int i = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Md->DownloadList()->ClearAll();
        UseDemoResolver(row.Method, row.Switches ? QString::fromLatin1(row.Switches) : QString());
        // Rows without an id use the first demo song, so their failure comes from the resolver
        // switches rather than from an unknown video.
        const QString id = row.Id ? QString::fromLatin1(row.Id) : Site->Songs()[0].Id;
        ASSERT_TRUE(Md->Append(WatchAddress(id), File(QStringLiteral("u%1.mtd").arg(i++)), true, KYouTube, QString()));
        Md->Resume();
        TDownloadItem* item = Md->DownloadList()->Items(0);
        // The test fails here if the item never reaches KFailed within WaitUntil's wait.
        ASSERT_TRUE(WaitUntil([&] { return item->DownloadState() == KFailed; }));
        EXPECT_TRUE(Finished.isEmpty());
        EXPECT_FALSE(Md->IsDownloading());
    }
}

// An abort once the stream has started puts the item back to KReady with its watch address and the
// redirect flag set, so the next resume resolves again from the start.
TEST_F(YouTubeTaskTest, AbortDuringTheStreamRestoresTheWatchAddress)
{
    UseDemoResolver(1);
    const QString watch = WatchAddress(Site->Songs()[1].Id);
    // Slows the stream request so that the item is still downloading when the abort comes.
    Site->SetFault(QStringLiteral("/get_video"), {EDemoFault::Drip, 10});
    ASSERT_TRUE(Md->Append(watch, File(QStringLiteral("a.mtd")), true, KYouTube, QString()));
    Md->Resume();
    TDownloadItem* item = Md->DownloadList()->Items(0);
    // A second KBeforeConnecting followed by KDownloading means the stream round, not the
    // watch-page fetch, is running.
    ASSERT_TRUE(
        WaitUntil([&] { return StatesOf(0).count(KBeforeConnecting) == 2 && item->DownloadState() == KDownloading; }));
    ASSERT_NE(item->URL, watch);
    item->Abort();
    EXPECT_EQ(item->DownloadState(), KReady);
    EXPECT_EQ(item->URL, watch);
    EXPECT_TRUE(item->RedirectOptions.YesINeedRedirect);

    // Started again, it goes through the whole chain once more.
    Site->ClearFaults();
    StateLog.clear();
    Md->Resume();
    ASSERT_TRUE(WaitAllSettled());
    EXPECT_EQ(item->DownloadState(), KFinished);
    EXPECT_EQ(ReadFile(item->FileName), ReadFile(Site->MediaFile(Site->Songs()[1].Id, QStringLiteral("flv"))));
}

TEST_F(YouTubeTaskTest, AbortWhileResolvingDropsTheAnswer)
{
    UseDemoResolver(0);
    // The video information answer drips, so the resolution is still running at the abort.
    Site->SetFault(QStringLiteral("/get_video_info"), {EDemoFault::Drip, 200});
    ASSERT_TRUE(
        Md->Append(WatchAddress(Site->Songs()[2].Id), File(QStringLiteral("r.mtd")), true, KYouTube, QString()));
    Md->Resume();
    TDownloadItem* item = Md->DownloadList()->Items(0);
    // Waits until the video-information request has reached the site, so the resolution is in
    // flight when the abort comes.
    ASSERT_TRUE(WaitUntil([&] { return Site->RequestCount(QStringLiteral("/get_video_info")) == 1; }));
    EXPECT_TRUE(Md->IsDownloading()) << "a resolving task is at work";
    item->Abort();
    StateLog.clear();
    Site->ClearFaults();
    // Pumping events long enough for the held-back answer to arrive: no state change and no stream
    // request afterwards show that the answer was dropped.
    TestSupport::ProcessEventsFor(500);
    EXPECT_TRUE(StateLog.isEmpty());
    EXPECT_EQ(item->DownloadState(), KReady);
    EXPECT_EQ(Site->RequestCount(QStringLiteral("/get_video")), 0);
}
} // namespace

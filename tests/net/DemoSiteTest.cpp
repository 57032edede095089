// The demo site itself: its media are what they claim to be, and its counters see
// concurrent transfers (other subsystems' tests rely on both).
#include "DemoSite.h"

#include <memory>
#include <vector>

#include "ProgramRun.h"
#include "TestSupport.h"
#include "net/SingleDownloader.h"

namespace
{
// Prints only the requested entries as bare CSV values, one per line. A failed run returns a
// marker text that matches no expected value, so the test fails with the marker visible.
QString Probe(const QString& file, const QString& entries)
{
    const TestSupport::TProgramRun ffprobe = TestSupport::RunProcess(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                    entries, QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    if (ffprobe.ExitCode != 0)
        return QStringLiteral("<ffprobe failed>");
    return QString::fromUtf8(ffprobe.Out).trimmed();
}

TEST(DemoSite, MediaAreRealFlvAndMp4)
{
    TDemoSite site;
    struct TRow
    {
        const char* Extension;
        QStringList Codecs;
    };
    const TRow rows[] = {
        {"flv", {QStringLiteral("flv1"), QStringLiteral("mp3")}},
        {"mp4", {QStringLiteral("h264"), QStringLiteral("aac")}},
    };
    const TDemoSong& song = site.Songs().back();
    for (const TRow& row : rows) {
        const QString file = site.MediaFile(song.Id, QString::fromLatin1(row.Extension));
        ASSERT_FALSE(file.isEmpty()) << row.Extension;
        // Both lists are sorted so that ffprobe's stream order does not matter. The duration must
        // come within 0.5 s of MediaDuration for the same song.
        QStringList codecs = Probe(file, QStringLiteral("stream=codec_name")).split(u'\n');
        codecs.sort();
        QStringList expected = row.Codecs;
        expected.sort();
        EXPECT_EQ(codecs, expected) << row.Extension;
        const double duration = Probe(file, QStringLiteral("format=duration")).toDouble();
        EXPECT_NEAR(duration, site.MediaDuration(song), 0.5) << row.Extension;
    }
    // An id the site does not know gives an empty path rather than a file.
    EXPECT_TRUE(site.MediaFile(QStringLiteral("unknown-id"), QStringLiteral("flv")).isEmpty());
}

TEST(DemoSite, CountsRequestsAndConcurrentTransfers)
{
    TDemoSite site;
    ASSERT_TRUE(site.Start(0));
    std::vector<std::unique_ptr<TSingleDownloader>> downloads;
    int done = 0;
    for (int i = 0; i < 3; ++i) {
        auto sd = std::make_unique<TSingleDownloader>();
        // All three requests use the drip fault. The test expects them to overlap, so MaxInFlight
        // must reach 3.
        sd->URL = site.BaseUrl() + QStringLiteral("/bytes/40000?fault=drip:10");
        sd->OnDoneString = [&](TSingleDownloader*, const QString&) { ++done; };
        sd->GetString();
        downloads.push_back(std::move(sd));
    }
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return site.InFlight() == 3; }));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return done == 3; }));
    EXPECT_EQ(site.MaxInFlight(), 3);
    // RequestCount is keyed by the path without its query, so all three requests count under
    // "/bytes/40000".
    EXPECT_EQ(site.RequestCount(QStringLiteral("/bytes/40000")), 3);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return site.InFlight() == 0; }));
    // Waiting for InFlight to reach 0 first means no transfer is still open when the counters are
    // cleared.
    site.ResetCounters();
    EXPECT_EQ(site.MaxInFlight(), 0);
    EXPECT_EQ(site.TotalRequests(), 0);
}

TEST(DemoSite, PathFaultsApplyUntilCleared)
{
    TDemoSite site;
    ASSERT_TRUE(site.Start(0));
    site.SetFault(QStringLiteral("/bytes/"), ParseDemoFault(QStringLiteral("404")));
    int errors = 0;
    int done = 0;
    TSingleDownloader sd;
    // The counts are checked right after each GetString, so with WaitThread set the call must
    // finish the transfer before it returns.
    sd.WaitThread = true;
    sd.URL = site.BaseUrl() + QStringLiteral("/bytes/10");
    sd.OnError = [&](TSingleDownloader*) { ++errors; };
    sd.OnDoneString = [&](TSingleDownloader*, const QString&) { ++done; };
    sd.GetString();
    // The path fault "404" on "/bytes/" reaches OnError and not OnDoneString.
    EXPECT_EQ(errors, 1);
    // The query's fault wins over the path's.
    sd.URL = site.BaseUrl() + QStringLiteral("/bytes/10?fault=redirect:2");
    sd.GetString();
    EXPECT_EQ(done, 1);
    // Once the faults are cleared, the same plain path that failed before succeeds.
    site.ClearFaults();
    sd.URL = site.BaseUrl() + QStringLiteral("/bytes/10");
    sd.GetString();
    EXPECT_EQ(done, 2);
}
} // namespace

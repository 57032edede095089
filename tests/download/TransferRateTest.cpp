#include "download/TransferRate.h"

#include <limits>

#include <gtest/gtest.h>

#include <QFile>

#include "DemoSite.h"
#include "DownloadTestFixture.h"
#include "TestSupport.h"
#include "download/TaskStatusText.h"

namespace
{
constexpr qint64 KMiB = 1024 * 1024;

// A transfer of one MiB per second in 128 KiB chunks, from startMs for durationMs.
void FeedSteady(TTransferRate& rate, qint64 offset, qint64 startMs, qint64 durationMs)
{
    for (qint64 ms = 0; ms <= durationMs; ms += 125)
        rate.Add(offset + ms * KMiB / 1000, startMs + ms);
}

TEST(TransferRateTest, AveragesOverTheLastSecondsAndFallsInAStall)
{
    TTransferRate rate;
    EXPECT_EQ(rate.BytesPerSecond(0), 0);
    // A resumed transfer: the bytes it started with are not speed.
    FeedSteady(rate, 200 * KMiB, 1000, 400);
    EXPECT_EQ(rate.BytesPerSecond(1400), 0) << "no figure from the first chunks";
    FeedSteady(rate, 200 * KMiB + 400 * KMiB / 1000, 1400, 5000);
    EXPECT_NEAR(rate.BytesPerSecond(6400), KMiB, KMiB / 50);

    // Nothing more arrives: the figure falls at once, and goes on falling.
    EXPECT_NEAR(rate.BytesPerSecond(7900), KMiB / 2, KMiB / 50);
    EXPECT_LT(rate.BytesPerSecond(6400 + TTransferRate::KWindowMs + 100), KMiB / 20);

    rate.Restart();
    EXPECT_EQ(rate.BytesPerSecond(7000), 0);
}

TEST(TransferRateTest, SlowTransfersAverageAcrossSparseChunks)
{
    // 2 KiB/s: a 16 KiB chunk every 8 s, more than the window apart.
    TTransferRate rate;
    for (int i = 0; i < 4; ++i)
        rate.Add(i * 16384, i * 8000);
    EXPECT_NEAR(rate.BytesPerSecond(24000), 2048, 1);
    EXPECT_NEAR(rate.BytesPerSecond(28000), 16384 / 12.0, 1) << "falls while the next chunk is late";
    EXPECT_GT(rate.BytesPerSecond(28000), 0) << "but does not drop to nothing between two chunks";
}

TEST(TransferRateTest, SecondsLeftAtTheCurrentSpeed)
{
    TTransferRate rate;
    FeedSteady(rate, 0, 0, 4000);
    const qint64 now = 4000;
    const qint64 at = 4 * KMiB; // the bytes so far
    EXPECT_EQ(rate.SecondsLeft(at + 10 * KMiB, now), 10);
    EXPECT_EQ(rate.SecondsLeft(at + 10 * KMiB + 1, now), 11) << "rounded up";
    EXPECT_EQ(rate.SecondsLeft(at, now), 0);
    EXPECT_EQ(rate.SecondsLeft(0, now), -1) << "length not known";
    EXPECT_EQ(rate.SecondsLeft(std::numeric_limits<qint64>::max(), now), -1) << "a length beyond any wait";
    EXPECT_EQ(TTransferRate().SecondsLeft(KMiB, now), -1) << "speed not known";
}

TEST(TaskStatusTextTest, SizesDurationsAndProgressLines)
{
    TProgressWords french;
    french.SizeOf = QStringLiteral("%1 sur %2");
    french.TimeLeft = QStringLiteral("reste %1");
    french.Units = QStringLiteral("o Kio Mio Gio Tio");
    french.DecimalPoint = QStringLiteral(",");
    const struct
    {
        qint64 Bytes;
        const char* English;
        const char* French;
    } sizes[] = {
        {0, "0 B", "0 o"},
        {1023, "1023 B", "1023 o"},
        {1024, "1.0 KiB", "1,0 Kio"},
        {13002342, "12.4 MiB", "12,4 Mio"},
        {KMiB - 1, "1.0 MiB", "1,0 Mio"}, // never "1024.0 KiB"
        {5LL << 40, "5.0 TiB", "5,0 Tio"},
        {5LL << 50, "5120.0 TiB", "5120,0 Tio"}, // the last unit goes on
    };
    for (const auto& row : sizes) {
        EXPECT_EQ(SizeText(row.Bytes), QLatin1String(row.English));
        EXPECT_EQ(SizeText(row.Bytes, french), QLatin1String(row.French));
    }

    const struct
    {
        qint64 Seconds;
        const char* Text;
    } durations[] = {{0, "0:00"}, {12, "0:12"}, {725, "12:05"}, {3723, "1:02:03"}, {-5, "0:00"}};
    for (const auto& row : durations)
        EXPECT_EQ(DurationText(row.Seconds), QLatin1String(row.Text));

    const qint64 got = 13002342;
    const qint64 total = 38 * KMiB;
    const double speed = 2.1 * KMiB;
    EXPECT_EQ(TransferProgressText(got, total, speed, 12),
              QStringLiteral("12.4 MiB of 38.0 MiB, 2.1 MiB/s, 0:12 left"));
    EXPECT_EQ(TransferProgressText(got, total, speed, 12, french),
              QStringLiteral("12,4 Mio sur 38,0 Mio, 2,1 Mio/s, reste 0:12"));
    EXPECT_EQ(TransferProgressText(got, 0, speed, -1), QStringLiteral("12.4 MiB, 2.1 MiB/s"));
    EXPECT_EQ(TransferProgressText(got, total, 0, -1), QStringLiteral("12.4 MiB of 38.0 MiB"));

    // A language that lacks the words keeps the English ones.
    const TProgressWords none = TProgressWords::FromLanguage([](const QString&) { return QString(); });
    EXPECT_EQ(TransferProgressText(got, total, speed, 12, none), TransferProgressText(got, total, speed, 12));
}

using TaskSpeedTest = DownloadTest;

// A task that transfers at a measured pace shows that pace and the time left, and neither
// once it has ended.
TEST_F(TaskSpeedTest, ARunningTaskKnowsItsSpeedAndTimeLeft)
{
    // 1 KiB every 10 ms: about 100 KiB/s for about 3 s.
    const int size = 300 * 1024;
    ASSERT_TRUE(
        AppendDirect(Base() + QStringLiteral("/bytes/%1?fault=drip:10").arg(size), File(QStringLiteral("slow.bin"))));
    TDownloadItem* item = Md->DownloadList()->Items(0);
    Md->Resume();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return item->BytesReaded() >= size / 2; }, 20000));
    EXPECT_EQ(item->TotalSize(), size);
    EXPECT_GT(item->Speed(), 20 * 1024.0);
    EXPECT_LT(item->Speed(), 200 * 1024.0) << "an average, not the figure of one chunk";
    EXPECT_GE(item->SecondsLeft(), 0);
    EXPECT_LE(item->SecondsLeft(), 8);
    ASSERT_TRUE(WaitAllSettled());
    EXPECT_EQ(item->Speed(), 0);
    EXPECT_EQ(item->SecondsLeft(), -1);
}
} // namespace

// The task chain over many songs keeps its memory flat: a run of many short songs from the
// demo site in this process, five downloads at once, holds no more at its peak and after its
// last song than a run of a few, beyond a small margin per song for the list's records.
#include <algorithm>
#include <cstddef>

#include <gtest/gtest.h>
#include <malloc.h>

#include <QTemporaryDir>
#include <QTimer>

#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "convert/ConversionQueue.h"
#include "framework/KvSettings.h"
#include "video/YoutubeFLVGet.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{
using TestSupport::DemoSite;

// Bytes the program has allocated and not freed. The sanitizer's allocator keeps its own
// count, which the C library's statistics do not see.
size_t AllocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

struct TChainRun
{
    int Written = 0;
    size_t Peak = 0; // the most allocated while the songs went through the chain
    size_t Held = 0; // allocated once every song had its MP3, the tasks still in the list
};

class TaskChainMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        TestSupport::StoreDemoServiceInfo();
        DemoSite().ClearFaults();
    }

    void TearDown() override { ReleaseSettingsStore(); }

    // songs short songs of the site (repeated under a second address) through the scheduler
    // and the task conversion with covers, five at a time, as varnelo-cli get runs them.
    TChainRun Run(int songs)
    {
        TChainRun run;
        const QTemporaryDir out;
        const QTemporaryDir temp;
        TTaskSession session;
        session.SetMaxTasks(5);
        session.SetResolverSetup([](TYoutubeFLVGet* resolver) {
            resolver->ApplyServiceInfo([](const QString& name) { return SettingsStore().GetSettingString(name); });
        });
        int settled = 0;
        session.Conversion().RemoveTemporaryFiles = true;
        QObject::connect(&session, &TTaskSession::taskFinished, [&] {
            ++run.Written;
            ++settled;
        });
        QObject::connect(&session, &TTaskSession::taskFailed, [&] { ++settled; });
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { run.Peak = std::max(run.Peak, AllocatedBytes()); });
        sampler.start(5);
        const std::vector<TDemoSong>& catalogue = DemoSite().Songs();
        for (int i = 0; i < songs; ++i) {
            const TDemoSong& song = catalogue[static_cast<size_t>(i) % catalogue.size()];
            TUrlInfo info;
            info.Id = song.Id + QStringLiteral("&song%1").arg(i); // the site ignores the addition
            info.Title = song.Title;
            info.Artist = song.Artist;
            info.Long = DemoSite().MediaDuration(song);
            info.Bitrate = 128;
            info.ConvertType = QStringLiteral(".mp3");
            info.SavePath = out.filePath(QStringLiteral("%1.mp3").arg(i));
            FixTaskPaths(info, session.List(), temp.path() + u'/');
            EXPECT_TRUE(session.AddSong(TestSupport::DemoSiteUrl(QStringLiteral("/watch?v=")), info));
        }
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return settled == songs; }, 300000));
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return session.ConversionsRunning() == 0; }, 10000));
        sampler.stop();
        // What the event loop still frees (retired resolvers, finished workers) goes first.
        TestSupport::ProcessEventsFor(200);
        run.Held = AllocatedBytes();
        return run;
    }
};

// The songs come faster than they convert. A conversion's decoder, encoder and buffers take
// megabytes; what a finished task keeps in the list must be far less.
TEST_F(TaskChainMemory, HeldMemoryDoesNotGrowWithTheNumberOfSongs)
{
    // Enough songs for the few to reach what a long run holds all the time: five transfers
    // (a megabyte of read buffer each) beside as many conversions as may run. With fewer, the
    // transfers are mostly over before the conversions start, and the peak of the few misses
    // that overlap however flat the memory is.
    const int few = std::max(16, 4 * TConversionQueue::MaxRunning());
    const int many = few + 32;
    constexpr size_t KMarginPerSong = 128 * 1024;
    // The first run also takes the libraries' one-time state and the threads' caches; both
    // runs of the few measure where the peak of that overlap lies.
    const TChainRun firstRun = Run(few);
    const TChainRun fewRun = Run(few);
    const TChainRun manyRun = Run(many);
    ASSERT_EQ(fewRun.Written, few);
    ASSERT_EQ(manyRun.Written, many);
    const size_t fewPeak = std::max(firstRun.Peak, fewRun.Peak);
    const size_t margin = static_cast<size_t>(many - few) * KMarginPerSong;
    EXPECT_LT(manyRun.Peak, fewPeak + margin)
        << "peak of " << few << " songs " << fewPeak << " B, of " << many << " songs " << manyRun.Peak << " B";
    EXPECT_LT(manyRun.Held, fewRun.Held + margin) << "held after " << few << " songs " << fewRun.Held << " B, after "
                                                  << many << " songs " << manyRun.Held << " B";
}
} // namespace

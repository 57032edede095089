// The task session keeps its places busy by itself: whatever frees a place (a failure, a
// removal, a raised limit) starts the next waiting task, with no call from outside.
#include "app/TaskSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "app/uCommonFunc.h"
#include "download/DownloadList.h"
#include "download/LibraryHistory.h"
#include "framework/KvSettings.h"
#include "net/RetryPolicy.h"
#include "video/YoutubeFLVGet.h"

namespace
{
using TestSupport::DemoSite;

class TaskSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        DemoSite().ClearFaults();
        SetRetryWaitHook([](qint64) { return 0; });
    }

    void TearDown() override
    {
        SetRetryWaitHook(nullptr);
        DemoSite().ClearFaults();
        ReleaseSettingsStore();
    }

    bool Add(const QString& path, const QString& name)
    {
        return FSession.AddFile(TestSupport::DemoSiteUrl(path), FOut.filePath(name), false);
    }

    EDownloadState StateOf(int row) const { return FSession.Task(row)->DownloadState(); }

    QTemporaryDir FOut;
    TTaskSession FSession;
};

TEST_F(TaskSession, TheNextTaskStartsWhenAPlaceIsFreed)
{
    const struct
    {
        const char* Name;
        const char* First; // the path of the task that holds the one place
        // Frees the place (nothing for a task that frees it by failing).
        void (*Free)(TTaskSession& session);
    } rows[] = {
        {"the first fails", "/bytes/1000?fault=404", nullptr},
        {"the first is removed while it runs", "/bytes/400000?fault=trickle:200",
         [](TTaskSession& session) { session.Remove(0); }},
        {"the limit is raised", "/bytes/400000?fault=trickle:200",
         [](TTaskSession& session) { session.SetMaxTasks(2); }},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        while (FSession.Count() > 0)
            FSession.Remove(0);
        FSession.SetMaxTasks(1);
        const QString next = QStringLiteral("next%1.bin").arg(++n);
        ASSERT_TRUE(Add(QString::fromLatin1(row.First), QStringLiteral("first%1.bin").arg(n)));
        ASSERT_TRUE(Add(QStringLiteral("/bytes/3000"), next));
        const TDownloadItem* waiting = FSession.Task(1);
        EXPECT_EQ(waiting->DownloadState(), KReady);
        if (row.Free) {
            ASSERT_TRUE(TestSupport::WaitUntil([&] { return StateOf(0) == KDownloading; }, 10000));
            EXPECT_EQ(waiting->DownloadState(), KReady) << "one place only";
            row.Free(FSession);
        }
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return waiting->DownloadState() == KFinished; }, 20000))
            << "next: " << waiting->DownloadState();
        EXPECT_EQ(QFileInfo(FOut.filePath(next)).size(), 3000);
    }
}

// A failed task the user restarts goes back to waiting and starts by itself once there is room.
TEST_F(TaskSession, ARestartedTaskStartsWhenThereIsRoom)
{
    FSession.SetMaxTasks(1);
    DemoSite().SetFault(QStringLiteral("/bytes/2000"), {EDemoFault::NotFound, 0});
    ASSERT_TRUE(Add(QStringLiteral("/bytes/2000"), QStringLiteral("again.bin")));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return StateOf(0) == KFailed; }, 10000));
    DemoSite().ClearFaults();
    ASSERT_TRUE(FSession.Restart(0));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return StateOf(0) == KFinished; }, 10000)) << StateOf(0);
    EXPECT_EQ(QFileInfo(FOut.filePath(QStringLiteral("again.bin"))).size(), 2000);
}

// At the end of a run every transfer stops and nothing starts in its place; the tasks stay,
// waiting, for the list to keep.
TEST_F(TaskSession, AShutdownStopsEveryTaskAndStartsNoOther)
{
    FSession.SetMaxTasks(1);
    ASSERT_TRUE(Add(QStringLiteral("/bytes/400000?fault=trickle:200"), QStringLiteral("slow.bin")));
    ASSERT_TRUE(Add(QStringLiteral("/bytes/3000"), QStringLiteral("next.bin")));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return StateOf(0) == KDownloading; }, 10000));
    FSession.Shutdown();
    TestSupport::ProcessEventsFor(300);
    EXPECT_EQ(StateOf(0), KReady);
    EXPECT_EQ(StateOf(1), KReady);
    EXPECT_FALSE(FSession.IsBusy());
}

// A written song is in the library history by the time anyone hears of it, and clearing the
// list leaves it there; a plain file download is no song of the library.
TEST_F(TaskSession, AWrittenSongIsRecordedBeforeItIsToldAndOutlivesAClear)
{
    TestSupport::StoreDemoServiceInfo();
    SettingsStore().SetSettingstring(QStringLiteral("ThumbnailURL"), QString());
    const QString historyFile = FOut.filePath(QStringLiteral("data/libraryhistory.jsonl"));
    FSession.KeepHistoryIn(historyFile);
    FSession.SetResolverSetup([](TYoutubeFLVGet* resolver) {
        resolver->ApplyServiceInfo([](const QString& name) { return SettingsStore().GetSettingString(name); });
    });
    const TDemoSong& song = DemoSite().Songs().at(0);
    TUrlInfo info;
    info.Id = song.Id;
    info.Title = song.Title;
    info.Artist = song.Artist;
    info.Long = DemoSite().MediaDuration(song);
    info.Bitrate = 128;
    info.ConvertType = QStringLiteral(".mp3");
    info.SavePath = FOut.filePath(QStringLiteral("song.mp3"));
    QTemporaryDir temp;
    FixTaskPaths(info, FSession.List(), temp.path() + u'/');
    int finished = 0;
    std::optional<TLibraryEntry> whenTold;
    QObject::connect(&FSession, &TTaskSession::taskFinished, [&](int row) {
        if (FSession.Task(row)->Record.Id == song.Id)
            whenTold = FindInLibrary(TLibraryHistory(historyFile).Load().Records, song.Id);
        ++finished;
    });
    ASSERT_TRUE(FSession.AddSong(TestSupport::DemoSiteUrl(QStringLiteral("/watch?v=")), info));
    ASSERT_TRUE(Add(QStringLiteral("/bytes/3000"), QStringLiteral("plain.bin")));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return finished == 2; }, 60000));
    ASSERT_TRUE(whenTold.has_value());
    EXPECT_TRUE(whenTold->FileExists);
    EXPECT_EQ(whenTold->Record.Path, info.SavePath);
    EXPECT_EQ(whenTold->Record.Bitrate, 128);

    FSession.ClearCompleted();
    FSession.ClearAll();
    const QList<TLibraryRecord> records = TLibraryHistory(historyFile).Load().Records;
    ASSERT_EQ(records.size(), 1) << "the plain file is no song";
    EXPECT_EQ(records.first().Id, song.Id);
    EXPECT_TRUE(QFileInfo::exists(info.SavePath));
}
} // namespace

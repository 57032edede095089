/*
 * These tests check three things. Work handed from a worker thread through a shared TWorkerLink
 * runs on the main thread while the worker waits for it. Once the link is detached, neither a
 * queued nor a blocking hand-over runs. The DebugLog channel drops lines while inactive and counts
 * every line sent from several threads at once.
 */
#include "common/MainThread.h"

#include <atomic>
#include <thread>
#include <vector>

#include <QThread>

#include "TestSupport.h"
#include "common/DebugLog.h"

TEST(MainThread, BlockingHandOverRunsOnTheMainThreadAndWaits)
{
    auto link = std::make_shared<TWorkerLink>();
    QThread* mainThread = QThread::currentThread();
    std::atomic<bool> done{false};
    bool ranOnMain = false;
    bool handedOver = false;
    std::thread worker([&] {
        handedOver = RunInMainThread(link, [&] { ranOnMain = QThread::currentThread() == mainThread; });
        done = true;
    });
    // The worker waits until the main thread has run the call, so this thread polls with WaitUntil
    // before joining rather than blocking in join first.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(handedOver);
    EXPECT_TRUE(ranOnMain);
}

TEST(MainThread, NothingRunsAfterDetach)
{
    auto link = std::make_shared<TWorkerLink>();
    int calls = 0;
    PostToMainThread(link, [&] { ++calls; });
    // Detaching between PostToMainThread and event processing must cancel the queued call and also
    // refuse every later hand-over on the same link.
    link->Detach(); // before the queued call is delivered
    std::atomic<bool> done{false};
    bool handedOver = true;
    std::thread worker([&] {
        handedOver = RunInMainThread(link, [&] { ++calls; });
        done = true;
    });
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return done.load(); }));
    worker.join();
    // Gives a queued call 20 ms to be delivered, so a count of 0 afterwards shows the call was
    // dropped, not merely late.
    TestSupport::ProcessEventsFor(20);
    EXPECT_FALSE(handedOver);
    EXPECT_EQ(calls, 0);
}

TEST(DebugLog, ChannelIsSwitchableAndThreadSafe)
{
    struct TSeen
    {
        std::atomic<int> Lines{0};
    } seen;
    const int id =
        DebugLog::AddObserver([](void* c, const QString&, const QString&) { ++static_cast<TSeen*>(c)->Lines; }, &seen);
    DebugLog::SetActive(false);
    DebugLog::Log(QStringLiteral("dropped"));
    EXPECT_EQ(seen.Lines.load(), 0);

    DebugLog::SetActive(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 5; ++i)
                DebugLog::LogTag(QStringLiteral("Test"), QStringLiteral("line"));
        });
    for (auto& t : threads)
        t.join();
    DebugLog::SetActive(false);
    DebugLog::RemoveObserver(id);
    // Four threads with five lines each give 20; the observer is removed before the check so later
    // tests do not reach this stack object.
    EXPECT_EQ(seen.Lines.load(), 20);
}

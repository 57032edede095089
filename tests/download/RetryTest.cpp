/*
 * Exercises the scheduler's retries of direct transfers and resolved stream addresses against the
 * shared demo site. Each test sets faults on demo paths, appends tasks, runs them with Resume and
 * checks final states, per-path request counts and the waits reported through OnRetryEvent. Paths
 * differ by size, so faults and counters stay apart among tasks of one run. SetRetryWaitHook
 * records the asked delay and returns 0, so no test sleeps; where a task must stay waiting, the
 * default policy gets a one-hour wait instead.
 */
#include <gtest/gtest.h>

#include <QMap>

#include "DemoSite.h"
#include "DownloadTestFixture.h"
#include "TestSupport.h"
#include "download/TaskStatusText.h"
#include "net/RetryPolicy.h"

namespace
{
using TestSupport::ReadFile;

using RetryTest = DownloadTest;

// Failures that may pass are tried again, up to three tries per start; the others fail at
// once. Each try is one request, and a retried body goes on from what it had.
TEST_F(RetryTest, OnlyPassingFailuresAreTriedAgain)
{
    // Requests counts every request to the row's path in one start; the third fault field is how
    // many answers carry the fault, 0 meaning every one, as the row names show.
    const struct
    {
        const char* Name;
        TDemoFault Fault;
        EDownloadState Expected;
        int Requests;
    } rows[] = {
        {"503 twice, then the body", {EDemoFault::Unavailable, 0, 2}, KFinished, 3},
        {"reset at 60 per cent", {EDemoFault::ResetAt, 60000, 1}, KFinished, 2},
        {"429 once", {EDemoFault::TooMany, 0, 1}, KFinished, 2},
        {"500 every time", {EDemoFault::ServerError, 0, 0}, KFailed, 3},
        {"404", {EDemoFault::NotFound, 0, 0}, KFailed, 1},
        {"403 without a resolver to ask again", {EDemoFault::Forbidden, 0, 0}, KFailed, 1},
        {"410 without a resolver to ask again", {EDemoFault::Gone, 0, 0}, KFailed, 1},
        {"206 to a request without a range", {EDemoFault::Partial, 0, 0}, KFailed, 1},
    };
    // Sizes 100000 plus the row index keep each row's path, file and counter apart.
    const auto sizeOf = [](int i) { return 100000 + i; };
    // Ten at once lets all eight rows run side by side.
    Md->SetMaxTasks(10);
    int i = 0;
    for (const auto& row : rows) {
        const QString path = QStringLiteral("/bytes/%1").arg(sizeOf(i));
        Site->SetFault(path, row.Fault);
        ASSERT_TRUE(AppendDirect(Base() + path, File(QStringLiteral("t%1.bin").arg(i++)))) << row.Name;
    }
    QMap<int, QList<int>> tries;
    Md->OnRetryEvent = [&](TDownloadList* list, int index) {
        const TRetryWait& wait = list->Items(index)->RetryWait();
        // Three tries per start, as the policy in force here sets it.
        EXPECT_EQ(wait.Tries, 3);
        // Try is the number of the coming try, so a task that needed n requests records 2 up to n.
        tries[index].append(wait.Try);
        // One request at a time: none runs while the task waits.
        EXPECT_FALSE(list->Items(index)->IsTransferring());
    };
    Md->Resume();
    ASSERT_TRUE(WaitAllSettled());

    i = 0;
    for (const auto& row : rows) {
        const TDownloadItem* item = Md->DownloadList()->Items(i);
        EXPECT_EQ(item->DownloadState(), row.Expected) << row.Name << ": " << item->LastError().Text.toStdString();
        EXPECT_EQ(Site->RequestCount(QStringLiteral("/bytes/%1").arg(sizeOf(i))), row.Requests) << row.Name;
        QList<int> expectedTries;
        // A row of one request gets an empty list; "503 twice" with 3 requests expects tries 2 and
        // 3.
        for (int t = 2; t <= row.Requests; ++t)
            expectedTries.append(t);
        EXPECT_EQ(tries.value(i), expectedTries) << row.Name;
        if (row.Expected == KFinished) {
            // For the reset row the body goes on from what it had, yet the file must still equal
            // the whole body.
            EXPECT_TRUE(ReadFile(item->FileName) == DemoBytes(0, sizeOf(i))) << row.Name;
        }
        ++i;
    }
}

// The server's Retry-After is waited for at least; the wait and its reason are shown.
TEST_F(RetryTest, RetryAfterIsHonoured)
{
    const struct
    {
        const char* Name;
        TDemoFault Fault;
        qint64 WantedMs;
        const char* Text;
    } rows[] = {
        {"429", {EDemoFault::TooMany, 7, 1}, 7000, "retrying in 0 s (try 2 of 3): HTTP status 429"},
        {"503", {EDemoFault::Unavailable, 5, 1}, 5000, "retrying in 0 s (try 2 of 3): HTTP status 503"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Md->DownloadList()->ClearAll();
        // Param goes into the size, so the two rows use different paths, 20007 and 20005.
        const QString path = QStringLiteral("/bytes/%1").arg(20000 + row.Fault.Param);
        Site->SetFault(path, row.Fault);
        QList<qint64> wanted;
        // The asked wait is recorded and 0 returned, so the test never sleeps and the shown text
        // says 0 s.
        SetRetryWaitHook([&](qint64 ms) {
            wanted.append(ms);
            return 0;
        });
        QString text;
        Md->OnRetryEvent = [&](TDownloadList* list, int index) {
            text = RetryWaitText(list->Items(index)->RetryWait());
        };
        ASSERT_TRUE(AppendDirect(Base() + path, File(QString::fromLatin1(row.Name))));
        Md->Resume();
        ASSERT_TRUE(WaitAllSettled());
        EXPECT_EQ(Md->DownloadList()->Items(0)->DownloadState(), KFinished);
        // Exactly one wait, Retry-After in milliseconds: 7 s gives 7000.
        EXPECT_EQ(wanted, QList<qint64>{row.WantedMs});
        EXPECT_EQ(text, QString::fromLatin1(row.Text));
    }
}

// Stopping a task that waits to try again ends the wait: nothing starts by itself, and
// the next start begins with a full set of tries.
TEST_F(RetryTest, StopCancelsTheWait)
{
    // A one-hour wait ensures the task is still waiting when Abort runs.
    SetDefaultRetryPolicy({3, 3600 * 1000});
    const QString path = QStringLiteral("/bytes/30000");
    Site->SetFault(path, {EDemoFault::Unavailable, 0, 1});
    ASSERT_TRUE(AppendDirect(Base() + path, File(QStringLiteral("stop.bin"))));
    TDownloadItem* item = Md->DownloadList()->Items(0);
    // Stops the task from inside its first retry event, right after the 503.
    Md->OnRetryEvent = [&](TDownloadList*, int) { item->Abort(); };
    Md->Resume();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return item->DownloadState() == KReady; }));
    EXPECT_FALSE(item->RetryWait().IsWaiting());
    EXPECT_FALSE(item->IsTransferring());
    // The wait never led to a second request.
    EXPECT_EQ(Site->RequestCount(path), 1);

    Md->OnRetryEvent = nullptr;
    // The single 503 is spent, so the fresh start's first request gets the body: two requests in
    // all.
    Md->Resume();
    ASSERT_TRUE(WaitAllSettled());
    EXPECT_EQ(item->DownloadState(), KFinished);
    EXPECT_EQ(Site->RequestCount(path), 2);
}

// A stream address the stream host no longer takes (403, 410) is resolved again, once per
// start, before the next try.
TEST_F(RetryTest, ExpiredAddressIsResolvedAgainOnce)
{
    const struct
    {
        const char* Name;
        TDemoFault Fault;
        EDownloadState Expected;
    } rows[] = {
        {"403 once", {EDemoFault::Forbidden, 0, 1}, KFinished},
        {"410 once", {EDemoFault::Gone, 0, 1}, KFinished},
        {"403 every time", {EDemoFault::Forbidden, 0, 0}, KFailed},
    };
    UseDemoResolver(0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Md->DownloadList()->ClearAll();
        Site->ClearFaults();
        Site->ResetCounters();
        Site->SetFault(QStringLiteral("/get_video$"), row.Fault);
        const TDemoSong& song = Site->Songs()[0];
        const QString file = File(QString::fromLatin1(row.Name) + QStringLiteral(".flv"));
        ASSERT_TRUE(Md->Append(Base() + QStringLiteral("/watch?v=") + song.Id, file, true, KYouTube, QString()));
        Md->Resume();
        ASSERT_TRUE(WaitAllSettled());
        const TDownloadItem* item = Md->DownloadList()->Items(0);
        EXPECT_EQ(item->DownloadState(), row.Expected) << item->LastError().Text.toStdString();
        // Two watch-page and two stream requests whether the row finishes or fails: the address is
        // resolved again once per start, so "403 every time" fails after that one extra
        // resolution.
        EXPECT_EQ(Site->RequestCount(QStringLiteral("/watch")), 2);
        EXPECT_EQ(Site->RequestCount(QStringLiteral("/get_video")), 2);
        if (row.Expected == KFinished) {
            EXPECT_TRUE(ReadFile(file) == ReadFile(Site->MediaFile(song.Id, QStringLiteral("flv"))));
        }
    }
}

// The limit of tasks at once counts a task that waits to try again as running.
TEST_F(RetryTest, WaitingTaskKeepsItsPlace)
{
    // Two tries with a one-hour wait keep the first task waiting for the rest of the test.
    SetDefaultRetryPolicy({2, 3600 * 1000});
    // One place only, held by the waiting task.
    Md->SetMaxTasks(1);
    Site->SetFault(QStringLiteral("/bytes/40000"), {EDemoFault::Unavailable, 0, 1});
    ASSERT_TRUE(AppendDirect(Base() + QStringLiteral("/bytes/40000"), File(QStringLiteral("a.bin"))));
    ASSERT_TRUE(AppendDirect(Base() + QStringLiteral("/bytes/40001"), File(QStringLiteral("b.bin"))));
    bool waiting = false;
    Md->OnRetryEvent = [&](TDownloadList*, int) { waiting = true; };
    Md->Resume();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return waiting; }));
    // A second Resume while the first task waits must not start the second.
    Md->Resume();
    EXPECT_EQ(Md->DownloadList()->Items(1)->DownloadState(), KReady);
    EXPECT_EQ(Site->RequestCount(QStringLiteral("/bytes/40001")), 0);
    // Ends the first task's one-hour wait before teardown.
    Md->StopAll();
}
} // namespace

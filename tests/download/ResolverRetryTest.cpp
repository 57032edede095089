// The resolver's requests of a task (video information, watch page) are retried like its
// transfers: a failure that may pass waits and tries again, a final one fails at once, and
// the task's reason names the real cause.
#include <memory>

#include <gtest/gtest.h>

#include "DemoSite.h"
#include "DemoVideo.h"
#include "DownloadTestFixture.h"
#include "RefusingPort.h"
#include "TestSupport.h"
#include "net/RetryPolicy.h"
#include "video/YoutubeFLVGet.h"

namespace
{
using TestSupport::ReadFile;

// Tasks for the first song, whose waits are recorded: their reasons and the waits asked for
// (none is taken).
class ResolverRetryTest : public DownloadTest
{
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        SetRetryWaitHook([this](qint64 ms) {
            Waits.append(ms);
            return 0;
        });
        Md->OnRetryEvent = [this](TDownloadList* list, int index) {
            Reasons.append(list->Items(index)->RetryWait().Reason);
        };
    }
    void TearDown() override
    {
        DownloadTest::TearDown();
        SetRetryWaitHook(nullptr);
    }

    QString Id() const { return Site->Songs()[0].Id; }

    // A new task whose resolver asks base with the method; ended or given up on return. The
    // site's fault for faultPath starts with the first resolution, so the task's own fetch of
    // the watch page before it passes.
    const TDownloadItem* RunTask(const QString& base, int method, const char* faultPath, const TDemoFault& fault,
                                 const QString& watchSwitches = QString())
    {
        Md->DownloadList()->ClearAll();
        Site->ClearFaults();
        Site->ResetCounters();
        Reasons.clear();
        Waits.clear();
        TNameValueList settings = DemoResolverSettings(base, method);
        if (!watchSwitches.isEmpty())
            settings.SetValue(QStringLiteral("WatchURL"),
                              base + QStringLiteral("/watch?") + watchSwitches + QStringLiteral("&v="));
        auto faultSet = std::make_shared<bool>(false);
        Md->OnBeforeFlvGet = [settings, faultPath, fault, faultSet](TYoutubeFLVGet* resolver) {
            if (faultPath && !*faultSet)
                Site->SetFault(QString::fromLatin1(faultPath), fault);
            *faultSet = true;
            resolver->ApplyServiceInfo([&settings](const QString& name) { return settings.Values(name); });
        };
        // The task's own fetch of the watch page always goes to the site.
        const QString file = File(QStringLiteral("song%1.flv").arg(++FTasks));
        if (!Md->Append(Base() + QStringLiteral("/watch?v=") + Id(), file, true, KYouTube, QString()))
            return nullptr;
        Md->Resume();
        return WaitAllSettled() ? Md->DownloadList()->Items(0) : nullptr;
    }

    QStringList Reasons;
    QList<qint64> Waits;

private:
    int FTasks = 0;
};

// Each try is shown with its reason; a task that gives up names the last one.
TEST_F(ResolverRetryTest, FailuresThatMayPassAreRetried)
{
    const TRefusingPort refusing;
    ASSERT_TRUE(refusing.Port() != 0);
    const QString info = QStringLiteral("/get_video_info?&video_id=") + Id();
    const QString watch = QStringLiteral("/watch?v=") + Id();
    const QString status503 = QStringLiteral(": HTTP status 503");
    const struct
    {
        const char* Name;
        int Method;
        const char* FaultPath; // nullptr: the resolver asks the refusing port instead
        TDemoFault Fault;
        int Tries;
        QStringList Reasons; // of the waits, in order: each holds its text
        QList<qint64> Waits;
        ETransferError Kind; // None: the task finishes
    } rows[] = {
        {"video information: 503 once, Retry-After 5",
         0,
         "/get_video_info",
         {EDemoFault::Unavailable, 5, 1},
         3,
         {info + status503},
         {5000},
         ETransferError::None},
        {"watch page on the resolver's thread: 503 once",
         2,
         "/watch",
         {EDemoFault::Unavailable, 0, 1},
         3,
         {watch + status503},
         {0},
         ETransferError::None},
        {"video information: 503 every time, two tries",
         0,
         "/get_video_info",
         {EDemoFault::Unavailable, 0, 0},
         2,
         {info + status503},
         {0},
         ETransferError::HttpStatus},
        {"video information: refused", 0, nullptr, {}, 3, {info, info}, {0, 0}, ETransferError::Connect},
        {"watch page and its fall-back: refused", 1, nullptr, {}, 3, {info, info}, {0, 0}, ETransferError::Connect},
        {"watch page on the resolver's thread: refused",
         2,
         nullptr,
         {},
         3,
         {watch, watch},
         {0, 0},
         ETransferError::Connect},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        SetDefaultRetryPolicy({row.Tries, 0});
        const TDownloadItem* item =
            RunTask(row.FaultPath ? Base() : refusing.BaseUrl(), row.Method, row.FaultPath, row.Fault);
        ASSERT_NE(item, nullptr);

        ASSERT_EQ(Reasons.size(), row.Reasons.size()) << Reasons.join(u'|').toStdString();
        for (qsizetype r = 0; r < Reasons.size(); ++r)
            EXPECT_TRUE(Reasons[r].contains(row.Reasons[r])) << Reasons[r].toStdString();
        EXPECT_EQ(Waits, row.Waits);
        if (row.Kind == ETransferError::None) {
            EXPECT_EQ(item->DownloadState(), KFinished) << item->LastError().Text.toStdString();
            EXPECT_TRUE(ReadFile(item->FileName) == ReadFile(Site->MediaFile(Id(), QStringLiteral("flv"))));
        } else {
            EXPECT_EQ(item->DownloadState(), KFailed);
            EXPECT_EQ(item->LastError().Kind, row.Kind);
            EXPECT_TRUE(item->LastError().Text.contains(row.Reasons.last())) << item->LastError().Text.toStdString();
        }
    }
}

TEST_F(ResolverRetryTest, FinalFailuresAreNotRetried)
{
    const struct
    {
        const char* Name;
        int Method;
        const char* WatchSwitches;
        const char* Path; // of the resolver's request
        TDemoFault Fault; // of that path
        int Requests;     // of that path
        ETransferError Kind;
        const char* Reason;
    } rows[] = {
        {"video information: 404",
         0,
         "",
         "/get_video_info",
         {EDemoFault::NotFound},
         1,
         ETransferError::HttpStatus,
         ": HTTP status 404"},
        // The task's own first fetch is the watch page too.
        {"watch page without a stream map",
         2,
         "map=none",
         "/watch",
         {},
         2,
         ETransferError::NoStreamAddress,
         "no stream address: the watch page holds no stream map"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TDownloadItem* item =
            RunTask(Base(), row.Method, row.Path, row.Fault, QString::fromLatin1(row.WatchSwitches));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->DownloadState(), KFailed);
        EXPECT_TRUE(Reasons.isEmpty()) << Reasons.join(u'|').toStdString();
        EXPECT_EQ(item->LastError().Kind, row.Kind);
        EXPECT_TRUE(item->LastError().Text.contains(QString::fromLatin1(row.Reason)))
            << item->LastError().Text.toStdString();
        EXPECT_EQ(Site->RequestCount(QString::fromLatin1(row.Path)), row.Requests);
    }
}
} // namespace

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "DemoSite.h"
#include "DownloadTestFixture.h"
#include "TestSupport.h"
#include "net/ResumeState.h"
#include "net/RetryPolicy.h"
#include "net/TransferReply.h"

namespace
{
using TestSupport::ReadFile;

using ResumeTest = DownloadTest;

bool AppendTo(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// Each task is cut at 60 per cent and started again; what happens between the two starts
// decides whether the rest is appended or the body fetched again from zero. Either way the
// file is byte-identical to the whole body and nothing is left beside it.
TEST_F(ResumeTest, SecondStartAppendsOnlyWhatFits)
{
    enum class EChange
    {
        None,
        ServerFault, // the second answer carries Fault
        PartialLonger,
        StateMissing,
        OtherLength, // the second start fetches another address, of another length
    };
    const struct
    {
        const char* Name;
        EChange Change;
        EDemoFault Fault;
        bool Resumed;
    } rows[] = {
        {"rest appended", EChange::None, EDemoFault::None, true},
        {"range ignored", EChange::ServerFault, EDemoFault::IgnoreRange, false},
        {"wrong Content-Range", EChange::ServerFault, EDemoFault::WrongRange, false},
        {"validator changed", EChange::ServerFault, EDemoFault::NewValidator, false},
        {"partial longer than the total", EChange::PartialLonger, EDemoFault::None, false},
        {"resume state missing", EChange::StateMissing, EDemoFault::None, false},
        {"new address of another length", EChange::OtherLength, EDemoFault::None, false},
    };
    // One try per start: the second start is what this test looks at.
    SetDefaultRetryPolicy({1, 0});
    const qint64 base = 300000;
    const auto sizeOf = [&](int i) { return base + 1000 * i; };
    const auto pathOf = [](qint64 size) { return QStringLiteral("/bytes/%1").arg(size); };
    Md->SetMaxTasks(10);
    int i = 0;
    for (const auto& row : rows) {
        const qint64 size = sizeOf(i);
        Site->SetFault(pathOf(size), {EDemoFault::ResetAt, static_cast<int>(size * 6 / 10), 1});
        ASSERT_TRUE(AppendDirect(Base() + pathOf(size), File(QStringLiteral("r%1.bin").arg(i)))) << row.Name;
        ++i;
    }
    Md->Resume();
    ASSERT_TRUE(WaitAllSettled());

    i = 0;
    for (const auto& row : rows) {
        TDownloadItem* item = Md->DownloadList()->Items(i);
        const qint64 size = sizeOf(i);
        ASSERT_EQ(item->DownloadState(), KFailed) << row.Name;
        const QString partial = PartialFileOf(item->FileName);
        ASSERT_EQ(ReadFile(partial), DemoBytes(0, size * 6 / 10)) << row.Name;
        ASSERT_TRUE(LoadResumeState(item->FileName).has_value()) << row.Name;
        switch (row.Change) {
        case EChange::None:
            break;
        case EChange::ServerFault:
            Site->SetFault(pathOf(size), {row.Fault, 0, 1});
            break;
        case EChange::PartialLonger:
            ASSERT_TRUE(AppendTo(partial, QByteArray(size, 'x'))) << row.Name;
            break;
        case EChange::StateMissing:
            ASSERT_TRUE(QFile::remove(ResumeStateFileOf(item->FileName))) << row.Name;
            break;
        case EChange::OtherLength:
            item->SetURLOrg(Base() + pathOf(size + 517));
            break;
        }
        item->ReDownload();
        ++i;
    }
    QMap<int, qint64> firstReaded;
    Md->OnProgress = [&](TDownloadList*, int index, qint64, qint64 readed) {
        if (!firstReaded.contains(index))
            firstReaded[index] = readed;
    };
    Md->Resume();
    ASSERT_TRUE(WaitAllSettled());

    i = 0;
    for (const auto& row : rows) {
        const TDownloadItem* item = Md->DownloadList()->Items(i);
        const qint64 size = row.Change == EChange::OtherLength ? sizeOf(i) + 517 : sizeOf(i);
        EXPECT_EQ(item->DownloadState(), KFinished) << row.Name << ": " << item->LastError().Text.toStdString();
        EXPECT_TRUE(ReadFile(item->FileName) == DemoBytes(0, size)) << row.Name;
        // A resumed body reports its first chunk past the kept bytes, a new one from zero.
        EXPECT_EQ(firstReaded.value(i) > sizeOf(i) * 6 / 10, row.Resumed) << row.Name;
        EXPECT_FALSE(QFile::exists(PartialFileOf(item->FileName))) << row.Name;
        EXPECT_FALSE(QFile::exists(ResumeStateFileOf(item->FileName))) << row.Name;
        ++i;
    }
}

// A server that has nothing from the kept length on (416) gets the whole body asked for,
// and a kept file without any usable state is never taken as the start of the body.
TEST_F(ResumeTest, RefusedRangeStartsAgainFromZero)
{
    const qint64 size = 50000;
    const QString file = File(QStringLiteral("416.bin"));
    // A state that the server's Last-Modified matches, for more bytes than it has.
    ASSERT_TRUE(SaveResumeState(file, {"Mon, 01 Jan 2024 00:00:00 GMT", 3 * size}));
    ASSERT_TRUE(AppendTo(PartialFileOf(file), QByteArray(2 * size, 'x')));
    ASSERT_TRUE(AppendDirect(Base() + QStringLiteral("/bytes/%1").arg(size), file));
    Md->Resume();
    ASSERT_TRUE(WaitAllSettled());
    EXPECT_EQ(StateLetters(), QStringLiteral("F"));
    EXPECT_TRUE(ReadFile(file) == DemoBytes(0, size));
    EXPECT_EQ(Site->RequestCount(QStringLiteral("/bytes/%1").arg(size)), 2);
}

// Stopping a task keeps what it has; the next start asks only for the rest.
TEST_F(ResumeTest, StoppedTaskGoesOnWhereItStopped)
{
    const qint64 size = 400000;
    const QString path = QStringLiteral("/bytes/%1").arg(size);
    Site->SetFault(path, {EDemoFault::Drip, 1, 1});
    ASSERT_TRUE(AppendDirect(Base() + path, File(QStringLiteral("stop.bin"))));
    TDownloadItem* item = Md->DownloadList()->Items(0);
    qint64 stoppedAt = 0;
    Md->OnProgress = [&](TDownloadList*, int, qint64, qint64 readed) {
        if (readed >= 3 * 16384 && stoppedAt == 0) {
            stoppedAt = readed;
            item->Abort();
        }
    };
    Md->Resume();
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return stoppedAt > 0 && TTransferReply::RunningWorkers() == 0 && item->DownloadState() == KReady; }));
    ASSERT_GE(QFileInfo(PartialFileOf(item->FileName)).size(), stoppedAt);

    qint64 firstReaded = -1;
    Md->OnProgress = [&](TDownloadList*, int, qint64, qint64 readed) {
        if (firstReaded < 0)
            firstReaded = readed;
    };
    Md->Resume();
    ASSERT_TRUE(WaitAllSettled());
    EXPECT_EQ(item->DownloadState(), KFinished);
    EXPECT_TRUE(ReadFile(item->FileName) == DemoBytes(0, size));
    EXPECT_GT(firstReaded, stoppedAt);
}
} // namespace

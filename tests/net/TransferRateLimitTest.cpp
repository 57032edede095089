// The speed limit of all transfers together, against the demo site: a running transfer
// follows every change of the limit without a new request, and a stop is not held up by it.
// How fast the limit lets bytes through is measured by bench/limit, not asserted here.
#include "net/TransferRateLimit.h"

#include <memory>

#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "net/TransferReply.h"

using TestSupport::DemoSite;
using TestSupport::DemoSiteUrl;
using TestSupport::WaitUntil;

namespace
{
// No test leaves a limit behind for the next one.
struct TLimitReset
{
    ~TLimitReset() { SetTransferRateLimit(0); }
};
} // namespace

TEST(TransferRateLimit, ARunningTransferFollowsEveryChangeWithoutANewRequest)
{
    const TLimitReset reset;
    const qint64 size = 2 * 1024 * 1024;
    const QString path = QStringLiteral("/bytes/%1").arg(size);
    SetTransferRateLimit(64 * 1024);
    DemoSite().ResetCounters();
    TTransferRequest request;
    request.URL = DemoSiteUrl(path).toLatin1();
    std::shared_ptr<TTransferReply> reply = TTransferReply::Start(request);
    qint64 received = 0;
    QObject::connect(reply.get(), &TTransferReply::progress, [&received](qint64 count, qint64) { received = count; });

    // Lowered, raised a little, then lifted: after each change more bytes come on the same
    // request.
    for (const qint64 limit : {qint64(16 * 1024), qint64(128 * 1024), qint64(0)}) {
        SCOPED_TRACE(limit);
        ASSERT_TRUE(WaitUntil([&] { return received > 0 || reply->IsFinished(); }));
        ASSERT_FALSE(reply->IsFinished()) << reply->Result().Text.toStdString();
        const qint64 before = received;
        SetTransferRateLimit(limit);
        EXPECT_EQ(TransferRateLimiter().Rate(), limit);
        ASSERT_TRUE(WaitUntil([&] { return received > before || reply->IsFinished(); }));
        if (limit != 0) {
            ASSERT_FALSE(reply->IsFinished()) << "the limit let 2 MiB through at once";
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return reply->IsFinished(); }));
    EXPECT_EQ(reply->Result().Kind, ETransferError::None) << reply->Result().Text.toStdString();
    EXPECT_EQ(reply->Text(), DemoBytes(0, size));
    EXPECT_EQ(DemoSite().RequestCount(path), 1);
}

// A transfer waiting for the limit stops at once, at the head of the queue or behind another.
TEST(TransferRateLimit, AStopIsNotHeldUpByTheLimit)
{
    const TLimitReset reset;
    SetTransferRateLimit(1024);
    TTransferRequest request;
    request.URL = DemoSiteUrl(QStringLiteral("/bytes/400000")).toLatin1();
    std::shared_ptr<TTransferReply> first = TTransferReply::Start(request);
    int firstProgress = 0;
    QObject::connect(first.get(), &TTransferReply::progress, [&] { ++firstProgress; });
    // The first piece passes at once; the next one waits about 16 s at this limit, and the
    // second transfer behind it.
    ASSERT_TRUE(WaitUntil([&] { return firstProgress > 0; }));
    std::shared_ptr<TTransferReply> second = TTransferReply::Start(request);
    first->Cancel();
    ASSERT_TRUE(WaitUntil([&] { return first->IsFinished(); }));
    EXPECT_EQ(first->Result().Kind, ETransferError::Aborted);
    second.reset();
    // Both workers leave the limiter's queue well before the limit would let them through.
    EXPECT_TRUE(WaitUntil([] { return TTransferReply::RunningWorkers() == 0; }, 5000));
}

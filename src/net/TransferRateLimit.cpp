/*
 * Implements the process-wide limiter: one mutex guards a token bucket, a queue of tickets serves
 * waiting takers first come first served, and a condition variable wakes waiters on a rate change
 * and whenever a taker leaves the queue. Take passes at once when nobody queues and the bucket
 * allows it; otherwise it queues and polls the bucket and stopped().
 */
#include "net/TransferRateLimit.h"

#include <algorithm>
#include <chrono>

namespace
{
// The longest single wait, 50 ms in nanoseconds, so stopped() is checked at least this often even
// when the bucket would hold a taker back longer.
constexpr qint64 KStopCheckNs = 50'000'000;

qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void TTransferRateLimiter::SetRate(qint64 bytesPerSecond)
{
    {
        const std::lock_guard guard(FLock);
        FBucket.SetRate(bytesPerSecond, NowNs());
    }
    FChanged.notify_all();
}

qint64 TTransferRateLimiter::Rate() const
{
    const std::lock_guard guard(FLock);
    return FBucket.Rate();
}

bool TTransferRateLimiter::MustWait(qint64 nowNs)
{
    // A non-empty queue forces a wait even when the bucket has room, so a newcomer cannot overtake
    // earlier waiters.
    return !FQueue.empty() || FBucket.WaitNs(nowNs) > 0;
}

bool TTransferRateLimiter::Take(qint64 bytes, const std::function<bool()>& stopped,
                                const std::function<void()>& beforeWait)
{
    std::unique_lock lock(FLock);
    if (!MustWait(NowNs())) {
        FBucket.Take(bytes, NowNs());
        return true;
    }
    if (beforeWait) {
        lock.unlock();
        beforeWait();
        lock.lock();
    }
    const std::uint64_t ticket = FNextTicket++;
    FQueue.push_back(ticket);
    const auto leave = [&] {
        FQueue.erase(std::find(FQueue.begin(), FQueue.end(), ticket));
        FChanged.notify_all();
    };
    for (;;) {
        if (stopped && stopped()) {
            leave();
            return false;
        }
        qint64 waitNs = KStopCheckNs;
        if (FQueue.front() == ticket) {
            const qint64 now = NowNs();
            waitNs = std::min(FBucket.WaitNs(now), KStopCheckNs);
            if (waitNs == 0) {
                FBucket.Take(bytes, now);
                leave();
                return true;
            }
        }
        FChanged.wait_for(lock, std::chrono::nanoseconds(waitNs));
    }
}

TTransferRateLimiter& TransferRateLimiter()
{
    static TTransferRateLimiter limiter;
    return limiter;
}

void SetTransferRateLimit(qint64 bytesPerSecond)
{
    TransferRateLimiter().SetRate(bytesPerSecond);
}

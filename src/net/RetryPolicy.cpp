/*
 * Holds the process-wide retry policy and the test wait hook behind one mutex. It also classifies
 * transfer errors and computes the backoff a task waits before its next try.
 */
#include "net/RetryPolicy.h"

#include <algorithm>
#include <mutex>

namespace
{
constexpr qint64 KMaxWaitMs = 10 * 60 * 1000;

std::mutex GLock;
TRetryPolicy GPolicy;
TRetryWaitHook GHook;
} // namespace

TRetryPolicy DefaultRetryPolicy()
{
    const std::lock_guard guard(GLock);
    return GPolicy;
}

void SetDefaultRetryPolicy(const TRetryPolicy& policy)
{
    const std::lock_guard guard(GLock);
    GPolicy = policy;
}

bool IsRetryable(const TTransferError& error)
{
    switch (error.Kind) {
    case ETransferError::Connect:
    case ETransferError::Stalled:
    case ETransferError::ShortBody:
    case ETransferError::Transport:
        return true;
    case ETransferError::HttpStatus:
        return error.HttpStatus == 408 || error.HttpStatus == 429 ||
               (error.HttpStatus >= 500 && error.HttpStatus <= 599);
    default:
        return false;
    }
}

bool IsExpiredAddress(const TTransferError& error)
{
    return error.Kind == ETransferError::HttpStatus && (error.HttpStatus == 403 || error.HttpStatus == 410);
}

qint64 RetryWaitMs(const TRetryPolicy& policy, int failedTries, int retryAfterSeconds, double jitter)
{
    // E.g. FirstWaitMs 2000, failedTries 3, jitter 0.5 and Retry-After 5: 2000<<2 is 8000, plus
    // 8000*0.5/4 gives 9000, which beats the asked 5000. The shift is clamped to 20, and the cap
    // applies to the backoff before jitter is added.
    const int doublings = std::clamp(failedTries - 1, 0, 20);
    const qint64 backoff = std::min(KMaxWaitMs, std::max<qint64>(0, policy.FirstWaitMs) << doublings);
    const qint64 jittered =
        backoff + static_cast<qint64>(static_cast<double>(backoff) * std::clamp(jitter, -1.0, 1.0) / 4);
    const qint64 asked = std::min<qint64>(KMaxWaitMs, qint64(std::max(0, retryAfterSeconds)) * 1000);
    return std::max(jittered, asked);
}

void SetRetryWaitHook(TRetryWaitHook hook)
{
    const std::lock_guard guard(GLock);
    GHook = std::move(hook);
}

qint64 RetryWaitTaken(qint64 wantedMs)
{
    // The hook is copied under the lock and called outside it, so a hook that calls
    // SetRetryWaitHook does not deadlock on the non-recursive mutex.
    TRetryWaitHook hook;
    {
        const std::lock_guard guard(GLock);
        hook = GHook;
    }
    return hook ? hook(wantedMs) : wantedMs;
}

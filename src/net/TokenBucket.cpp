/*
 * Keeps a signed byte balance that grows with elapsed time at the rate and shrinks with each Take.
 * WaitNs turns a debt into the time the rate needs to repay it.
 */
#include "net/TokenBucket.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double KNsPerSecond = 1e9;
constexpr double KBurstSeconds = 0.1;
} // namespace

void TTokenBucket::Refill(qint64 nowNs)
{
    // E.g. at 1000 B/s, 50 tokens and 40 ms elapsed give 50 + 40 = 90, which is under the cap of
    // 100.
    if (FRate > 0 && nowNs > FLastNs)
        FTokens =
            std::min(FTokens + double(FRate) * double(nowNs - FLastNs) / KNsPerSecond, double(FRate) * KBurstSeconds);
    FLastNs = std::max(FLastNs, nowNs);
}

void TTokenBucket::SetRate(qint64 bytesPerSecond, qint64 nowNs)
{
    Refill(nowNs);
    FRate = std::max<qint64>(bytesPerSecond, 0);
    // Without a limit nothing is owed: a later limit starts from an empty bucket.
    if (FRate == 0)
        FTokens = 0;
}

qint64 TTokenBucket::WaitNs(qint64 nowNs)
{
    Refill(nowNs);
    if (FRate == 0 || FTokens >= 0)
        return 0;
    // E.g. a debt of 500 bytes at 1000 B/s waits 5e8 ns.
    return static_cast<qint64>(std::ceil(-FTokens * KNsPerSecond / double(FRate)));
}

void TTokenBucket::Take(qint64 bytes, qint64 nowNs)
{
    Refill(nowNs);
    if (FRate > 0)
        FTokens -= double(bytes);
}

#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include <QtGlobal>

#include "net/TokenBucket.h"

// One speed limit for all transfers of the process together. Each transfer takes the
// bytes it received before it passes them on; while the limit holds them back it waits,
// and the waiting transfers are served in turn, so running transfers share the limit
// evenly. A new limit applies at once, to transfers already waiting too. Thread-safe.
class TTransferRateLimiter final
{
public:
    // 0: no limit.
    void SetRate(qint64 bytesPerSecond);
    qint64 Rate() const;
    // Returns once bytes may pass, or false as soon as stopped() holds (checked at least
    // every 50 ms). beforeWait runs once, on the caller's thread and without the limiter's
    // lock, before a wait (to hand over what has arrived so far).
    bool Take(qint64 bytes, const std::function<bool()>& stopped, const std::function<void()>& beforeWait = nullptr);

private:
    bool MustWait(qint64 nowNs);

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    TTokenBucket FBucket;
    std::deque<std::uint64_t> FQueue; // tickets of waiting takers, the next one served first
    std::uint64_t FNextTicket = 0;
};

// The limiter of every TTransfer.
TTransferRateLimiter& TransferRateLimiter();
// Sets the limit of all transfers together (bytes per second, 0: none); running transfers
// follow it at once. The program sets it from "Net.LimitRate" at start.
void SetTransferRateLimit(qint64 bytesPerSecond);

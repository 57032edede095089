#pragma once

#include <QtGlobal>

// The arithmetic of a rate limit, on times the caller gives (nanoseconds of a steady
// clock). Bytes may be taken while the bucket holds none left over, driving it into debt
// that the rate pays back: a piece larger than the bucket holds still goes through, and
// the average stays at the rate. Idle time fills it up to a tenth of a second's worth, so
// a pause does not buy a burst. Not thread-safe.
class TTokenBucket final
{
public:
    // 0: no limit. The bytes earned at the old rate up to now are kept.
    void SetRate(qint64 bytesPerSecond, qint64 nowNs);
    qint64 Rate() const { return FRate; }
    // Nanoseconds from nowNs until bytes may be taken: 0 when they may now.
    qint64 WaitNs(qint64 nowNs);
    void Take(qint64 bytes, qint64 nowNs);

private:
    void Refill(qint64 nowNs);

    qint64 FRate = 0;
    double FTokens = 0;
    qint64 FLastNs = 0;
};

#include "download/TransferRate.h"

#include <algorithm>
#include <chrono>
#include <cmath>

void TTransferRate::Add(qint64 count, qint64 nowMs)
{
    FSamples.push_back({nowMs, count});
    // One sample older than the window stays: it is where the average starts.
    while (FSamples.size() > 2 && FSamples[1].Ms <= nowMs - KWindowMs)
        FSamples.removeFirst();
}

const TTransferRate::TSample& TTransferRate::BaseAt(qint64 fromMs) const
{
    // Never the newest sample while there is an older one: a slow transfer's chunks may
    // come further apart than the window.
    const auto last = FSamples.size() > 1 ? FSamples.end() - 1 : FSamples.end();
    auto base = FSamples.begin();
    for (auto it = FSamples.begin(); it != last && it->Ms <= fromMs; ++it)
        base = it;
    return *base;
}

double TTransferRate::BytesPerSecond(qint64 nowMs) const
{
    if (FSamples.empty() || nowMs - FSamples.front().Ms < KFirstFigureMs)
        return 0;
    // From the base to now, not to the newest sample: a stall lowers the figure at once.
    const TSample& base = BaseAt(nowMs - KWindowMs);
    const qint64 elapsed = nowMs - base.Ms;
    if (elapsed <= 0)
        return 0;
    return static_cast<double>(FSamples.back().Count - base.Count) * 1000.0 / static_cast<double>(elapsed);
}

qint64 TTransferRate::SecondsLeft(qint64 total, qint64 nowMs) const
{
    const double speed = BytesPerSecond(nowMs);
    if (total <= 0 || speed <= 0 || FSamples.empty())
        return -1;
    const qint64 left = std::max<qint64>(0, total - FSamples.back().Count);
    const double seconds = std::ceil(static_cast<double>(left) / speed);
    // Beyond a year the figure tells nothing (and a hostile length could overflow it).
    constexpr double KYear = 365.0 * 24 * 3600;
    return seconds > KYear ? -1 : static_cast<qint64>(seconds);
}

qint64 TransferClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The arithmetic of the speed limit, on times the test gives.
#include "net/TokenBucket.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
constexpr qint64 KMs = 1'000'000; // nanoseconds

struct TStep
{
    enum EKind
    {
        Rate, // SetRate(Value)
        Take, // Take(Value)
        Wait, // WaitNs must be Value
    } Kind;
    qint64 AtMs;
    qint64 Value;
};
} // namespace

TEST(TokenBucket, TakesDriveItIntoDebtThatTheRatePaysBack)
{
    using S = TStep;
    const struct
    {
        const char* Name;
        std::vector<TStep> Steps;
    } rows[] = {
        {"no limit never waits", {{S::Take, 0, 1 << 30}, {S::Wait, 0, 0}}},
        {"a piece larger than a second's worth still passes, then is paid back",
         {{S::Rate, 0, 1000},
          {S::Wait, 0, 0},
          {S::Take, 0, 2000},
          {S::Wait, 0, 2000 * KMs},
          {S::Wait, 1500, 500 * KMs},
          {S::Wait, 2000, 0}}},
        {"idle time buys a tenth of a second at most",
         {{S::Rate, 0, 1000},
          {S::Take, 10000, 100},
          {S::Wait, 10000, 0},
          {S::Take, 10000, 100},
          {S::Wait, 10000, 100 * KMs}}},
        {"a higher rate pays the debt faster from the moment it is set",
         {{S::Rate, 0, 1000}, {S::Take, 0, 1000}, {S::Rate, 500, 10000}, {S::Wait, 500, 50 * KMs}}},
        {"a lower rate pays it slower",
         {{S::Rate, 0, 1000}, {S::Take, 0, 1000}, {S::Rate, 500, 100}, {S::Wait, 500, 5000 * KMs}}},
        {"switching the limit off forgets the debt",
         {{S::Rate, 0, 1000},
          {S::Take, 0, 100000},
          {S::Rate, 1, 0},
          {S::Wait, 1, 0},
          {S::Rate, 2, 1000},
          {S::Wait, 2, 0}}},
        {"a clock going back earns nothing", {{S::Rate, 1000, 1000}, {S::Take, 1000, 500}, {S::Wait, 0, 500 * KMs}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TTokenBucket bucket;
        for (const TStep& step : row.Steps) {
            const qint64 now = step.AtMs * KMs;
            switch (step.Kind) {
            case S::Rate:
                bucket.SetRate(step.Value, now);
                EXPECT_EQ(bucket.Rate(), step.Value);
                break;
            case S::Take:
                bucket.Take(step.Value, now);
                break;
            case S::Wait:
                EXPECT_EQ(bucket.WaitNs(now), step.Value) << "at " << step.AtMs << " ms";
                break;
            }
        }
    }
}

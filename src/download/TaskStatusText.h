#pragma once

#include <QString>

struct TRetryWait;

// The line a waiting task shows: pattern takes the seconds left, the next try, the number
// of tries and the reason ("retrying in %1 s (try %2 of %3): %4").
QString RetryWaitText(const TRetryWait& wait, const QString& pattern = QString());

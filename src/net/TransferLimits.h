#pragma once

#include <QtGlobal>

// What a request may take before it is given up: a server that accepts and then stays
// silent, or drips a byte now and then, must not hold a worker for ever, and a text
// answer must not grow without end.
struct TTransferLimits
{
    int ConnectTimeoutSeconds = 30;
    // A transfer slower than StallBytesPerSecond for StallSeconds in a row has stalled.
    int StallSeconds = 60;
    int StallBytesPerSecond = 64;
    qint64 MaxTextSize = 32 * 1024 * 1024;
    // The whole request at most, for small answers that must not hold their task; 0: no limit.
    int TotalSeconds = 0;
};

// The limits a new request starts with. The program sets them from its settings at start.
TTransferLimits DefaultTransferLimits();
void SetDefaultTransferLimits(const TTransferLimits& limits);

#pragma once

#include <functional>

#include <QtGlobal>

#include "net/TransferError.h"

// How often a download task tries before it fails, and how long it waits in between: the
// first wait, doubled for each further try, give or take a quarter so that many tasks cut
// off together do not come back together.
struct TRetryPolicy
{
    int Tries = 3; // 1: no retry
    qint64 FirstWaitMs = 2000;
};

// The policy a new start of a task uses. The program sets it from its settings at start.
TRetryPolicy DefaultRetryPolicy();
void SetDefaultRetryPolicy(const TRetryPolicy& policy);

// A failure that may pass by itself: no connection, a broken or stalled transfer, a short
// body, 408, 429 and 5xx. Not other 4xx, TLS failures, a full disk or a refused address.
bool IsRetryable(const TTransferError& error);
// 403 or 410: the stream host no longer takes an address it gave out.
bool IsExpiredAddress(const TTransferError& error);

// The wait before try failedTries + 1; jitter in [-1, 1] moves it by up to a quarter. A
// Retry-After of the server is waited for at least, up to ten minutes.
qint64 RetryWaitMs(const TRetryPolicy& policy, int failedTries, int retryAfterSeconds, double jitter);

// Tests shorten the waits here instead of waiting real seconds: the hook gets the wait a
// task wants and returns the one it takes. None: the wait is taken as it is.
using TRetryWaitHook = std::function<qint64(qint64 wantedMs)>;
void SetRetryWaitHook(TRetryWaitHook hook);
qint64 RetryWaitTaken(qint64 wantedMs);

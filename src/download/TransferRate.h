#pragma once

#include <QList>
#include <QtGlobal>

// The speed of one transfer, averaged over the last seconds rather than per chunk, so the
// figure a user reads neither jumps with every chunk nor stays up while nothing arrives.
// Counts are the bytes of the file so far (a resumed transfer starts past 0); times are
// milliseconds of a monotonic clock, given by the caller.
class TTransferRate final
{
public:
    static constexpr qint64 KWindowMs = 3000;
    // No figure until this much time was measured: the first chunks say little.
    static constexpr qint64 KFirstFigureMs = 500;

    // A new transfer: what was measured before counts no more.
    void Restart() { FSamples.clear(); }
    void Add(qint64 count, qint64 nowMs);
    // Bytes per second; 0 while there is no figure yet, and falling while nothing arrives.
    // The average runs from a chunk at or before the window's start to now.
    double BytesPerSecond(qint64 nowMs) const;
    // Whole seconds until total at the current speed, rounded up; -1 when the total or the
    // speed is not known.
    qint64 SecondsLeft(qint64 total, qint64 nowMs) const;

private:
    struct TSample
    {
        qint64 Ms = 0;
        qint64 Count = 0;
    };
    // The newest sample at or before fromMs but the last, else the oldest one.
    const TSample& BaseAt(qint64 fromMs) const;

    // Oldest first; one of them at or before the window. Empty, it takes no memory: a long
    // list holds one per task.
    QList<TSample> FSamples;
};

// Milliseconds of the monotonic clock the transfers are measured with.
qint64 TransferClockMs();

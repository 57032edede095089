#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QSocketNotifier>

// SIGINT and SIGTERM as an event on the main thread, while this object lives: the signal
// handler only writes the signal's number into a pipe (all it may safely do), and a
// socket notifier reads it in the event loop. A second signal of the same kind ends the
// program at once, as if nothing were installed.
class TCliSignalWatch final
{
public:
    explicit TCliSignalWatch(std::function<void(int signalNumber)> onSignal);
    ~TCliSignalWatch();
    Q_DISABLE_COPY_MOVE(TCliSignalWatch)

    // The first signal received; 0 while none came.
    int Received() const { return FReceived; }

private:
    void ReadPipe();

    std::function<void(int)> FOnSignal;
    std::unique_ptr<QSocketNotifier> FNotifier;
    int FReceived = 0;
};

// The exit code of a program ended by a signal, as shells report it (130 for SIGINT).
int SignalExitCode(int signalNumber);

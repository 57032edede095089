#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <QObject>
#include <QSocketNotifier>

// Signals that ask the program to end (SIGINT, SIGTERM, SIGHUP) as an event on the main
// thread, while this object lives: the signal handler only writes the signal's number into
// a pipe (all it may safely do), and a socket notifier reads it in the event loop. A second
// signal of the same kind ends the program at once, as if nothing were installed. One
// watch at a time.
class TSignalWatch final
{
public:
    TSignalWatch(std::initializer_list<int> signalNumbers, std::function<void(int signalNumber)> onSignal);
    ~TSignalWatch();
    Q_DISABLE_COPY_MOVE(TSignalWatch)

    // The first signal received; 0 while none came.
    int Received() const { return FReceived; }

private:
    void ReadPipe();

    std::vector<int> FSignals;
    std::function<void(int)> FOnSignal;
    std::unique_ptr<QSocketNotifier> FNotifier;
    int FReceived = 0;
};

// The exit code of a program ended by a signal, as shells report it (130 for SIGINT).
int SignalExitCode(int signalNumber);

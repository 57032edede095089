/*
 * Turns process signals into calls on the main thread through a pipe. The constructor opens a
 * non-blocking pipe held in a file-wide array and watches its read end with a QSocketNotifier. It
 * then installs a handler that writes one byte per signal, and ReadPipe drains the pipe, reporting
 * only the first signal. The destructor puts the default handlers back before it closes the pipe.
 */
#include "common/SignalWatch.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace
{
int GPipe[2] = {-1, -1};

extern "C" void WriteSignalToPipe(int signalNumber)
{
    // errno is restored because write may change it under the interrupted code.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal to act on; nothing more to do then.
    [[maybe_unused]] const ssize_t written = ::write(GPipe[1], &byte, 1);
    errno = savedErrno;
}

void SetHandler(const std::vector<int>& signalNumbers, void (*handler)(int), int flags)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : signalNumbers)
        ::sigaction(signalNumber, &action, nullptr);
}
} // namespace

TSignalWatch::TSignalWatch(std::initializer_list<int> signalNumbers, std::function<void(int signalNumber)> onSignal)
    : FSignals(signalNumbers), FOnSignal(std::move(onSignal))
{
    if (::pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FNotifier = std::make_unique<QSocketNotifier>(GPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { ReadPipe(); });
    // SA_RESETHAND restores the default action after the first delivery, so a second signal of
    // that kind acts as if no handler were set. SA_RESTART resumes interrupted system calls.
    SetHandler(FSignals, &WriteSignalToPipe, SA_RESTART | SA_RESETHAND);
}

TSignalWatch::~TSignalWatch()
{
    if (!FNotifier)
        return;
    SetHandler(FSignals, SIG_DFL, 0);
    FNotifier.reset();
    ::close(GPipe[0]);
    ::close(GPipe[1]);
    GPipe[0] = GPipe[1] = -1;
}

void TSignalWatch::ReadPipe()
{
    unsigned char byte = 0;
    while (::read(GPipe[0], &byte, 1) == 1) {
        if (FReceived != 0)
            continue;
        FReceived = byte;
        if (FOnSignal)
            FOnSignal(FReceived);
    }
}

int SignalExitCode(int signalNumber)
{
    return 128 + signalNumber;
}

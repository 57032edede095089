#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>

#include "TestMainCommon.h"
#include "ui/player/PlayerScheme.h"
#include "ui/search/XmdScheme.h"

// The desktop-notification tests talk to a notification service of their own on a private
// session bus, started here before anything can reach for the real one.
// Under AddressSanitizer: the prebuilt browser engine frees some of its own objects with a
// sized delete of another type; that is not this program's code.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0:detect_leaks=0";
}

namespace
{
// dbus-daemon as a child that ends with this process (however it ends) and inherits none of
// its descriptors; its address becomes this process's session bus.
void StartPrivateBus()
{
    int out[2];
    if (::pipe(out) != 0)
        return;
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(out[1], 3);
        ::close_range(4, ~0U, 0);
        for (int fd = 0; fd < 3; ++fd)
            if (fd != 2)
                ::close(fd);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=3", nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    char address[512] = {};
    qsizetype got = 0;
    while (child > 0 && got < qsizetype(sizeof address) - 1) {
        const ssize_t n = ::read(out[0], address + got, sizeof address - 1 - got);
        if (n <= 0)
            break;
        got += n;
        if (std::memchr(address, '\n', got))
            break;
    }
    ::close(out[0]);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(address, got).trimmed().constData(), 1);
}
} // namespace

int main(int argc, char** argv)
{
    PrepareTestProcess(argc, argv);
    StartPrivateBus();
    RegisterXmdScheme();
    RegisterPlayerScheme();
    QApplication app(argc, argv);
    return RunTestsInEventLoop(app);
}

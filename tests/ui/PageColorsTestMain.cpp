#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>

#include "TestMainCommon.h"

// The colour tests talk to a settings portal of their own on a private session bus,
// started here before anything can reach for the real one.
namespace
{
// The bus daemon must not inherit what this process was given (a build lock held by the
// caller would stay held by the daemon after the tests).
void CloseInheritedOnExec()
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return;
    while (const dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != ::dirfd(fds))
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::closedir(fds);
}

pid_t StartPrivateBus()
{
    CloseInheritedOnExec();
    FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "re");
    if (!daemon)
        return 0;
    char address[512] = {};
    char pid[32] = {};
    const bool read = std::fgets(address, sizeof address, daemon) && std::fgets(pid, sizeof pid, daemon);
    ::pclose(daemon);
    if (!read)
        return 0;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(address).trimmed().constData(), 1);
    return static_cast<pid_t>(QByteArray(pid).trimmed().toInt());
}
} // namespace

int main(int argc, char** argv)
{
    PrepareTestProcess(argc, argv);
    const pid_t bus = StartPrivateBus();
    int result = 1;
    {
        QApplication app(argc, argv);
        result = RunTestsInEventLoop(app);
    }
    if (bus > 0)
        ::kill(bus, SIGTERM);
    return result;
}

#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib
{
class Server;
} // namespace httplib

// An HTTP forward proxy in front of one demo site, on a port of its own: it takes requests
// in absolute form ("GET http://127.0.0.1:PORT/path HTTP/1.1") for that site only, passes
// them on and counts them, so a test can tell requests that came through it from those
// that went around it. Plain HTTP only (no CONNECT).
class TDemoProxy final
{
public:
    explicit TDemoProxy(int sitePort);
    ~TDemoProxy();
    TDemoProxy(const TDemoProxy&) = delete;
    TDemoProxy& operator=(const TDemoProxy&) = delete;

    // Binds 127.0.0.1 on a free port and serves on a thread of its own.
    bool Start();
    void Stop();
    // "http://127.0.0.1:<port>"
    std::string Address() const;
    // Requests passed on to the site.
    int Forwarded() const { return FForwarded.load(); }
    // The Proxy-Authorization header of the latest request, empty without one.
    std::string LastAuthorization() const;
    void ResetCounters();

private:
    std::unique_ptr<httplib::Server> FServer;
    std::thread FListenThread;
    const int FSitePort;
    int FPort = 0;
    std::atomic<int> FForwarded{0};
    mutable std::mutex FLock;
    std::string FLastAuthorization;
};

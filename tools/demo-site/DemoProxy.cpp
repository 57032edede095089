/*
 * Implements TDemoProxy on cpp-httplib. One pre-routing handler answers every request itself: it
 * checks that the absolute target names the one site, then replays the method, path, body and
 * end-to-end headers to that site through a new client per request. It copies status, headers and
 * body back the same way. Proxy-Authorization is stored under FLock before the target check, so
 * refused requests update it too, while FForwarded grows only for requests actually sent on.
 */
#include "DemoProxy.h"

#include <httplib.h>
#include <strings.h>

#include "ListenThread.h"

namespace
{
// Headers of the hop between client and proxy, and the server's own notes on the
// connection (httplib adds them to every request).
bool IsHopHeader(const std::string& name)
{
    // Compared regardless of letter case. Every name in this table is dropped in both directions,
    // while all other headers pass through unchanged.
    static const char* const hop[] = {
        "host",       "connection",        "proxy-connection", "proxy-authorization", "keep-alive",  "te",
        "trailer",    "transfer-encoding", "upgrade",          "content-length",      "REMOTE_ADDR", "REMOTE_PORT",
        "LOCAL_ADDR", "LOCAL_PORT"};
    for (const char* h : hop)
        if (strcasecmp(name.c_str(), h) == 0)
            return true;
    return false;
}
} // namespace

TDemoProxy::TDemoProxy(int sitePort) : FServer(std::make_unique<httplib::Server>()), FSitePort(sitePort) {}

TDemoProxy::~TDemoProxy()
{
    Stop();
}

std::string TDemoProxy::Address() const
{
    return "http://127.0.0.1:" + std::to_string(FPort);
}

std::string TDemoProxy::LastAuthorization() const
{
    const std::lock_guard guard(FLock);
    return FLastAuthorization;
}

void TDemoProxy::ResetCounters()
{
    // FForwarded is atomic and needs no lock. Only the string shares FLock with the handler
    // threads.
    FForwarded = 0;
    const std::lock_guard guard(FLock);
    FLastAuthorization.clear();
}

bool TDemoProxy::Start()
{
    const std::string site = "http://127.0.0.1:" + std::to_string(FSitePort);
    // Sixteen workers, each blocked while its request waits on the site (up to 60 s of reading),
    // limit how many requests pass at once.
    FServer->new_task_queue = [] { return new httplib::ThreadPool(16); };
    FServer->set_pre_routing_handler([this, site](const httplib::Request& request, httplib::Response& response) {
        {
            const std::lock_guard guard(FLock);
            FLastAuthorization = request.get_header_value("Proxy-Authorization");
        }
        // Only the site this proxy stands before: "http://127.0.0.1:PORT" and then "/" or nothing.
        const std::string& target = request.target;
        if (target.compare(0, site.size(), site) != 0 || (target.size() > site.size() && target[site.size()] != '/')) {
            response.status = target.empty() || target[0] == '/' ? 400 : 403;
            return httplib::Server::HandlerResponse::Handled;
        }
        httplib::Request forward;
        forward.method = request.method;
        // An empty rest becomes "/".
        forward.path = target.size() > site.size() ? target.substr(site.size()) : "/";
        forward.body = request.body;
        for (const auto& [name, value] : request.headers)
            if (!IsHopHeader(name))
                forward.headers.emplace(name, value);
        httplib::Client client("127.0.0.1", FSitePort);
        // The path goes out exactly as received, with no second round of encoding.
        client.set_url_encode(false);
        client.set_connection_timeout(5);
        client.set_read_timeout(60);
        ++FForwarded;
        const httplib::Result answer = client.send(forward);
        // A connection failure or timeout toward the site becomes 502 Bad Gateway.
        if (!answer) {
            response.status = 502;
            return httplib::Server::HandlerResponse::Handled;
        }
        response.status = answer->status;
        for (const auto& [name, value] : answer->headers)
            if (!IsHopHeader(name))
                response.headers.emplace(name, value);
        response.body = answer->body;
        return httplib::Server::HandlerResponse::Handled;
    });
    // A result of zero or less means no port could be bound, and the listen thread is never
    // started.
    FPort = FServer->bind_to_any_port("127.0.0.1");
    if (FPort <= 0)
        return false;
    return ListenOnThread(*FServer, FListenThread);
}

void TDemoProxy::Stop()
{
    // Only a started proxy has a thread to stop, so Stop may run twice (again from the
    // destructor).
    if (FListenThread.joinable()) {
        FServer->stop();
        FListenThread.join();
    }
}

/*
 * Starts a bound server's accept loop on its own thread and waits until it runs or has already
 * ended.
 */
#include "ListenThread.h"

#include <atomic>
#include <chrono>
#include <memory>

#include <httplib.h>

bool ListenOnThread(httplib::Server& server, std::thread& thread)
{
    // Shared with the thread, so the flag outlives this call.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread = std::thread([&server, ended] {
        server.listen_after_bind();
        *ended = true;
    });
    while (!server.is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !*ended;
}

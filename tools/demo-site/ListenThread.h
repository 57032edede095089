#pragma once

#include <thread>

namespace httplib
{
class Server;
}

// Runs the accept loop of a server already bound to its port on thread, and returns once it
// runs (Stop() only reaches a server whose loop runs); false when the loop ended at once.
bool ListenOnThread(httplib::Server& server, std::thread& thread);

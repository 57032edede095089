#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QString>

// Hand-over from worker threads to the user-interface (main) thread.
//
// Workers run on a snapshot of their request and share only a TWorkerLink with the
// component that started them. When the component aborts or dies it detaches the link
// (on the main thread); every hand-over checks the link on the main thread, right before
// it would call into the component, so no handler runs after the detach and the worker
// never touches a freed component.
class TWorkerLink final
{
public:
    void Detach() { FDetached.store(true); }
    bool IsDetached() const { return FDetached.load(); }

private:
    std::atomic<bool> FDetached{false};
};
using TWorkerLinkPtr = std::shared_ptr<TWorkerLink>;

// Runs fn on the main thread and waits until it returned. Called on the main thread it
// runs fn at once. Returns false, without running fn, when the link was detached (checked
// on the main thread) or there is no application object.
bool RunInMainThread(const TWorkerLinkPtr& link, const std::function<void()>& fn);
// Queues fn to the main thread; it runs there later unless the link was detached by then.
void PostToMainThread(const TWorkerLinkPtr& link, std::function<void()> fn);

// A worker's log handler, which runs on the worker thread, tied to its link: Detach waits
// for a log call in progress, and none starts afterwards, so the handler's owner may go
// away right after it detached.
class TWorkerLog final
{
public:
    using THandler = std::function<void(const QString& line)>;

    TWorkerLog(TWorkerLinkPtr link, THandler handler) : FLink(std::move(link)), FHandler(std::move(handler)) {}
    void Write(const QString& line);
    // Detaches the link.
    void Detach();

private:
    const TWorkerLinkPtr FLink;
    const THandler FHandler;
    std::mutex FLock;
};
using TWorkerLogPtr = std::shared_ptr<TWorkerLog>;

// Runs the main thread's event loop until done() holds. Only for the components whose
// documented "wait" switch makes a start call return after the request ended: their result
// arrives through the event loop, so waiting for it on the main thread means running it.
// A handler run meanwhile may free the caller, so done() must not touch it (check a
// shared flag or a weak pointer instead).
void WaitInEventLoop(const std::function<bool()>& done);

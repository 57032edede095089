/*
 * Frees a finished encoder on a detached thread, then posts the output file name to the finished
 * handler on the main thread. A mutex-guarded count of started helpers lets WaitForAll block until
 * every helper has destroyed its object.
 */
#include "convert/FreeFFVCLThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <malloc.h>

#include "convert/FFEncoder.h"

namespace
{
std::mutex GMutex;
std::condition_variable GEnded;
// Helpers started and not yet ended. It is raised before the thread exists and lowered only after
// self.reset(), so WaitForAll never returns while an encoder is still being released.
int GRunning = 0;
} // namespace

TFreeFFVCLThread::TFreeFFVCLThread(std::unique_ptr<TFFEncoder> aFFVCL, TOnConvertFinished aOnConvertFinishedEvent,
                                   int aIndex, TWorkerLinkPtr aLink)
    : FFFVCL(std::move(aFFVCL)), FIndex(aIndex), FOnConvertFinishedEvent(std::move(aOnConvertFinishedEvent)),
      FLink(std::move(aLink))
{}

TFreeFFVCLThread::~TFreeFFVCLThread() = default;

void TFreeFFVCLThread::Start(std::unique_ptr<TFreeFFVCLThread> thread)
{
    {
        const std::lock_guard lock(GMutex);
        ++GRunning;
    }
    std::thread([self = std::move(thread)]() mutable {
        self->Execute();
        self.reset();
        const std::lock_guard lock(GMutex);
        --GRunning;
        GEnded.notify_all();
    }).detach();
}

void TFreeFFVCLThread::WaitForAll()
{
    std::unique_lock lock(GMutex);
    GEnded.wait(lock, [] { return GRunning == 0; });
}

void TFreeFFVCLThread::Execute()
{
    QString fileName;
    if (FFFVCL) {
        fileName = FFFVCL->OutputOptions(FIndex, 0).FileName;
        FFFVCL->ClearTasks();
        FFFVCL.reset();
        // The run's threads freed megabytes in allocator arenas of their own, which keep
        // them from the system otherwise; each new run's threads may take another arena.
        malloc_trim(0);
    }
    // The handler is copied into the posted call because this object is freed as soon as Execute
    // returns.
    if (FOnConvertFinishedEvent)
        PostToMainThread(FLink, [handler = FOnConvertFinishedEvent, fileName] { handler(fileName); });
}

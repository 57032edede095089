/*
 * Hands work from worker threads to the main thread and ties a worker's log handler to its link.
 * RunInMainThread calls directly when already on the main thread and otherwise blocks on a queued
 * call to the application object. PostToMainThread queues without waiting. Both check the link
 * again inside the call, on the main thread, so a detach made while the call waited still stops
 * it.
 */
#include "common/MainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

namespace
{
bool OnMainThread(QCoreApplication* app)
{
    return QThread::currentThread() == app->thread();
}
} // namespace

bool RunInMainThread(const TWorkerLinkPtr& link, const std::function<void()>& fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || (link && link->IsDetached()))
        return false;
    // This stays false when the inner check finds the link detached, so the caller can tell that
    // fn was skipped.
    bool ran = false;
    auto call = [&] {
        // Checked again here: the component may have detached while this call waited.
        if (link && link->IsDetached())
            return;
        fn();
        ran = true;
    };
    if (OnMainThread(app))
        call();
    else
        QMetaObject::invokeMethod(app, call, Qt::BlockingQueuedConnection);
    return ran;
}

void PostToMainThread(const TWorkerLinkPtr& link, std::function<void()> fn)
{
    if (link && link->IsDetached())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [link, fn = std::move(fn)] {
            if (!link || !link->IsDetached())
                fn();
        },
        Qt::QueuedConnection);
}

void TWorkerLog::Write(const QString& line)
{
    const std::lock_guard guard(FLock);
    if (FHandler && !FLink->IsDetached())
        FHandler(line);
}

void TWorkerLog::Detach()
{
    const std::lock_guard guard(FLock);
    FLink->Detach();
}

void WaitInEventLoop(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

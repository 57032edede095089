/*
 * Runs one HTTP transfer on a detached thread and hands its outcome back to the main thread. Start
 * creates the shared worker, counts it in a global tally and gives the thread its own shared_ptr
 * copy. Execute runs the TTransfer, stores the size, the error and the decoded text answer, and
 * then queues the end handler with another reference, so the object outlives its thread. Detach
 * clears the result and cuts the log off.
 */
#include "download/HttpDownloadThread.h"

#include <thread>

namespace
{
// Counts threads from Start until Execute returns; it is atomic because the decrement runs on the
// worker thread.
std::atomic<int> GRunning{0};
} // namespace

std::shared_ptr<THttpDownloadThread> THttpDownloadThread::Start(TTransferRequest request, THttpCharset charset,
                                                                TProgressHandler progress, TStateHandler stateChange,
                                                                TWorkerLog::THandler onLog, TEndHandler onEnded)
{
    auto worker = std::make_shared<THttpDownloadThread>(std::move(request), charset, std::move(progress),
                                                        std::move(stateChange), std::move(onLog), std::move(onEnded));
    ++GRunning;
    // The lambda holds a shared_ptr, so the worker stays alive even when the caller drops its own
    // pointer.
    std::thread([worker] {
        worker->Execute();
        --GRunning;
    }).detach();
    return worker;
}

THttpDownloadThread::THttpDownloadThread(TTransferRequest request, THttpCharset charset, TProgressHandler progress,
                                         TStateHandler stateChange, TWorkerLog::THandler onLog, TEndHandler onEnded)
    : FRequest(std::move(request)), FCharset(charset), FTProgress(std::move(progress)),
      FTStateChange(std::move(stateChange)), FOnEnded(std::move(onEnded)),
      FLog(std::make_shared<TWorkerLog>(FLink, std::move(onLog)))
{}

int THttpDownloadThread::RunningCount()
{
    return GRunning.load();
}

void THttpDownloadThread::Detach()
{
    FTResult = false;
    FLog->Detach();
}

void THttpDownloadThread::Execute()
{
    FLog->Write(QStringLiteral("URL: ") + QString::fromUtf8(FRequest.URL));
    FLog->Write(FRequest.PostBody.isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST"));
    const QString url = QString::fromUtf8(FRequest.URL); // once, not per chunk
    // The callback captures transfer by reference; that only works because it is called during
    // transfer.Run, while transfer is still in scope.
    TTransfer transfer(FRequest, FLink, FLog, [this, &transfer, &url](qint64, qint64 readed) {
        if (FTProgress)
            FTProgress(url, transfer.ContentLength(), readed, transfer.ResumedFrom());
        // The progress handler may have aborted the task.
        if (!FLink->IsDetached() && FTStateChange)
            FTStateChange(KDownloading);
    });
    const bool ok = transfer.Run();
    FTFileSize = transfer.ContentLength();
    FTError = transfer.Error();
    // Only a successful text transfer keeps a body; a file transfer leaves both text results
    // empty.
    if (ok && !FRequest.ToFile) {
        FTBytesResult = transfer.Text();
        FTStringResult = DecodeHttpBody(FTBytesResult, FCharset);
    }
    // A worker detached during the transfer keeps the false result that Detach set, so a late
    // success is not reported.
    if (!FLink->IsDetached())
        FTResult = ok;
    FLog->Write(ok ? QStringLiteral("Transfer ok") : QStringLiteral("Transfer failed: ") + FTError.Text);
    // shared_from_this keeps the worker alive until the queued handler has run on the main thread,
    // even though the thread may have ended by then.
    PostToMainThread(FLink, [self = shared_from_this()] {
        if (self->FOnEnded)
            self->FOnEnded(*self);
    });
}

#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QString>
#include <QtGlobal>

#include "common/MainThread.h"
#include "download/DownloadTypes.h"
#include "net/HttpCharset.h"
#include "net/Transfer.h"

// One transfer of a download item: a TTransfer on a thread of its own. The worker runs on
// a snapshot of the request and shares with its starter only this object and its link:
// after Detach none of its handlers runs.
//
// Each 16384-byte chunk is reported to the progress handler and followed by the
// KDownloading state, on the main thread while the worker waits. The end handler is queued
// to the main thread after the last progress call.
class THttpDownloadThread final : public std::enable_shared_from_this<THttpDownloadThread>
{
public:
    // Run on the main thread, the worker waiting. answerFrom: where in the file the body of
    // the answer began (0, or the kept bytes of a resumed transfer).
    using TProgressHandler =
        std::function<void(const QString& url, qint64 totalSize, qint64 readed, qint64 answerFrom)>;
    using TStateHandler = std::function<void(EDownloadState state)>;
    // Queued to the main thread once the body has returned.
    using TEndHandler = std::function<void(const THttpDownloadThread& worker)>;

    // Starts the worker at once (main thread). The log handler runs on the worker thread.
    static std::shared_ptr<THttpDownloadThread> Start(TTransferRequest request, THttpCharset charset,
                                                      TProgressHandler progress, TStateHandler stateChange,
                                                      TWorkerLog::THandler onLog, TEndHandler onEnded);

    // Main thread: from now on no handler of this worker runs; it stops at its next check.
    void Detach();

    // Read on the main thread in the end handler.
    const TTransferRequest& Request() const { return FRequest; }
    bool Result() const { return FTResult.load(); }
    qint64 FileSize() const { return FTFileSize; } // Content-Length of the answer, 0 without one
    const QString& StringResult() const { return FTStringResult; }
    const QByteArray& BytesResult() const { return FTBytesResult; } // the text answer as it came
    const TTransferError& Error() const { return FTError; }

    // Workers whose thread has not returned yet, detached ones included.
    static int RunningCount();

    THttpDownloadThread(TTransferRequest request, THttpCharset charset, TProgressHandler progress,
                        TStateHandler stateChange, TWorkerLog::THandler onLog, TEndHandler onEnded);
    Q_DISABLE_COPY_MOVE(THttpDownloadThread)

private:
    void Execute();

    const TTransferRequest FRequest;
    const THttpCharset FCharset;
    const TProgressHandler FTProgress;
    const TStateHandler FTStateChange;
    const TEndHandler FOnEnded;
    const TWorkerLinkPtr FLink = std::make_shared<TWorkerLink>();
    const TWorkerLogPtr FLog;

    std::atomic<bool> FTResult{false};
    qint64 FTFileSize = 0;
    QString FTStringResult;
    QByteArray FTBytesResult;
    TTransferError FTError;
};

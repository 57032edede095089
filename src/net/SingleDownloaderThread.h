#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "common/MainThread.h"
#include "net/HttpCharset.h"
#include "net/SingleDownloader.h"
#include "net/Transfer.h"

// Splits a request address into the secure flag, the host (with a port, when one is
// written) and the path with its query. The scheme "http://" and then "https://" are
// removed (letter case ignored); without a "/" after the scheme host and path are empty.
void ParseRequestURL(const QString& url, bool& secure, QString& host, QString& path);

struct TSingleDownloadResult
{
    bool Result = false;
    bool ToFile = false;
    QString FileName;
    qint64 FileSize = 0; // the Content-Length, 0 without one
    QString StringResult;
    TTransferError Error;
};

// What a request shares with its component: the link that detaches it, the log that stops
// with it and the completion flag (main thread only).
struct TSingleDownloadState
{
    TWorkerLinkPtr Link = std::make_shared<TWorkerLink>();
    TWorkerLogPtr Log;
    bool Finished = false;
};

// The worker of one TSingleDownloader request: a TTransfer on a thread of its own. It never
// touches the component: progress goes through the link (blocking), the result is queued
// through it, and the thread frees the worker when its body ends.
class TSingleDownloaderThread final
{
public:
    using TOnDone = std::function<void(const TSingleDownloadResult& result)>;

    TSingleDownloaderThread(QString url, TTransferRequest request, THttpCharset charset, TOnProgressEvent progress,
                            std::shared_ptr<TSingleDownloadState> state, TOnDone onDone);

    // Runs the body on a new thread, which owns and frees the worker.
    static void Start(std::unique_ptr<TSingleDownloaderThread> thread);

    const TTransferRequest& Request() const { return FRequest; }
    qint64 BytesReaded() const { return FBytesReaded; }
    qint64 BytesToRead() const { return FBytesToRead; }
    bool HttpSSL() const { return FHttpSSL; }

private:
    void Execute();
    TSingleDownloadResult Perform();

    const QString FURL;
    TTransferRequest FRequest;
    const THttpCharset FCharset;
    const TOnProgressEvent FTProgress;
    const std::shared_ptr<TSingleDownloadState> FState;
    const TOnDone FOnDone;

    qint64 FBytesToRead = 0;
    qint64 FBytesReaded = 0;
    bool FHttpSSL = false;
};

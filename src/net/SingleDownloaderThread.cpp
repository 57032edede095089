/*
 * Runs one TSingleDownloader request as a TTransfer on a detached std::thread and delivers the
 * outcome as a TSingleDownloadResult posted to the main thread through the shared link. Start
 * hands ownership of the worker to the thread. Execute runs Perform there and posts onDone.
 * Perform parses the address, builds the encoded URL, runs the transfer and decodes a text body.
 * Progress reaches the main thread only when a handler was given.
 */
#include "net/SingleDownloaderThread.h"

#include <climits>
#include <system_error>
#include <thread>

#include <QUrl>

#include "common/TextFunctions.h"

namespace
{
int ClampToInt(qint64 value)
{
    // A body of 3 GB is reported as INT_MAX, the largest value the int-based events carry.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// libcurl wants a valid URL; text with blanks or non-ASCII letters is percent-encoded
// (escapes already present stay as they are).
QByteArray EncodedUrl(const QString& url)
{
    for (const QChar c : url)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return QUrl(url, QUrl::TolerantMode).toEncoded();
    return url.toLatin1();
}
} // namespace

void ParseRequestURL(const QString& url, bool& secure, QString& host, QString& path)
{
    QString rest = url;
    secure = false;
    if (StartsWithText(rest, QStringLiteral("http://")))
        rest.remove(0, 7);
    if (StartsWithText(rest, QStringLiteral("https://"))) {
        rest.remove(0, 8);
        secure = true;
    }
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0) {
        host.clear();
        path.clear();
        return;
    }
    host = rest.left(slash);
    path = rest.mid(slash);
}

TSingleDownloaderThread::TSingleDownloaderThread(QString url, TTransferRequest request, THttpCharset charset,
                                                 TOnProgressEvent progress, std::shared_ptr<TSingleDownloadState> state,
                                                 TOnDone onDone)
    : FURL(std::move(url)), FRequest(std::move(request)), FCharset(charset), FTProgress(std::move(progress)),
      FState(std::move(state)), FOnDone(std::move(onDone))
{}

void TSingleDownloaderThread::Start(std::unique_ptr<TSingleDownloaderThread> thread)
{
    // Link and onDone are copied first because the worker is moved into the lambda; if std::thread
    // throws, that lambda and the worker with it are already gone.
    const TWorkerLinkPtr link = thread->FState->Link;
    const TOnDone onDone = thread->FOnDone;
    try {
        std::thread([worker = std::move(thread)] { worker->Execute(); }).detach();
    } catch (const std::system_error&) {
        TSingleDownloadResult failed;
        failed.Error = MakeTransferError(ETransferError::CannotStart, QStringLiteral("cannot start a thread"));
        // The failure still arrives on the main thread, the same way every other result does.
        PostToMainThread(link, [onDone, failed] { onDone(failed); });
    }
}

void TSingleDownloaderThread::Execute()
{
    const TSingleDownloadResult result = Perform();
    // The callback captures a copy of the result, since the worker is freed once this thread's
    // body returns.
    PostToMainThread(FState->Link, [onDone = FOnDone, result] { onDone(result); });
}

TSingleDownloadResult TSingleDownloaderThread::Perform()
{
    TSingleDownloadResult result;
    result.ToFile = FRequest.ToFile;
    result.FileName = FRequest.FileName;
    TWorkerLog& log = *FState->Log;

    bool secure = false;
    QString host;
    QString path;
    ParseRequestURL(FURL, secure, host, path);
    FHttpSSL = secure;
    log.Write(QStringLiteral("ParseURL: ") + FURL);
    log.Write(QStringLiteral("ParseURL: ") + host);
    log.Write(QStringLiteral("ParseURL: ") + path);
    if (host.isEmpty()) {
        result.Error = MakeTransferError(ETransferError::BadAddress,
                                         QStringLiteral("No host, or no path after the host (write at least \"/\")"));
        log.Write(result.Error.Text);
        return result;
    }
    log.Write(FRequest.PostBody.isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST"));
    // The port written in the host part is kept, so it is honoured.
    FRequest.URL = EncodedUrl((secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host + path);
    log.Write(QStringLiteral("HttpOpenRequest ok!"));

    // Without a progress handler no chunk goes to the main thread: each hand-over waits for it.
    TTransfer::TChunkReport report;
    // The report is built before the TTransfer exists, so it reaches the transfer through this
    // pointer. The pointer is set once the transfer is constructed and is only read while Run
    // executes.
    const TTransfer* running = nullptr;
    if (FTProgress)
        report = [this, &running](qint64 chunk, qint64 readed) {
            // These counters are written on the worker thread for the handler, which receives this
            // worker as its sender.
            FBytesToRead = chunk;
            FBytesReaded = readed;
            FTProgress(this, ClampToInt(running->ContentLength()), ClampToInt(readed));
        };
    TTransfer transfer(FRequest, FState->Link, FState->Log, std::move(report));
    running = &transfer;
    result.Result = transfer.Run();
    result.Error = transfer.Error();
    result.FileSize = transfer.ContentLength();
    // A file result carries no text, and a failed text request leaves StringResult empty.
    if (result.Result && !result.ToFile)
        result.StringResult = DecodeHttpBody(transfer.Text(), FCharset);
    return result;
}

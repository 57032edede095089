/*
 * Fetches one page on a detached standard thread through TTransfer and posts the decoded text, or
 * the error, back to the main thread through the shared worker link. The thread holds its own
 * copies of the request and both handlers, so Start returns at once and the caller keeps nothing
 * but the link.
 */
#include "video/IdhttpDownloadThread.h"

#include <thread>

#include "common/DebugLog.h"
#include "net/Transfer.h"

namespace
{
// The page text in the charset the server named: Latin-1 when it says so, UTF-8 otherwise.
QString DecodePage(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray type = contentType.toLower();
    // Only these three names select Latin-1; a missing charset, or any other name, decodes the
    // body as UTF-8.
    if (type.contains("iso-8859-1") || type.contains("latin1") || type.contains("windows-1252"))
        return QString::fromLatin1(body);
    return QString::fromUtf8(body);
}
} // namespace

void TIdhttpDownloadThread::Start(const QString& url, TWorkerLinkPtr link, TOnDoneString onDoneString,
                                  TOnFailed onFailed)
{
    TTransferRequest request;
    request.URL = url.toUtf8();
    request.AcceptTypes = QStringLiteral("*/*");
    request.Agent = QString::fromLatin1(KUserAgent);
    std::thread([url, request = std::move(request), link = std::move(link), onDoneString = std::move(onDoneString),
                 onFailed = std::move(onFailed)]() mutable {
        TTransfer transfer(std::move(request), link);
        if (!transfer.Run()) {
            TTransferError error = transfer.Error();
            // The URL is put in front of the error text so that a shown message names the page
            // that failed.
            error.Text = QStringLiteral("%1: %2").arg(url, error.Text);
            PostToMainThread(link, [onFailed = std::move(onFailed), error] {
                if (onFailed)
                    onFailed(error);
            });
            return;
        }
        DebugLog::LogTag(QStringLiteral("YoutubeFLVGet"),
                         QStringLiteral("%1: %2 bytes").arg(url, QString::number(transfer.Received())));
        PostToMainThread(
            link, [onDoneString = std::move(onDoneString), text = DecodePage(transfer.Text(), transfer.ContentType())] {
                if (onDoneString)
                    onDoneString(text);
            });
    }).detach();
}

#include "net/SingleDownloader.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <QUrl>

#include "common/NameValueList.h"
#include "common/TextFunctions.h"
#include "common/UrlFunctions.h"
#include "net/CurlGlobal.h"
#include "net/FilePostGen.h"
#include "net/TransferReply.h"

namespace
{
int ClampToInt(qint64 value)
{
    return static_cast<int>(std::min<qint64>(value, INT_MAX));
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

// Logs the address and the verb and starts the transfer; an address without a host fails
// without one.
std::shared_ptr<TTransferReply> StartRequest(const QString& url, TTransferRequest request, const TOnLog& onLog)
{
    const auto log = [&onLog](const QString& line) {
        if (onLog)
            onLog(line);
    };
    bool secure = false;
    QString host;
    QString path;
    ParseRequestURL(url, secure, host, path);
    log(QStringLiteral("ParseURL: ") + url);
    log(QStringLiteral("ParseURL: ") + host);
    log(QStringLiteral("ParseURL: ") + path);
    if (host.isEmpty()) {
        const TTransferError error = MakeTransferError(
            ETransferError::BadAddress, QStringLiteral("No host, or no path after the host (write at least \"/\")"));
        log(error.Text);
        return TTransferReply::Failed(error);
    }
    log(request.PostBody.isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST"));
    // The port written in the host part is kept, so it is honoured.
    request.URL = EncodedUrl((secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host + path);
    log(QStringLiteral("HttpOpenRequest ok!"));
    return TTransferReply::Start(std::move(request), onLog);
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

TSingleDownloader::TSingleDownloader()
{
    EnsureCurlGlobalInit();
}

TSingleDownloader::~TSingleDownloader()
{
    Abort();
}

void TSingleDownloader::GetString()
{
    Start(false);
}

void TSingleDownloader::GetFile()
{
    Start(true);
}

void TSingleDownloader::Start(bool toFile)
{
    if (FReply)
        return;
    FAbort = false;
    FLastError = {};
    TTransferRequest request = TransferRequestOf(*this, toFile, ContentType);
    request.AllowEmpty = toFile; // an empty file is a file; an empty text is no answer
    if (!StartsWithText(URL, QStringLiteral("https://")) && !UseCache)
        request.Headers << QStringLiteral("Cache-Control: no-cache") << QStringLiteral("Pragma: no-cache");

    const QString fileName = request.FileName;
    FReply = StartRequest(URL, std::move(request), OnLog);
    const std::weak_ptr<TTransferReply> running = FReply;
    TTransferReply* reply = FReply.get();
    // Only the reply is touched in a progress event: its handler may abort the request or
    // destroy the component. The reply goes with the component, so `this` is alive whenever
    // the end runs.
    if (const TOnProgressEvent handler = OnProgress)
        QObject::connect(reply, &TTransferReply::progress, [reply, handler](qint64 received, qint64 total) {
            handler(reply, ClampToInt(total), ClampToInt(received));
        });
    QObject::connect(reply, &TTransferReply::finished,
                     [this, toFile, fileName, charset = HttpCharset] { RequestEnded(toFile, fileName, charset); });

    // A handler run while waiting may abort the request or even destroy the component, and
    // either drops the reply, which ends the wait.
    if (WaitThread)
        WaitInEventLoop([running] { return running.expired(); });
}

void TSingleDownloader::RequestEnded(bool toFile, const QString& fileName, THttpCharset charset)
{
    const std::shared_ptr<TTransferReply> reply = std::exchange(FReply, nullptr);
    FLastError = reply->Result();
    FResult = !FLastError.IsError();
    // The events come last, from copies: a handler may start the next request or destroy
    // the component.
    if (!FResult) {
        if (const TSingleDownloaderNotify handler = OnError)
            handler(this);
    } else if (toFile) {
        if (const TOnDoneFileEvent handler = OnDoneFile)
            handler(this, fileName, ClampToInt(reply->ContentLength()));
    } else if (const TOnDoneStringEvent handler = OnDoneString) {
        handler(this, DecodeHttpBody(reply->Text(), charset));
    }
}

void TSingleDownloader::Abort()
{
    if (!FReply)
        return;
    FReply.reset(); // stops the transfer and raises nothing of it
    FResult = false;
    FAbort = true;
    FLastError = MakeTransferError(ETransferError::Aborted, QStringLiteral("stopped"));
}

void TSingleDownloader::SetPostValues(const TNameValueList& slValues)
{
    QString query;
    for (int i = 0; i < slValues.Count(); ++i) {
        if (i > 0)
            query += u'&';
        query += slValues.Names(i) + u'=' + EncodeURLTextAnsi(slValues.ValueFromIndex(i));
    }
    PostQuery = query;
}

void TSingleDownloader::SetUploadFiles(const TNameValueList& slValues, const TNameValueList* slFiles)
{
    TFilePostGen gen;
    gen.Make(slValues, slFiles);
    ContentType = gen.Headers();
    PostQuery = gen.PostData();
}

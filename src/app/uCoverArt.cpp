#include "app/uCoverArt.h"

#include <algorithm>
#include <utility>

#include <QUrl>

#include "common/DebugLog.h"
#include "convert/CoverPicture.h"
#include "net/TransferReply.h"

namespace
{
constexpr int KCoverSeconds = 30;
} // namespace

QString CoverUrl(const QString& pattern, const QString& videoId)
{
    if (pattern.isEmpty() || videoId.isEmpty())
        return {};
    QString url = pattern;
    return url.replace(QStringLiteral("%s"), QString::fromLatin1(QUrl::toPercentEncoding(videoId)));
}

std::shared_ptr<TCoverFetch> TCoverFetch::Start(const QString& url)
{
    std::shared_ptr<TCoverFetch> fetch(new TCoverFetch);
    if (url.isEmpty()) {
        fetch->FDone = true;
        return fetch;
    }
    TTransferRequest request;
    request.URL = QUrl(url).toEncoded();
    request.AcceptTypes = QStringLiteral("image/*");
    request.Limits = DefaultTransferLimits();
    request.Limits.MaxTextSize = KMaxCoverSize;
    // A picture is small, and the tags wait for it: a server that cannot send it at a few
    // KiB/s, or within half a minute, is not waited for.
    request.Limits.ConnectTimeoutSeconds = std::min(request.Limits.ConnectTimeoutSeconds, 10);
    request.Limits.StallSeconds = std::min(request.Limits.StallSeconds, 10);
    request.Limits.StallBytesPerSecond = std::max(request.Limits.StallBytesPerSecond, 4096);
    request.Limits.TotalSeconds = KCoverSeconds;
    fetch->FTransfer = TTransferReply::Start(std::move(request));
    // The reply goes with the fetch and raises nothing once dropped: the fetch is alive
    // whenever its end runs.
    TCoverFetch* self = fetch.get();
    QObject::connect(self->FTransfer.get(), &TTransferReply::finished, [self, url] {
        const TTransferReply& reply = *self->FTransfer;
        const QString problem = reply.Result().IsError() ? reply.Result().Text : CoverProblem(reply.Text());
        if (!problem.isEmpty())
            DebugLog::LogTag(QStringLiteral("Cover"), QStringLiteral("no cover from %1: %2").arg(url, problem));
        const QByteArray picture = problem.isEmpty() ? reply.Text() : QByteArray();
        self->Done(picture);
    });
    return fetch;
}

void TCoverFetch::WhenDone(TOnPicture then)
{
    if (FDone)
        then(FPicture);
    else
        FThen = std::move(then);
}

void TCoverFetch::Done(const QByteArray& picture)
{
    FDone = true;
    FPicture = picture;
    FTransfer.reset();
    if (FThen)
        std::exchange(FThen, nullptr)(FPicture);
}

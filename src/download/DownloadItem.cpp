#include "download/DownloadItem.h"

#include <algorithm>
#include <limits>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include "common/MainThread.h"
#include "net/RetryPolicy.h"
#include "net/TransferReply.h"
#include "video/YoutubeFLVGet.h"

// The resolver's handlers reach the item through this link, which the item cuts when it
// lets the resolver go: a resolver may be retired from inside one of its own events.
struct TDownloadItem::TResolverLink
{
    TDownloadItem* Item = nullptr;
};

TDownloadItem::TDownloadItem() = default;

TDownloadItem::~TDownloadItem()
{
    FDestroyFlag = true;
    RetireResolver();
    DetachWorker();
}

TYoutubeFLVGet* TDownloadItem::FLVGet()
{
    // Made when first needed: a list of many tasks would otherwise hold a resolver each.
    if (!FFLVGet)
        MakeResolver();
    return FFLVGet.get();
}

void TDownloadItem::MakeResolver()
{
    auto link = std::make_shared<TResolverLink>();
    link->Item = this;
    FResolverLink = link;
    FFLVGet = std::make_shared<TYoutubeFLVGet>();
    FFLVGet->OnURIGot = [link](const QString& url, int) {
        if (link->Item)
            link->Item->StreamAddressGot(url);
    };
    // The resolver may still find an address after a bad response (its fallback request),
    // so the task fails here but keeps listening.
    FFLVGet->OnBadResponse = [link](const QString&) {
        if (link->Item && link->Item->FResolving)
            link->Item->Fail(MakeTransferError(ETransferError::NoStreamAddress,
                                               QStringLiteral("the video information was refused")));
    };
    FFLVGet->OnResolveFailed = [link](const QString&) {
        if (link->Item)
            link->Item->ResolveFailed();
    };
    FFLVGet->OnBeforeGet = FOnBeforeFlvGet;
}

void TDownloadItem::RetireResolver()
{
    if (!FFLVGet)
        return;
    FResolverLink->Item = nullptr;
    // Freed from the event loop, not here: this may run inside one of its events. Freeing
    // it cancels its request.
    PostToMainThread(nullptr, [resolver = std::move(FFLVGet)] {});
}

void TDownloadItem::SetOnBeforeFlvGet(const TOnBeforeFlvGet& handler)
{
    FOnBeforeFlvGet = handler;
    if (FFLVGet)
        FFLVGet->OnBeforeGet = handler;
}

void TDownloadItem::Download()
{
    CancelRetry();
    FTry = 1;
    FReResolved = false;
    Begin();
}

void TDownloadItem::Begin()
{
    if (URL.isEmpty()) {
        Fail(MakeTransferError(ETransferError::BadAddress, QStringLiteral("no address")));
        return;
    }
    if (FURLOrg.isEmpty())
        FURLOrg = URL;
    // An answer of an earlier resolution must not redirect this run.
    StopResolving();
    if (!FileName.isEmpty())
        QDir().mkpath(QFileInfo(FileName).absolutePath());
    if (RedirectOptions.YesINeedRedirect)
        DownloadType = KString;
    if (DownloadType == KFile)
        DownloadToFile();
    else
        DownloadToString();
}

void TDownloadItem::DownloadToFile()
{
    StartTransfer(true);
}

void TDownloadItem::DownloadToString()
{
    StartTransfer(false);
}

void TDownloadItem::StartTransfer(bool toFile)
{
    if (FTransfer)
        return;
    FAbort = false;
    FLastError = {};
    TTransferRequest request = TransferRequestOf(*this, toFile);
    request.URL = URL.toUtf8();
    // A task started again (a retry, a restored list) goes on where it stopped.
    request.Resume = toFile;
    FRate.Restart();
    ++FTransferNumber;
    FAnswerFrom = 0;
    FBytesReaded = 0;
    FTotalSize = 0;
    Log(QStringLiteral("URL: ") + URL);
    Log(request.PostBody.isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST"));
    const QString fileName = request.FileName;
    FTransfer = TTransferReply::Start(std::move(request), OnLog);
    TTransferReply* reply = FTransfer.get();
    const std::weak_ptr<int> alive = FAlive;
    // The reply goes with the item and raises nothing once dropped, so `this` is alive
    // whenever its handlers run.
    QObject::connect(reply, &TTransferReply::progress, [this, reply, alive, url = URL](qint64 readed, qint64 total) {
        FAnswerFrom = reply->ResumedFrom();
        FBytesReaded = readed;
        FTotalSize = total;
        FRate.Add(readed, TransferClockMs());
        if (OnProgress)
            OnProgress(this, url, total, readed);
        // The progress handler may have removed, stopped or restarted the task.
        if (!alive.expired() && FTransfer.get() == reply)
            SetDownloadState(KDownloading);
    });
    QObject::connect(reply, &TTransferReply::finished,
                     [this, toFile, fileName, charset = FHttpCharset] { TransferEnded(toFile, fileName, charset); });

    SetDownloadState(KBeforeConnecting);
    if (WaitThread)
        WaitInEventLoop([this, alive, reply] { return alive.expired() || FTransfer.get() != reply; });
}

double TDownloadItem::Speed() const
{
    return FTransfer ? FRate.BytesPerSecond(TransferClockMs()) : 0;
}

qint64 TDownloadItem::SecondsLeft() const
{
    return FTransfer ? FRate.SecondsLeft(FTotalSize, TransferClockMs()) : -1;
}

void TDownloadItem::SetDownloadState(EDownloadState state)
{
    if (state == FDownloadState || FDestroyFlag)
        return;
    FDownloadState = state;
    if (OnStateChanged)
        OnStateChanged(this, URL, state);
}

void TDownloadItem::Fail(const TTransferError& error)
{
    FLastError = error;
    Log(QStringLiteral("Failed: ") + error.Text);
    SetDownloadState(KFailed);
}

void TDownloadItem::Log(const QString& line) const
{
    if (OnLog)
        OnLog(line);
}

void TDownloadItem::TransferEnded(bool toFile, const QString& fileName, THttpCharset charset)
{
    // Kept while the handlers run, which may drop the item's hold of it.
    const std::shared_ptr<TTransferReply> reply = FTransfer;
    const std::weak_ptr<int> alive = FAlive;
    // A handler may remove the task or restart it: then this end is no longer its business.
    auto stillMine = [&] { return !alive.expired() && FTransfer == reply; };

    const bool result = !reply->Result().IsError();
    Log(result ? QStringLiteral("Transfer ok") : QStringLiteral("Transfer failed: ") + reply->Result().Text);
    Log(QStringLiteral("Finished"));
    if (result && toFile) {
        if (OnDoneFile && reply->ContentLength() > 0) {
            OnDoneFile(this, URL, fileName, reply->ContentLength());
            if (!stillMine())
                return;
        }
    } else if (result) {
        FResultString = DecodeHttpBody(reply->Text(), charset);
        Log(FResultString);
        if (!RedirectOptions.YesINeedRedirect && OnDoneString) {
            OnDoneString(this, URL, FResultString);
            if (!stillMine())
                return;
        }
    } else {
        FLastError = reply->Result();
        if (!FAbort) {
            // The task is free for its next try.
            FTransfer.reset();
            if (ScheduleRetry(toFile ? ERetryStep::FileTransfer : ERetryStep::TextTransfer))
                return;
        }
        if (OnError && !FAbort) {
            FTransfer.reset();
            OnError(this);
            return;
        }
    }
    FTransfer.reset();
    if (RedirectOptions.YesINeedRedirect)
        RunRedirect();
    else if (result)
        SetDownloadState(KFinished);
    else
        Fail(FLastError);
}

bool TDownloadItem::ScheduleRetry(ERetryStep step)
{
    const TRetryPolicy policy = DefaultRetryPolicy();
    // A stream address that expired is worth one new resolution per start.
    const bool resolve = step == ERetryStep::FileTransfer && IsExpiredAddress(FLastError) &&
                         OrgRedirectOptions.YesINeedRedirect && OrgRedirectOptions.RedirectTheme == KYouTube &&
                         !FReResolved;
    if (FTry >= policy.Tries || !(resolve || IsRetryable(FLastError)))
        return false;
    const double jitter = QRandomGenerator::global()->generateDouble() * 2 - 1;
    const qint64 wait = RetryWaitTaken(RetryWaitMs(policy, FTry, FLastError.RetryAfterSeconds, jitter));
    ++FTry;
    FRetryStep = resolve ? ERetryStep::FromStart : step;
    FRetryWait = {FTry, policy.Tries, FLastError.Text, QDeadlineTimer(std::max<qint64>(0, wait))};
    Log(QStringLiteral("Retrying in %1 ms (try %2 of %3): %4")
            .arg(wait)
            .arg(FTry)
            .arg(policy.Tries)
            .arg(FLastError.Text));
    // A timer on the main thread: Stop cancels it, and no worker sleeps through an abort.
    if (!FRetryTimer) {
        FRetryTimer = std::make_unique<QTimer>();
        FRetryTimer->setSingleShot(true);
        QObject::connect(FRetryTimer.get(), &QTimer::timeout, [this] { RetryNow(); });
    }
    FRetryTimer->start(static_cast<int>(std::clamp<qint64>(wait, 0, std::numeric_limits<int>::max())));
    // The task stays at work for the scheduler while it waits.
    const std::weak_ptr<int> alive = FAlive;
    SetDownloadState(KBeforeConnecting);
    if (!alive.expired() && OnRetryWait)
        OnRetryWait(this);
    return true;
}

void TDownloadItem::RetryNow()
{
    FRetryWait = {};
    switch (FRetryStep) {
    case ERetryStep::FileTransfer:
        StartTransfer(true);
        break;
    case ERetryStep::TextTransfer:
        StartTransfer(false);
        break;
    case ERetryStep::StreamAddress:
        ResolveStreamAddress();
        break;
    case ERetryStep::FromStart:
        FReResolved = true;
        URL = FURLOrg;
        RedirectOptions = OrgRedirectOptions;
        Begin();
        break;
    }
}

void TDownloadItem::CancelRetry()
{
    if (FRetryTimer)
        FRetryTimer->stop();
    FRetryWait = {};
}

void TDownloadItem::RunRedirect()
{
    RedirectOptions.YesINeedRedirect = false;
    switch (RedirectOptions.RedirectTheme) {
    case KDirect:
        URL = RedirectOptions.RedirectURL;
        DownloadToFile();
        break;
    case KYouTube:
        ResolveStreamAddress();
        break;
    case KCustom: {
        const std::weak_ptr<int> alive = FAlive;
        TRedirOptions options;
        if (OnRedirectEvent) {
            OnRedirectEvent(this, FResultString, URL, options);
            if (alive.expired())
                return;
        }
        RedirectOptions = options;
        Begin();
        break;
    }
    }
}

void TDownloadItem::ResolveStreamAddress()
{
    // The identifier is what follows the first "=" of the address ("...watch?v=ID").
    const qsizetype equals = URL.indexOf(u'=');
    FLVGet()->YoutubeID = equals < 0 ? URL : URL.mid(equals + 1);
    FResolving = true;
    FLVGet()->Get();
}

void TDownloadItem::StreamAddressGot(const QString& url)
{
    if (!FResolving)
        return;
    FResolving = false;
    if (url.isEmpty()) {
        Fail(MakeTransferError(ETransferError::NoStreamAddress, QStringLiteral("the video has no stream address")));
        return;
    }
    URL = url;
    DownloadToFile();
}

void TDownloadItem::ResolveFailed()
{
    if (!FResolving)
        return;
    FResolving = false;
    // A failed request of the resolver keeps its cause, so it is retried like a transfer
    // and, when it gives up, the task names that cause.
    FLastError = FFLVGet->LastError();
    if (FLastError.Kind == ETransferError::NoStreamAddress)
        FLastError.Text = QStringLiteral("no stream address: ") + FLastError.Text;
    if (ScheduleRetry(ERetryStep::StreamAddress))
        return;
    Fail(FLastError);
}

void TDownloadItem::StopResolving()
{
    if (!FResolving)
        return;
    FResolving = false;
    // The old resolver takes its request and every later event with it; the next
    // resolution gets a fresh one.
    RetireResolver();
}

void TDownloadItem::DetachWorker()
{
    FTransfer.reset(); // stops the transfer and raises nothing of it
}

void TDownloadItem::Stop(bool announceAbort)
{
    if (FDownloadState == KFinished)
        return;
    // Detached first, so that no event of the old transfer can reach a handler of the
    // announcements below.
    DetachWorker();
    CancelRetry();
    FAbort = true;
    StopResolving();
    const std::weak_ptr<int> alive = FAlive;
    if (announceAbort) {
        SetDownloadState(KAbort);
        if (alive.expired())
            return;
    }
    SetDownloadState(KReady);
    if (alive.expired())
        return;
    URL = FURLOrg;
    RedirectOptions = OrgRedirectOptions;
}

void TDownloadItem::Abort()
{
    Stop(true);
}

void TDownloadItem::Reset()
{
    Stop(false);
}

void TDownloadItem::ReDownload()
{
    CancelRetry();
    URL = FURLOrg;
    RedirectOptions = OrgRedirectOptions;
    SetDownloadState(KReady);
}

void TDownloadItem::RestoreState(EDownloadState state)
{
    FDownloadState = state;
    if (state == KFinished)
        ProgressPercent = 100;
}

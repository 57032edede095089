#include "net/TransferReply.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace
{
std::atomic<int> GRunningWorkers{0};
} // namespace

// What the worker hands over at the end of its transfer.
struct TTransferReply::TEnd
{
    TTransferError Error;
    QByteArray Text;
    int Status = 0;
    qint64 ContentLength = 0;
    qint64 Received = 0;
    qint64 ResumedFrom = 0;
};

std::shared_ptr<TTransferReply> TTransferReply::Start(TTransferRequest request, TWorkerLog::THandler log)
{
    std::shared_ptr<TTransferReply> reply(new TTransferReply);
    reply->FLog = std::make_shared<TWorkerLog>(reply->FLink, std::move(log));
    ++GRunningWorkers;
    try {
        std::thread([raw = reply.get(), request = std::move(request), link = reply->FLink,
                     log = reply->FLog]() mutable {
            Work(raw, std::move(request), std::move(link), std::move(log));
            --GRunningWorkers;
        }).detach();
    } catch (const std::system_error&) {
        --GRunningWorkers;
        reply->FLog->Detach();
        reply->EndLater(MakeTransferError(ETransferError::CannotStart, QStringLiteral("cannot start a thread")));
    }
    return reply;
}

std::shared_ptr<TTransferReply> TTransferReply::Failed(const TTransferError& error)
{
    std::shared_ptr<TTransferReply> reply(new TTransferReply);
    reply->EndLater(error);
    return reply;
}

TTransferReply::~TTransferReply()
{
    // The worker stops at its next check; a finish still queued goes with this object.
    if (FState == EState::Running)
        FLog->Detach();
}

void TTransferReply::Cancel()
{
    if (FState != EState::Running)
        return;
    FLog->Detach();
    EndLater(MakeTransferError(ETransferError::Aborted, QStringLiteral("stopped"), FStatus));
}

int TTransferReply::RunningWorkers()
{
    return GRunningWorkers.load();
}

void TTransferReply::Work(TTransferReply* reply, TTransferRequest request, TWorkerLinkPtr link, TWorkerLogPtr log)
{
    // The reply is reached only through hand-overs that check the link on the main thread,
    // where the reply detaches it before it stops or goes: it is alive whenever they run.
    TTransfer transfer(std::move(request), link, std::move(log),
                       [reply, &transfer](qint64, qint64 received) { reply->Progressed(transfer, received); });
    transfer.Run();
    TEnd end{transfer.Error(),         transfer.Text(),     transfer.Status(),
             transfer.ContentLength(), transfer.Received(), transfer.ResumedFrom()};
    PostToMainThread(link, [reply, end = std::move(end)] { reply->Ended(end); });
}

void TTransferReply::Progressed(const TTransfer& transfer, qint64 received)
{
    // The worker waits in this hand-over, so the transfer's fields hold still.
    FStatus = transfer.Status();
    FContentLength = transfer.ContentLength();
    FReceived = received;
    FResumedFrom = transfer.ResumedFrom();
    emit progress(received, FContentLength); // last: a handler may drop this reply
}

void TTransferReply::Ended(const TEnd& end)
{
    FResult = end.Error;
    FText = end.Text;
    FStatus = end.Status;
    FContentLength = end.ContentLength;
    FReceived = end.Received;
    FResumedFrom = end.ResumedFrom;
    Finish();
}

void TTransferReply::EndLater(const TTransferError& error)
{
    FResult = error;
    FState = EState::Ending;
    QMetaObject::invokeMethod(this, &TTransferReply::Finish, Qt::QueuedConnection);
}

void TTransferReply::Finish()
{
    if (FState == EState::Finished)
        return;
    FState = EState::Finished;
    emit finished(); // last: a handler may drop this reply
}

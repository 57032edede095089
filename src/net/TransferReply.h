#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>

#include "common/MainThread.h"
#include "net/Transfer.h"

// One TTransfer run on a worker thread of its own, from its start to its end: the shape of
// every background job of the program (see TConversionReply). The worker shares only a
// TWorkerLink with the reply; progress and the end reach the reply through it on the main
// thread. Main thread only.
class TTransferReply final : public QObject
{
    Q_OBJECT

public:
    // Starts the transfer at once. The reply always ends with its finished signal, one whose
    // thread cannot start too. The caller holds the reply: dropping its last copy before the
    // end stops the transfer and raises nothing. The log handler runs on the worker thread.
    static std::shared_ptr<TTransferReply> Start(TTransferRequest request, TWorkerLog::THandler log = nullptr);
    // A request refused before it was made: the reply finishes with error, from the event loop.
    static std::shared_ptr<TTransferReply> Failed(const TTransferError& error);

    ~TTransferReply() override;
    Q_DISABLE_COPY_MOVE(TTransferReply)

    bool IsFinished() const { return FState == EState::Finished; }
    // Kind None: the transfer succeeded (a file target is complete). Read it once finished.
    const TTransferError& Result() const { return FResult; }
    // A text target's body as it came; empty unless the transfer succeeded.
    const QByteArray& Text() const { return FText; }
    // As the transfer last reported them (see TTransfer).
    int Status() const { return FStatus; }
    qint64 ContentLength() const { return FContentLength; }
    qint64 Received() const { return FReceived; }
    qint64 ResumedFrom() const { return FResumedFrom; }
    // Stops the transfer: the reply finishes soon after, from the event loop, as Aborted. A
    // transfer that is still ending (its worker done, its end not yet handed over) finishes
    // as it ended; one whose end was handed over but not yet taken finishes as Aborted even
    // though its file target may already be complete.
    void Cancel();

    // Worker threads that have not returned yet, those of cancelled and dropped replies too.
    static int RunningWorkers();

signals:
    // Per chunk of the body (all chunks of a socket read together), the transfer waiting.
    // total is the Content-Length, 0 without one; received counts a resumed body's kept bytes.
    void progress(qint64 received, qint64 total);
    // Raised once, from the event loop, never inside a call to Start or Cancel. A handler may
    // drop the reply.
    void finished();

private:
    enum class EState
    {
        Running,
        Ending, // the result is decided; finished() is on its way
        Finished,
    };
    struct TEnd;

    TTransferReply() = default;
    static void Work(TTransferReply* reply, TTransferRequest request, TWorkerLinkPtr link, TWorkerLogPtr log);
    void Progressed(const TTransfer& transfer, qint64 received);
    void Ended(const TEnd& end);
    void EndLater(const TTransferError& error);
    void Finish();

    const TWorkerLinkPtr FLink = std::make_shared<TWorkerLink>();
    TWorkerLogPtr FLog; // tied to FLink: detaching it stops the worker
    EState FState = EState::Running;
    TTransferError FResult;
    QByteArray FText;
    int FStatus = 0;
    qint64 FContentLength = 0;
    qint64 FReceived = 0;
    qint64 FResumedFrom = 0;
};

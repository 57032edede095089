#include "convert/ConversionReply.h"

#include <system_error>
#include <utility>

#include <malloc.h>

#include "convert/ConversionQueue.h"
#include "convert/FFEncoder.h"

TConversionReply::TConversionReply(TConversionQueue* queue, QString outputFile)
    : FQueue(queue), FOutputFile(std::move(outputFile))
{}

TConversionReply::~TConversionReply()
{
    if (FState == EState::Finished)
        return;
    ReleaseEncoder(); // waits for the worker, which removes its unfinished file
    if (TConversionQueue* queue = std::exchange(FQueue, nullptr))
        queue->Forget(this);
}

void TConversionReply::Cancel()
{
    if (FState == EState::Waiting)
        EndLater({EConversionError::Stopped, QString()});
    else if (FState == EState::Converting)
        FEncoder->Stop(); // the run ends through Terminated
}

void TConversionReply::TakeEncoder(std::unique_ptr<TFFEncoder> encoder)
{
    FEncoder = std::move(encoder);
    FEncoder->OnTerminate = [this](TFFEncoder*, const TTerminateInfo& info) { Terminated(info); };
    FEncoder->OnProgress = [this](TFFEncoder*, int, int64_t doneUs, int64_t totalUs) {
        emit progress(doneUs, totalUs);
    };
}

void TConversionReply::Run()
{
    bool started = false;
    try {
        started = FEncoder->Start(0);
    } catch (const std::system_error&) {
    }
    if (!started) {
        EndLater({EConversionError::Encode, QStringLiteral("cannot start the conversion")});
        return;
    }
    FState = EState::Converting;
}

void TConversionReply::EndLater(const TConversionError& error)
{
    ReleaseEncoder();
    FResult = error;
    FState = EState::Ending;
    QMetaObject::invokeMethod(this, &TConversionReply::Finish, Qt::QueuedConnection);
}

void TConversionReply::Abort()
{
    if (FEncoder)
        FEncoder->Stop();
    ReleaseEncoder();
    if (FState != EState::Ending)
        FResult = {EConversionError::Stopped, QString()};
    FState = EState::Finished;
    FQueue = nullptr;
}

void TConversionReply::Terminated(const TTerminateInfo& info)
{
    FResult = info.Finished ? TConversionError{} : TConversionError{info.ErrorKind, info.ExceptionMsg};
    if (info.Finished)
        FLoudness = info.Loudness;
    // Called from the encoder's terminate event, which touches the encoder no more.
    ReleaseEncoder();
    Finish();
}

void TConversionReply::Finish()
{
    if (FState == EState::Finished)
        return;
    FState = EState::Finished;
    // The queue counts this reply out and starts the next before anyone hears of the end.
    if (TConversionQueue* queue = std::exchange(FQueue, nullptr))
        queue->Forget(this);
    emit finished(); // last: a handler may drop this reply
}

void TConversionReply::ReleaseEncoder()
{
    if (!FEncoder)
        return;
    const bool ran = FState == EState::Converting;
    FEncoder.reset();
    // The run's threads freed megabytes in allocator arenas of their own, which keep them
    // from the system otherwise; each new run's threads may take another arena.
    if (ran)
        malloc_trim(0);
}

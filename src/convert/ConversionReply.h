#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "convert/ConversionError.h"
#include "convert/Loudness.h"

class TConversionQueue;
class TFFEncoder;
struct TTerminateInfo;

// One conversion of a TConversionQueue, from its start to its end. It owns its encoder and
// releases it as soon as the run has ended, so a finished reply holds no more than its result.
// Main thread only.
class TConversionReply final : public QObject
{
    Q_OBJECT

public:
    // A conversion still waiting or at work is stopped: its worker is waited for, it leaves no
    // output, and nothing is raised.
    ~TConversionReply() override;
    Q_DISABLE_COPY_MOVE(TConversionReply)

    const QString& OutputFile() const { return FOutputFile; }
    bool IsFinished() const { return FState == EState::Finished; }
    // Kind None: OutputFile is complete. Read it once finished.
    const TConversionError& Result() const { return FResult; }
    // The written audio's loudness: valid once finished with kind None, when it was measured.
    const TLoudness& Loudness() const { return FLoudness; }
    // Asks the conversion to stop: it finishes soon after as Stopped and leaves no output. A
    // run that completed before the stop reached it finishes as it ended.
    void Cancel();

signals:
    // About once per second of written audio, in microseconds (totalUs 0 when unknown).
    void progress(qint64 doneUs, qint64 totalUs);
    // Raised once, from the event loop, never inside a call to Start or Cancel. A handler may
    // drop the reply.
    void finished();

private:
    friend class TConversionQueue;
    enum class EState
    {
        Waiting,    // for its turn in the queue
        Converting, // the encoder runs
        Ending,     // the result is decided; finished() is on its way
        Finished,
    };

    TConversionReply(TConversionQueue* queue, QString outputFile);
    void TakeEncoder(std::unique_ptr<TFFEncoder> encoder);
    // Starts the encoder's run; one whose thread cannot start ends as a failure.
    void Run();
    void EndLater(const TConversionError& error);
    // Shutdown: stops and releases the encoder, raising nothing any more.
    void Abort();
    void Terminated(const TTerminateInfo& info);
    void Finish();
    void ReleaseEncoder();

    TConversionQueue* FQueue; // null once the queue has let go of this reply
    std::unique_ptr<TFFEncoder> FEncoder;
    const QString FOutputFile;
    TConversionError FResult;
    TLoudness FLoudness;
    EState FState = EState::Waiting;
};

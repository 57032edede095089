#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "convert/ConversionReply.h"
#include "convert/ConversionRequest.h"

// Runs conversions, each with its own encoder on its own thread, at most MaxRunning at once;
// the others wait for their turn, first come first served. Main thread only.
class TConversionQueue final : public QObject
{
    Q_OBJECT

public:
    // Whether the libraries can write MP3, given the program file's path.
    using TLibraryCheck = std::function<bool(const QString& programPath)>;

    explicit TConversionQueue(QObject* parent = nullptr);
    // Stops what still runs (StopAll).
    ~TConversionQueue() override;
    Q_DISABLE_COPY_MOVE(TConversionQueue)

    // Starts converting request.InputFile, or queues it. The reply always ends with its
    // finished signal, a conversion that cannot start (NoEncoder, NotMedia, Read) too. The
    // caller holds the reply: dropping its last copy before the end stops the conversion.
    std::shared_ptr<TConversionReply> Start(const TConversionRequest& request);

    // How many conversions run at once: one per processor, at least two.
    static int MaxRunning();
    // Whether a conversion started now would run at once rather than wait for its turn.
    bool CanStartNow() const;
    // Conversions started and not finished, waiting ones included.
    int Running() const;
    // Shutdown: stops every conversion (no final file is left by a run that had not ended),
    // waits for their workers, and raises no signal of them any more.
    void StopAll();

    // Replaces the check of TFFEncoder::LoadAVLib (tests use it to see a failed load).
    void SetLibraryCheck(TLibraryCheck check) { FLibraryCheck = std::move(check); }

private:
    friend class TConversionReply;
    bool LibrariesUsable() const;
    int Converting() const;
    void StartWaiting();
    // The reply has ended or is gone: it no longer counts, and the next may start.
    void Forget(TConversionReply* reply);

    TLibraryCheck FLibraryCheck;
    std::vector<TConversionReply*> FReplies; // not finished, in the order they were started
};

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include <QByteArray>
#include <QFile>
#include <QString>

// The file a transfer is still writing, read by a conversion as its bytes arrive. The
// transfer side says how far the file has grown and how it ended; a read waits (on a
// condition, woken by those calls) until its bytes are there, gives the end of the file once
// the transfer is complete, and fails once it was abandoned (failed, stopped, started again).
// Nothing is held in memory: the bytes are read from the file, which is opened at once, so
// the transfer may rename it when it ends.
class TGrowingInput final
{
public:
    // writer expires when the transfer that writes the file is gone for good: the input is
    // then abandoned too.
    TGrowingInput(const QString& fileName, std::weak_ptr<const void> writer);
    bool IsOpen() const { return FFile.isOpen(); }
    TGrowingInput(const TGrowingInput&) = delete;
    TGrowingInput& operator=(const TGrowingInput&) = delete;

    // Transfer side, any thread.
    void Arrived(qint64 size);
    void Complete(qint64 size);
    void Abandon();
    qint64 Available() const;
    bool IsAbandoned() const;

    // Reader side, one thread. Read gives the bytes read, 0 at the end, -1 when the input was
    // abandoned, stop was set or the file cannot be read. Seek moves within what has arrived
    // (waiting for bytes further on) and gives the new position, or -1.
    qint64 Read(char* data, qint64 size, const std::atomic<bool>& stop);
    qint64 Seek(qint64 position, const std::atomic<bool>& stop);
    qint64 Position() const { return FPosition; }
    // The whole size once the transfer is complete, else -1.
    qint64 CompleteSize() const;

private:
    // Waits until position bytes are there or the transfer has ended; false when abandoned or stopped.
    bool WaitFor(qint64 position, const std::atomic<bool>& stop);

    const std::weak_ptr<const void> FWriter;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    qint64 FAvailable = 0;
    bool FComplete = false;
    bool FAbandoned = false;

    QFile FFile; // reader side only
    qint64 FPosition = 0;
};

// Whether a conversion can read a medium while it arrives, told by its first bytes: FLV, and
// MP4 whose index ("moov") comes before its media data ("mdat"). An MP4 with its index at
// the end, or anything else, is converted after its transfer. Undecided: the bytes so far
// do not tell yet (a caller that has read KStreamableHeadSize bytes takes that as No).
enum class EStreamable
{
    Undecided,
    Yes,
    No,
};
struct TStreamableVerdict
{
    EStreamable Verdict = EStreamable::Undecided;
    QString Reason; // for the log
};
TStreamableVerdict StreamableMedium(const QByteArray& head);
constexpr qint64 KStreamableHeadSize = 1024 * 1024;

/*
 * Lets one reader thread consume a file that another side is still reporting growth of. The
 * transfer calls Arrived, Complete or Abandon under a mutex and wakes a condition. Read and Seek
 * block in WaitFor until the wanted bytes are reported, the transfer has ended or stop is set. The
 * reader's position is kept only in FPosition, and the file is seeked to it lazily in Read.
 * StreamableMedium separately inspects a file's first bytes to tell whether it can be read while
 * it grows.
 */
#include "convert/GrowingInput.h"

#include <QtEndian>

namespace
{
// How long a wait sleeps before it looks at the stop flag again; the transfer's calls wake
// it at once.
constexpr auto KStopCheck = std::chrono::milliseconds(200);
// An MP4 whose boxes in its first megabyte are neither index nor media data is not waited for.
constexpr qint64 KMaxHead = KStreamableHeadSize;
} // namespace

TGrowingInput::TGrowingInput(const QString& fileName, std::weak_ptr<const void> writer) : FWriter(std::move(writer))
{
    FFile.setFileName(fileName);
    FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void TGrowingInput::Arrived(qint64 size)
{
    {
        const std::lock_guard lock(FMutex);
        // Sizes only grow: a smaller or repeated report is ignored.
        if (size > FAvailable)
            FAvailable = size;
    }
    FChanged.notify_all();
}

void TGrowingInput::Complete(qint64 size)
{
    {
        const std::lock_guard lock(FMutex);
        FAvailable = std::max(FAvailable, size);
        FComplete = true;
    }
    FChanged.notify_all();
}

void TGrowingInput::Abandon()
{
    {
        const std::lock_guard lock(FMutex);
        FAbandoned = true;
    }
    FChanged.notify_all();
}

qint64 TGrowingInput::Available() const
{
    const std::lock_guard lock(FMutex);
    return FAvailable;
}

bool TGrowingInput::IsAbandoned() const
{
    const std::lock_guard lock(FMutex);
    // A writer that is gone before Complete counts as abandoned even when Abandon was never
    // called.
    return FAbandoned || (!FComplete && FWriter.expired());
}

qint64 TGrowingInput::CompleteSize() const
{
    const std::lock_guard lock(FMutex);
    return FComplete ? FAvailable : -1;
}

bool TGrowingInput::WaitFor(qint64 position, const std::atomic<bool>& stop)
{
    std::unique_lock lock(FMutex);
    while (!FAbandoned && !stop && !FComplete && FAvailable < position) {
        // The timed wait is what lets a set stop flag or an expired writer be noticed without any
        // call from the transfer.
        FChanged.wait_for(lock, KStopCheck);
        if (!FComplete && FWriter.expired())
            FAbandoned = true;
    }
    // A complete transfer ends the wait even when position lies beyond its size; the caller then
    // finds fewer bytes than it asked for.
    return !FAbandoned && !stop;
}

qint64 TGrowingInput::Read(char* data, qint64 size, const std::atomic<bool>& stop)
{
    if (size <= 0)
        return 0;
    // Waits for one byte past the position, so a read returns as soon as anything new has arrived,
    // not only once size bytes are there.
    if (!WaitFor(FPosition + 1, stop))
        return -1;
    const qint64 available = Available();
    // Example: with 1000 bytes arrived, position 900 and size 4096, count is 100.
    const qint64 count = std::min(size, available - FPosition);
    if (count <= 0)
        return 0; // complete, and all of it read
    if (!FFile.isOpen())
        return -1;
    if (FFile.pos() != FPosition && !FFile.seek(FPosition))
        return -1;
    const qint64 read = FFile.read(data, count);
    if (read <= 0)
        return -1; // the file holds less than the transfer said
    FPosition += read;
    return read;
}

qint64 TGrowingInput::Seek(qint64 position, const std::atomic<bool>& stop)
{
    if (position < 0 || !WaitFor(position, stop))
        return -1;
    const qint64 complete = CompleteSize();
    // Seeking to exactly the complete size is allowed and puts the reader at the end; only
    // positions past it fail.
    if (complete >= 0 && position > complete)
        return -1;
    FPosition = position;
    return FPosition;
}

TStreamableVerdict StreamableMedium(const QByteArray& head)
{
    if (head.size() < 8)
        return {EStreamable::Undecided, QString()};
    if (head.startsWith("FLV\x01"))
        return {EStreamable::Yes, QStringLiteral("FLV")};
    if (head.mid(4, 4) != "ftyp")
        return {EStreamable::No, QStringLiteral("neither FLV nor MP4")};
    // The top-level boxes in order: size (32 bits, 1: 64 bits follow, 0: to the end) and type.
    qint64 at = 0;
    // A box reaching 1 MiB or more sets at to KMaxHead, so the next pass gives No; otherwise the
    // loop ends, undecided, when the next header is not yet in head. Example: an ftyp box of 32
    // bytes followed by moov at offset 32 gives Yes.
    while (at + 8 <= head.size() || at >= KMaxHead) {
        if (at >= KMaxHead)
            return {EStreamable::No, QStringLiteral("MP4 without its index near the start")};
        const auto* box = reinterpret_cast<const uchar*>(head.constData() + at);
        qint64 size = qFromBigEndian<quint32>(box);
        const QByteArray type = head.mid(at + 4, 4);
        if (type == "moov")
            return {EStreamable::Yes, QStringLiteral("MP4 with its index first")};
        if (type == "mdat")
            return {EStreamable::No, QStringLiteral("MP4 with its index at the end")};
        if (size == 0) // to the end of the file, and neither index nor media data
            return {EStreamable::No, QStringLiteral("MP4 without its index near the start")};
        qint64 headerSize = 8;
        if (size == 1) {
            if (at + 16 > head.size())
                break;
            size = static_cast<qint64>(qFromBigEndian<quint64>(box + 8));
            headerSize = 16;
        }
        if (size < headerSize)
            return {EStreamable::No, QStringLiteral("MP4 with a damaged box")};
        at = size >= KMaxHead ? KMaxHead : at + size;
    }
    return {EStreamable::Undecided, QString()};
}

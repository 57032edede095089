/*
 * Rewrites an MP3 file in one pass. The source is opened read-only and must be a regular file. The
 * ID3v2 tag size and a trailing ID3v1 "TAG" block mark which bytes are audio. The new file gets
 * the new ID3v2 tag, that byte range and the new ID3v1 tag, in that order, and is then committed.
 */
#include "convert/ID3v2Rebuild.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "common/AtomicFile.h"

namespace
{
// An open file descriptor, closed when it goes.
class TFd final
{
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    Q_DISABLE_COPY_MOVE(TFd)
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }

private:
    int FFd;
};

// Retries a read that a signal interrupted; got may be less than size after a short read or at the
// end of the file, so callers check it.
bool ReadAt(int fd, char* data, qint64 size, off_t offset, qint64& got)
{
    for (;;) {
        const ssize_t n = ::pread(fd, data, static_cast<size_t>(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        got = n;
        return n >= 0;
    }
}

// Copies the source from offset to end onto the end of target; in the kernel where it can.
bool CopyRest(int source, TAtomicFile& target, off_t offset, off_t end)
{
    off_t pos = offset;
    while (pos < end) {
        // copy_file_range advances pos itself, so a partial copy just loops for the rest.
        const ssize_t n = ::copy_file_range(source, &pos, target.Handle(), nullptr, static_cast<size_t>(end - pos), 0);
        if (n > 0)
            continue;
        if (n == 0)
            return false; // the file got shorter under us
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        // The file systems cannot copy between each other: through a buffer.
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        while (pos < end) {
            qint64 got = 0;
            // A read of 0 bytes means the source ended before end, which fails like the kernel
            // path's zero return.
            if (!ReadAt(source, buffer.data(), qMin<qint64>(buffer.size(), end - pos), pos, got) || got == 0 ||
                !target.Write(buffer.constData(), got))
                return false;
            pos += static_cast<off_t>(got);
        }
    }
    return true;
}
} // namespace

int32_t ID3v2TagSize(const QByteArray& header, qint64 fileSize)
{
    auto byte = [&](int i) { return static_cast<int32_t>(static_cast<unsigned char>(header[i])); };
    // Synchsafe size: seven bits from each of bytes 6 to 9, plus the 10-byte header, so bytes 00
    // 00 02 01 give 2*128 + 1 + 10 = 267.
    const int32_t size = (byte(6) << 21) + (byte(7) << 14) + (byte(8) << 7) + byte(9) + 10;
    return size > fileSize ? 0 : size;
}

bool RebuildMp3File(const QString& fileName, const TMp3TagChange& change)
{
    // open() follows a link to the file that is replaced; only a regular file has tags.
    TFd source(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info = {};
    if (!source.Valid() || ::fstat(source.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    TAtomicFile target;
    if (!target.Open(fileName))
        return false;
    QByteArray header(10, '\0');
    qint64 got = 0;
    if (!ReadAt(source.Get(), header.data(), 10, 0, got) || got < 10)
        return false;
    const bool hasV2 = header.startsWith("ID3");
    if (change.ID3v2 == ETagChange::Remove && !hasV2)
        return false;
    // A kept or absent ID3v2 tag gives 0, so a kept tag is copied along with the audio; a replaced
    // or removed one skips the old tag, unless its size exceeds the file and comes back as 0.
    off_t audioFrom = hasV2 && change.ID3v2 != ETagChange::Keep ? ID3v2TagSize(header, info.st_size) : 0;
    off_t audioTo = info.st_size;
    // The ID3v1 tag is looked for only when the last 128 bytes lie past the audio start, so it
    // never overlaps a skipped ID3v2 tag.
    if (change.ID3v1 != ETagChange::Keep && info.st_size >= audioFrom + 128) {
        QByteArray last(3, '\0');
        if (!ReadAt(source.Get(), last.data(), 3, info.st_size - 128, got) || got < 3)
            return false;
        if (last == "TAG")
            audioTo -= 128;
    }

    // The steps run left to right and stop at the first failure, so Commit is reached only after
    // every write succeeded.
    return (change.ID3v2 != ETagChange::Replace || target.Write(change.NewID3v2)) &&
           CopyRest(source.Get(), target, audioFrom, audioTo) &&
           (change.ID3v1 != ETagChange::Replace || target.Write(change.NewID3v1)) && target.Commit();
}

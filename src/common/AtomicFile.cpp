/*
 * Writes a file so that it is replaced in one step, using POSIX calls. Prepare resolves the final
 * path (following a link) and records whether the target exists, whether it is a regular file, and
 * its mode bits. Open and OpenPartial then write either to a hidden file beside the target or, for
 * a non-regular target, to the target itself. Write loops until every byte is out, and Commit
 * optionally syncs, closes, and renames the new file over the final path. Discard and the
 * destructor close and remove any uncommitted new file, and every failure stores errno's text
 * through Failed, which returns false.
 */
#include "common/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace
{
QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}
} // namespace

TAtomicFile::~TAtomicFile()
{
    Discard();
}

bool TAtomicFile::Failed(const QString& what)
{
    // Failed reads errno, so callers set errno (EACCES, EISDIR, ENOSPC) themselves wherever no
    // system call has set it.
    FErrorText = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool TAtomicFile::Prepare(const QString& target, const TAtomicFileOptions& options)
{
    // A file left open from an earlier use of this object is closed and removed first, so one
    // object can be opened again.
    Discard();
    FErrorText.clear();
    FSync = options.Sync;
    FKept = 0;
    if (target.isEmpty()) {
        FErrorText = QStringLiteral("no file name");
        return false;
    }
    const QFileInfo info(target);
    FFinalPath = info.absoluteFilePath();
    // An existing link target resolves to its canonical path. A dangling link resolves to the path
    // it names, so a new file is created there and the link itself stays.
    if (info.isSymLink())
        FFinalPath = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    const QFileInfo final(FFinalPath);
    if (options.CreateFolder && !QDir().mkpath(final.absolutePath())) {
        errno = EACCES;
        return Failed(QStringLiteral("cannot create the folder %1").arg(final.absolutePath()));
    }
    struct stat old = {};
    // A target that stat cannot reach counts as new: regular, with mode 0666, which open() then
    // narrows by the umask.
    FExists = ::stat(Encoded(FFinalPath).constData(), &old) == 0;
    FIsRegular = !FExists || S_ISREG(old.st_mode);
    // Only the permission, setuid, setgid and sticky bits are kept; for example, st_mode 0100444
    // gives 0444.
    FOldMode = FExists ? (old.st_mode & 07777) : 0666;
    if (FExists && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return Failed(QStringLiteral("cannot write %1").arg(FFinalPath));
    }
    return true;
}

bool TAtomicFile::OpenDirect()
{
    FDirect = true;
    FWritePath = FFinalPath;
    FFd = ::open(Encoded(FWritePath).constData(), O_WRONLY | O_CLOEXEC);
    return FFd >= 0 || Failed(QStringLiteral("cannot write %1").arg(FFinalPath));
}

bool TAtomicFile::Open(const QString& target, TAtomicFileOptions options)
{
    if (!Prepare(target, options))
        return false;
    if (!FIsRegular)
        return OpenDirect();

    FDirect = false;
    const QFileInfo final(FFinalPath);
    // Up to 100 random names are tried; for a file song.mp3 a name looks like
    // .song.mp3.0004a1f3.part. Only EEXIST leads to another attempt, and any other error ends the
    // loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(final.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        FWritePath = final.dir().filePath(name);
        // O_EXCL: a file or link that appeared under that name is never taken over.
        FFd = ::open(Encoded(FWritePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FOldMode);
        if (FFd >= 0)
            break;
        if (errno != EEXIST)
            break;
    }
    // FWritePath is cleared so that Discard never removes a file this object did not create.
    if (FFd < 0) {
        const bool ok = Failed(QStringLiteral("cannot create a file in %1").arg(final.absolutePath()));
        FWritePath.clear();
        return ok;
    }
    // open() narrowed the mode by the umask; a replaced file keeps its own.
    if (FExists && ::fchmod(FFd, FOldMode) != 0) {
        Failed(QStringLiteral("cannot set the permissions of %1").arg(FWritePath));
        Discard();
        return false;
    }
    return true;
}

bool TAtomicFile::OpenPartial(const QString& target, const QString& partialPath, qint64 keep,
                              TAtomicFileOptions options)
{
    if (!Prepare(target, options))
        return false;
    if (!FIsRegular)
        return OpenDirect();

    FDirect = false;
    FWritePath = partialPath;
    // O_NOFOLLOW: a link planted under the partial name is never written through; it and
    // anything else that is no regular file is removed, and a new file made in its place.
    const QByteArray path = Encoded(FWritePath);
    struct stat now = {};
    FFd = ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, FOldMode);
    // A failed open (such as a link refused under O_NOFOLLOW) or an opened file that is not
    // regular ends with the name removed and a fresh empty file created. In that case nothing is
    // kept.
    if (FFd < 0 || ::fstat(FFd, &now) != 0 || !S_ISREG(now.st_mode)) {
        if (FFd >= 0)
            ::close(FFd);
        ::unlink(path.constData());
        keep = 0;
        FFd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FOldMode);
        if (FFd < 0 || ::fstat(FFd, &now) != 0) {
            Failed(QStringLiteral("cannot write %1").arg(FWritePath));
            Discard();
            return false;
        }
    }
    // keep is clamped to the partial file's real size: keeping 5000 bytes of a 3000-byte file
    // keeps 3000, and a negative keep keeps 0.
    FKept = std::clamp<qint64>(keep, 0, now.st_size);
    // Truncating only when there is something to cut: ext4 flushes a file truncated to zero
    // and rewritten when it is closed, which would stall every fresh download.
    if ((now.st_size != FKept && ::ftruncate(FFd, FKept) != 0) || ::lseek(FFd, FKept, SEEK_SET) != FKept ||
        (FExists && ::fchmod(FFd, FOldMode) != 0)) {
        Failed(QStringLiteral("cannot write %1").arg(FWritePath));
        Discard();
        return false;
    }
    return true;
}

bool TAtomicFile::Rewind()
{
    if (FFd < 0)
        return false;
    FKept = 0;
    if (FDirect)
        return true; // a device or pipe has nothing to take back
    // Cutting the file to zero and seeking to its start makes the next Write begin the content
    // afresh.
    if (::ftruncate(FFd, 0) != 0 || ::lseek(FFd, 0, SEEK_SET) != 0)
        return Failed(QStringLiteral("cannot write %1").arg(FWritePath));
    return true;
}

bool TAtomicFile::Write(const char* data, qint64 size)
{
    if (FFd < 0)
        return false;
    while (size > 0) {
        // write may take only part of the buffer, so the loop advances by the amount written.
        // EINTR is retried, and a write of zero bytes is reported as a full disk.
        const ssize_t written = ::write(FFd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return Failed(QStringLiteral("cannot write %1").arg(FFinalPath));
        }
        data += written;
        size -= written;
    }
    return true;
}

bool TAtomicFile::Commit()
{
    if (FFd < 0)
        return false;
    // fsync runs only when Sync was requested and the new content goes through a separate file.
    bool ok = !FSync || FDirect || ::fsync(FFd) == 0;
    if (!ok)
        Failed(QStringLiteral("cannot write %1").arg(FFinalPath));
    // close() reports late write errors of some file systems (NFS, quotas).
    const int fd = FFd;
    // The descriptor is reset before close so that Discard can never close the same number a
    // second time.
    FFd = -1;
    if (::close(fd) != 0 && ok)
        ok = Failed(QStringLiteral("cannot write %1").arg(FFinalPath));
    // A direct write leaves nothing to rename or remove, because the target itself already holds
    // the data.
    if (FDirect) {
        FWritePath.clear();
        return ok;
    }
    // rename() replaces the target in one step.
    if (ok && std::rename(Encoded(FWritePath).constData(), Encoded(FFinalPath).constData()) != 0)
        ok = Failed(QStringLiteral("cannot replace %1").arg(FFinalPath));
    // After any failure the new file is removed, which leaves the target as it was.
    if (!ok)
        ::unlink(Encoded(FWritePath).constData());
    FWritePath.clear();
    return ok;
}

void TAtomicFile::Keep()
{
    // The partial file stays on disk because FWritePath is cleared, so a later Discard cannot
    // remove it.
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    FWritePath.clear();
}

void TAtomicFile::Discard()
{
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    // A direct target is never removed, since it is the device or FIFO itself.
    if (!FDirect && !FWritePath.isEmpty())
        ::unlink(Encoded(FWritePath).constData());
    FWritePath.clear();
}

bool WriteFileAtomically(const QString& fileName, const QByteArray& data, TAtomicFileOptions options)
{
    TAtomicFile file;
    // Each step runs only if the previous one succeeded; after a failure the destructor's Discard
    // removes the new file.
    return file.Open(fileName, options) && file.Write(data) && file.Commit();
}

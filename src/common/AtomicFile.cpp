#include "common/AtomicFile.h"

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
    FErrorText = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool TAtomicFile::Open(const QString& target, TAtomicFileOptions options)
{
    Discard();
    FErrorText.clear();
    FSync = options.Sync;
    if (target.isEmpty()) {
        FErrorText = QStringLiteral("no file name");
        return false;
    }
    const QFileInfo info(target);
    FFinalPath = info.absoluteFilePath();
    if (info.isSymLink())
        FFinalPath = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    const QFileInfo final(FFinalPath);
    if (options.CreateFolder && !QDir().mkpath(final.absolutePath())) {
        errno = EACCES;
        return Failed(QStringLiteral("cannot create the folder %1").arg(final.absolutePath()));
    }

    struct stat old = {};
    const bool exists = ::stat(Encoded(FFinalPath).constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        if (S_ISDIR(old.st_mode)) {
            errno = EISDIR;
            return Failed(QStringLiteral("cannot write %1").arg(FFinalPath));
        }
        FDirect = true;
        FWritePath = FFinalPath;
        FFd = ::open(Encoded(FWritePath).constData(), O_WRONLY | O_CLOEXEC);
        return FFd >= 0 || Failed(QStringLiteral("cannot write %1").arg(FFinalPath));
    }

    FDirect = false;
    const mode_t mode = exists ? (old.st_mode & 07777) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(final.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        FWritePath = final.dir().filePath(name);
        // O_EXCL: a file or link that appeared under that name is never taken over.
        FFd = ::open(Encoded(FWritePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (FFd >= 0)
            break;
        if (errno != EEXIST)
            break;
    }
    if (FFd < 0) {
        const bool ok = Failed(QStringLiteral("cannot create a file in %1").arg(final.absolutePath()));
        FWritePath.clear();
        return ok;
    }
    // open() narrowed the mode by the umask; a replaced file keeps its own.
    if (exists && ::fchmod(FFd, mode) != 0) {
        Failed(QStringLiteral("cannot set the permissions of %1").arg(FWritePath));
        Discard();
        return false;
    }
    return true;
}

bool TAtomicFile::Write(const char* data, qint64 size)
{
    if (FFd < 0)
        return false;
    while (size > 0) {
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
    bool ok = !FSync || FDirect || ::fsync(FFd) == 0;
    if (!ok)
        Failed(QStringLiteral("cannot write %1").arg(FFinalPath));
    // close() reports late write errors of some file systems (NFS, quotas).
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0 && ok)
        ok = Failed(QStringLiteral("cannot write %1").arg(FFinalPath));
    if (FDirect) {
        FWritePath.clear();
        return ok;
    }
    // rename() replaces the target in one step.
    if (ok && std::rename(Encoded(FWritePath).constData(), Encoded(FFinalPath).constData()) != 0)
        ok = Failed(QStringLiteral("cannot replace %1").arg(FFinalPath));
    if (!ok)
        ::unlink(Encoded(FWritePath).constData());
    FWritePath.clear();
    return ok;
}

void TAtomicFile::Discard()
{
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    if (!FDirect && !FWritePath.isEmpty())
        ::unlink(Encoded(FWritePath).constData());
    FWritePath.clear();
}

bool WriteFileAtomically(const QString& fileName, const QByteArray& data, TAtomicFileOptions options)
{
    TAtomicFile file;
    return file.Open(fileName, options) && file.Write(data) && file.Commit();
}

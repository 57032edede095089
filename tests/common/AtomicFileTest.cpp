// TAtomicFile: the target holds its old content or the whole new one, keeps its mode, stays
// a link when it was one, and is never replaced by a plain file when it is a device or FIFO.
#include "common/AtomicFile.h"

#include <csignal>
#include <thread>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"

using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace
{
// Lists every entry of the folder, hidden and system ones included, sorted by name, so a temporary
// file left beside the target shows up in the comparisons below.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The first half drops an open TAtomicFile without Commit; the second uses WriteFileAtomically,
// which is expected to write and commit in one call.
TEST(AtomicFile, ReplacesOnCommitAndLeavesTheOldContentOtherwise)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("list.sav"));
    ASSERT_TRUE(WriteFile(target, "old"));
    {
        TAtomicFile file;
        ASSERT_TRUE(file.Open(target));
        ASSERT_TRUE(file.Write(QByteArray("new, not committed")));
        // Written bytes must not reach the target before commit: a reader still sees the old
        // content while the file is open.
        EXPECT_EQ(ReadFile(target), QByteArray("old"));
    } // dropped without Commit
    EXPECT_EQ(ReadFile(target), QByteArray("old"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("list.sav")});

    ASSERT_TRUE(WriteFileAtomically(target, "new"));
    EXPECT_EQ(ReadFile(target), QByteArray("new"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("list.sav")});
}

TEST(AtomicFile, KeepsModeAndLinksAndCreatesFoldersOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.mp3"));
    const QString link = dir.filePath(QStringLiteral("link.mp3"));
    ASSERT_TRUE(WriteFile(real, "old"));
    // Mode 0440 is not the default, so finding it again after the write shows the new content took
    // over the old file's mode.
    ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(QFile::link(real, link));

    // Writing through the link must change the file it points at and leave the link itself a link.
    ASSERT_TRUE(WriteFileAtomically(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFile(real), QByteArray("new"));
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits of st_mode.
    EXPECT_EQ(info.st_mode & 07777, 0440u);

    const QString nested = dir.filePath(QStringLiteral("a/b/c.txt"));
    // Without CreateFolder the missing folders a and a/b make the write fail; with it they are
    // made.
    EXPECT_FALSE(WriteFileAtomically(nested, "x"));
    EXPECT_TRUE(WriteFileAtomically(nested, "x", {.CreateFolder = true}));
    EXPECT_EQ(ReadFile(nested), QByteArray("x"));
}

TEST(AtomicFile, WritesIntoAFifoWithoutReplacingIt)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    // Opening a FIFO for reading blocks until a writer opens it, so the reader runs on its own
    // thread while this one writes.
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    const bool written = WriteFileAtomically(fifo, "through the pipe");
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received, QByteArray("through the pipe"));
    struct stat info = {};
    // lstat looks at the entry itself, so it must still be a FIFO and not a regular file renamed
    // over the name.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("pipe")});
}

TEST(AtomicFile, AFailedWriteLeavesTheTargetAsItWas)
{
    // A file-size limit plays the full disk: writes past it fail (root ignores permissions).
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("setting.dat"));
    ASSERT_TRUE(WriteFile(target, "old"));
    // 64 KiB is sixteen times the 4096-byte limit set below, so the write has to run past it.
    const QByteArray big(64 * 1024, 'x');
    rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring it
    // turns the overlong write into a plain error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    TAtomicFile file;
    const bool opened = file.Open(target);
    // Open also runs under the small limit, so a failure to open shows as opened being false and
    // is not taken for a write failure.
    const bool wrote = opened && file.Write(big);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(file.ErrorText().isEmpty());
    // Discard after a failed Write must remove the temporary file, so the listing afterwards holds
    // only the target.
    file.Discard();
    EXPECT_EQ(ReadFile(target), QByteArray("old"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("setting.dat")});
}
} // namespace

#pragma once

#include <QString>
#include <QtGlobal>

// Replaces a file the user cares about in one step: the new content goes to a new hidden
// file beside the target, which Commit renames over it, so the target holds either what it
// held before or the whole new content, whatever happens in between (a crash, a full disk,
// a failed transfer). Discard, or destruction before Commit, removes the new file.
//
// - A symbolic link is followed: the file it names is replaced, the link stays a link.
// - A target that exists and is not a regular file (a device such as /dev/null, a FIFO) is
//   written directly: renaming over it would put a plain file in its place.
// - The new file gets the mode bits of the file it replaces (read-only stays read-only);
//   a new target gets the usual permissions (0666 less the umask).
// - Commit forces the data to disk before the rename only with Sync set; without it the
//   rename still keeps the target whole when the program dies.
struct TAtomicFileOptions
{
    bool Sync = false;         // fsync before the rename
    bool CreateFolder = false; // create the target's folder when it is missing
};

class TAtomicFile final
{
public:
    TAtomicFile() = default;
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Creates the new file.
    bool Open(const QString& target, TAtomicFileOptions options = {});
    // Takes the file partialPath (beside the target) as the new file, keeping its first
    // keep bytes, so that a transfer goes on where an earlier one stopped. A target that is
    // not a regular file is written directly, from its start. Kept() tells what was kept.
    bool OpenPartial(const QString& target, const QString& partialPath, qint64 keep, TAtomicFileOptions options = {});
    qint64 Kept() const { return FKept; }
    // Empties the new file: what it held does not belong to what comes next.
    bool Rewind();
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& data) { return Write(data.constData(), data.size()); }
    bool Commit();
    void Discard();
    // Closes the new file and leaves it for a later OpenPartial.
    void Keep();

    bool IsOpen() const { return FFd >= 0; }
    // The descriptor and the name being written (the target itself when written directly),
    // for writers that need them (a copy in the kernel, a library that opens by name).
    int Handle() const { return FFd; }
    const QString& WritePath() const { return FWritePath; }
    // The file that Commit replaces: the target, or the file its link names.
    const QString& FinalPath() const { return FFinalPath; }
    // Why the last call failed, in plain words.
    const QString& ErrorText() const { return FErrorText; }

private:
    bool Failed(const QString& what);
    // Sets the final path; false, with nothing opened, when it cannot be written at all.
    bool Prepare(const QString& target, const TAtomicFileOptions& options);
    // Opens a target that is not a regular file for direct writes.
    bool OpenDirect();

    int FFd = -1;
    bool FDirect = false;
    bool FSync = false;
    qint64 FKept = 0;
    unsigned FOldMode = 0; // of the target, when it exists
    bool FExists = false;
    bool FIsRegular = true;
    QString FWritePath;
    QString FFinalPath;
    QString FErrorText;
};

// Writes data to fileName through a TAtomicFile.
bool WriteFileAtomically(const QString& fileName, const QByteArray& data, TAtomicFileOptions options = {});

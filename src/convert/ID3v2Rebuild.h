#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>

// What a rebuild does with each of the tags around the audio of an MP3 file.
enum class ETagChange
{
    Keep,
    Replace, // by the new tag (added when the file has none)
    Remove,
};

struct TMp3TagChange
{
    ETagChange ID3v2 = ETagChange::Keep;
    QByteArray NewID3v2; // header and frames
    ETagChange ID3v1 = ETagChange::Keep;
    QByteArray NewID3v1; // the 128 bytes
};

// Rewrites fileName with its tags changed as asked. The new content goes to a new file that
// is renamed over the old one (TAtomicFile), so the file always holds either all of its old
// content or all of its new content: both tags change together or not at all. The audio is
// copied as it is, a symbolic link stays a link to the rewritten file, and the mode bits stay
// (a read-only file stays read-only). Removing an ID3v2 tag from a file without one fails.
bool RebuildMp3File(const QString& fileName, const TMp3TagChange& change);

// Size of the tag whose 10-byte header is given, header included; 0 when it exceeds fileSize.
int32_t ID3v2TagSize(const QByteArray& header, qint64 fileSize);

#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

// An ID3v2.3 or 2.4 tag split into its frames as they are stored, so that an edit changes
// only the frames it means to and keeps every other byte, also of frames that no reader
// here understands (TagLib stops at the first frame it cannot make and drops the rest).
struct TRawID3v2Tag
{
    int Version = 0; // 3 or 4; 0 when the file starts with no such tag (or with a 2.2 one)
    char Flags = 0;
    qsizetype StoredSize = 0; // the bytes the tag takes in the file, header and footer included
    // Each whole frame, header and data, in the stored order (a 2.3 tag's unsynchronisation
    // undone, so they stand without it).
    QList<QByteArray> Frames;
    // From the first bytes that start no frame to the tag's end (zero padding alone is no rest).
    QByteArray Rest;
};

// The tag at the start of the file; nullopt with the reason when its header or extended
// header claims more bytes than there are.
std::optional<TRawID3v2Tag> SplitID3v2Tag(const QByteArray& file, QString& problem);
// The frame's four-letter identifier.
QByteArray FrameIdOf(const QByteArray& frame);
// Makes the text frame the only one of its identifier, in the place of the first one (after
// the other frames when there was none); an empty text removes them all.
void SetTextFrame(TRawID3v2Tag& tag, const char* frameId, const QString& text);
// The tag as it goes into the file: the header (without extended header, footer and, for
// 2.3, unsynchronisation), the frames and the rest, then zero padding up to paddedSize.
QByteArray JoinID3v2Tag(const TRawID3v2Tag& tag, qsizetype paddedSize = 0);

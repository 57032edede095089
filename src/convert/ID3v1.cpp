/*
 * Reads, builds and writes the 128-byte ID3v1 tag at a file's end. Texts are held as code-page
 * bytes, trimmed and capped at their field sizes when set, and are decoded only when read back.
 * Saving and removing hand the change to RebuildMp3File.
 */
#include "convert/ID3v1.h"

#include <QFile>

#include "common/TextFunctions.h"
#include "convert/ID3v2Rebuild.h"
#include "convert/TagFileFunctions.h"

namespace
{
constexpr qint64 KTagSize = 128;

// Converts to the ANSI code page, drops trailing blanks and keeps at most maxBytes.
QByteArray ToTagText(const QString& value, qsizetype maxBytes)
{
    // The text is trimmed again after cutting, since the cut can leave a blank at the end: "Hello
    // World" cut to 6 bytes is "Hello ", which is stored as "Hello".
    return TrimRightBytes(TrimRightBytes(ToAnsi(value)).left(maxBytes));
}

QByteArray TagField(const QByteArray& tag, qsizetype offset, qsizetype size)
{
    return TrimRightBytes(tag.mid(offset, size));
}

bool ReadLastBytes(const QString& fileName, QByteArray& tag)
{
    QFile file(fileName);
    // A file shorter than 128 bytes cannot hold a tag and counts as unreadable.
    if (!file.open(QIODevice::ReadOnly) || file.size() < KTagSize || !file.seek(file.size() - KTagSize))
        return false;
    tag = file.read(KTagSize);
    return tag.size() == KTagSize;
}

bool HasTagMark(const QByteArray& tag)
{
    return tag.startsWith("TAG");
}

void PutField(QByteArray& tag, qsizetype offset, const QByteArray& text)
{
    // Overwrites in place, so the tag keeps its 128 bytes as long as each text fits its field,
    // which the setters and TagField ensure.
    tag.replace(offset, text.size(), text);
}
} // namespace

TID3v1::TID3v1()
{
    ResetData();
}

void TID3v1::ResetData()
{
    FExists = false;
    FVersionID = 1;
    FTitle.clear();
    FArtist.clear();
    FAlbum.clear();
    FYear.clear();
    FComment.clear();
    FTrack = 0;
    FGenreID = 255;
}

QString TID3v1::Title() const
{
    return FromAnsi(FTitle);
}
QString TID3v1::Artist() const
{
    return FromAnsi(FArtist);
}
QString TID3v1::Album() const
{
    return FromAnsi(FAlbum);
}
QString TID3v1::Year() const
{
    return FromAnsi(FYear);
}
QString TID3v1::Comment() const
{
    return FromAnsi(FComment);
}
QString TID3v1::Genre() const
{
    return ID3v1GenreName(FGenreID);
}

void TID3v1::SetTitle(const QString& value)
{
    FTitle = ToTagText(value, 30);
}
void TID3v1::SetArtist(const QString& value)
{
    FArtist = ToTagText(value, 30);
}
void TID3v1::SetAlbum(const QString& value)
{
    FAlbum = ToTagText(value, 30);
}
void TID3v1::SetYear(const QString& value)
{
    FYear = ToTagText(value, 4);
}
void TID3v1::SetComment(const QString& value)
{
    FComment = ToTagText(value, 30);
}

bool TID3v1::ReadFromFile(const QString& fileName)
{
    ResetData();
    QByteArray tag;
    if (!ReadLastBytes(fileName, tag))
        return false;
    // With no tag mark the file was still read, so this returns true with Exists false and the
    // fields reset.
    if (!HasTagMark(tag))
        return true;
    FExists = true;
    const char b125 = tag[125];
    const char b126 = tag[126];
    // ID3v1.1 puts a zero at byte 125 and the track at byte 126. A blank followed by a non-blank
    // is taken the same way.
    const bool v11 = (b125 == 0 && b126 != 0) || (b125 == ' ' && b126 != ' ');
    FVersionID = v11 ? 2 : 1;
    FTitle = TagField(tag, 3, 30);
    FArtist = TagField(tag, 33, 30);
    FAlbum = TagField(tag, 63, 30);
    FYear = TagField(tag, 93, 4);
    // In ID3v1.1 the comment ends before byte 125: bytes 97 to 124.
    FComment = TagField(tag, 97, v11 ? 28 : 30);
    FTrack = v11 ? static_cast<uint8_t>(b126) : 0;
    FGenreID = static_cast<uint8_t>(tag[127]);
    return true;
}

bool TID3v1::RemoveFromFile(const QString& fileName)
{
    QByteArray tag;
    if (!ReadLastBytes(fileName, tag))
        return false;
    // With no tag to remove, this returns true without rewriting the file.
    if (!HasTagMark(tag))
        return true;
    return RebuildMp3File(fileName, {.ID3v1 = ETagChange::Remove});
}

QByteArray TID3v1::BuildTag() const
{
    QByteArray tag(KTagSize, '\0');
    PutField(tag, 0, "TAG");
    PutField(tag, 3, FTitle);
    PutField(tag, 33, FArtist);
    PutField(tag, 63, FAlbum);
    PutField(tag, 93, FYear);
    PutField(tag, 97, FComment);
    // A nonzero track alone turns the written tag into ID3v1.1, shortening the comment field to 28
    // bytes and leaving byte 125 zero.
    if (FTrack != 0) {
        tag[125] = 0;
        tag[126] = static_cast<char>(FTrack);
    }
    tag[127] = static_cast<char>(FGenreID);
    return tag;
}

bool TID3v1::SaveToFile(const QString& fileName)
{
    QByteArray last;
    if (!ReadLastBytes(fileName, last))
        return false;
    return RebuildMp3File(fileName, {.ID3v1 = ETagChange::Replace, .NewID3v1 = BuildTag()});
}

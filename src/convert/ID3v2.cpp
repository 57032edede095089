/*
 * Reads the common text frames of an ID3v2.3 tag and builds a fresh ID3v2.3 tag from the fields,
 * which RebuildMp3File then puts in front of the audio. Reading walks the frame headers from
 * offset 10 and decodes only supported frames that are not packed. Building appends one frame per
 * non-empty field in EFrame order, then the ReplayGain and cover frames, and patches the header's
 * synchsafe size last. WriteMp3Tags reads both tags first so their other fields survive, then sets
 * the shared fields and rewrites the file once.
 */
#include "convert/ID3v2.h"

#include <array>

#include <QFile>
#include <QFileInfo>

#include "convert/CoverPicture.h"
#include "convert/ID3v1.h"
#include "convert/ID3v2Frames.h"
#include "convert/ID3v2Rebuild.h"
#include "convert/TagFileFunctions.h"

namespace
{
// The supported frames, in the order they are written.
enum EFrame
{
    // Each value indexes KFrameIds and the array that ScanFrames fills, so both must keep this
    // order.
    KTitle,
    KArtist,
    KAlbum,
    KTrack,
    KYear,
    KGenre,
    KComment,
    KFrameCount
};
constexpr std::array<const char*, KFrameCount> KFrameIds = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM"};
// Only the start of a frame's data is looked at; tag texts are short.
constexpr qint64 KMaxFrameData = 500;

int FrameIndex(const QByteArray& id)
{
    for (int i = 0; i < KFrameCount; ++i)
        if (id == KFrameIds[static_cast<size_t>(i)])
            return i;
    return -1;
}

// A plain big-endian value; the caller must have four bytes from offset.
quint32 BigEndian32(const QByteArray& bytes, qsizetype offset)
{
    quint32 value = 0;
    for (qsizetype i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// "5/12" gives 5; anything that is not a track number gives 0.
uint8_t ParseTrack(const QString& text)
{
    bool ok = false;
    const int track = text.section(u'/', 0, 0).trimmed().toInt(&ok);
    // "0", "300" and "x" all give 0, which BuildTag treats as no track.
    return ok && track > 0 && track <= 255 ? static_cast<uint8_t>(track) : 0;
}

// "(17)Rock" gives "Rock" and "(13)" nothing: the numeric references in parentheses at the
// start are dropped. Parentheses later in a name ("Rock (Live)") stay.
QString ParseGenre(const QString& text)
{
    QString genre = text;
    // Text starting with "((" is left alone. Example: "(17)(31)" loses both references and gives
    // empty text, while "(17" without a closing parenthesis stays as it is.
    while (genre.startsWith(u'(') && !genre.startsWith(u"((")) {
        const qsizetype close = genre.indexOf(u')');
        if (close < 0)
            break;
        genre = genre.mid(close + 1);
    }
    return TrimText(genre);
}

// Reads the text frames of an ID3v2.3 tag of tagSize bytes (header included).
std::array<QString, KFrameCount> ScanFrames(QFile& file, qint64 tagSize)
{
    std::array<QString, KFrameCount> frames;
    const qint64 fileSize = file.size();
    qint64 pos = 10;
    // The walk also ends at a frame header that is cut short or whose first byte is not an
    // upper-case letter, such as zero padding.
    while (pos < tagSize && pos < fileSize) {
        if (!file.seek(pos))
            break;
        const QByteArray header = file.read(10);
        if (header.size() < 10 || header[0] < 'A' || header[0] > 'Z')
            break;
        // Here the size is plain big-endian, not synchsafe as in the tag header, and counts the
        // data after the 10-byte frame header.
        const qint64 dataSize = BigEndian32(header, 4);
        // Compressed or encrypted data is no text we could show.
        const bool packed = (static_cast<unsigned char>(header[9]) & 0xC0) != 0;
        const int index = FrameIndex(header.left(4));
        if (index >= 0 && !packed) {
            // Only the first 500 bytes are decoded; the position still advances by the frame's
            // full size.
            const QByteArray data = file.read(qMin(dataSize, KMaxFrameData));
            frames[static_cast<size_t>(index)] = ID3v2Frames::DecodeFrameText(data, index == KComment);
        }
        pos += 10 + dataSize;
    }
    return frames;
}

void PutSynchsafe(QByteArray& tag, qsizetype offset, quint32 value)
{
    // Seven bits per byte, with the lowest group in the last byte: 300 becomes 00 00 02 2C.
    for (int i = 3; i >= 0; --i) {
        tag[offset + i] = static_cast<char>(value & 0x7F);
        value >>= 7;
    }
}
} // namespace

TID3v2::TID3v2()
{
    ResetData();
}

void TID3v2::ResetData()
{
    FExists = false;
    FVersionID = 0;
    FSize = 0;
    FTitle.clear();
    FArtist.clear();
    FAlbum.clear();
    FTrack = 0;
    FYear.clear();
    FGenre.clear();
    FComment.clear();
    FCover.clear();
    FLoudness = {};
}

void TID3v2::SetTitle(const QString& value)
{
    FTitle = TrimRightText(value);
}
void TID3v2::SetArtist(const QString& value)
{
    FArtist = TrimRightText(value);
}
void TID3v2::SetAlbum(const QString& value)
{
    FAlbum = TrimRightText(value);
}
void TID3v2::SetYear(const QString& value)
{
    FYear = TrimRightText(value);
}
void TID3v2::SetGenre(const QString& value)
{
    FGenre = TrimRightText(value);
}
void TID3v2::SetComment(const QString& value)
{
    FComment = TrimRightText(value);
}

bool TID3v2::ReadFromFile(const QString& fileName)
{
    ResetData();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(10);
    if (header.size() < 10)
        return false;
    // A file without a tag was read fine, so this returns true with Exists false.
    if (!header.startsWith("ID3"))
        return true;
    FExists = true;
    FVersionID = static_cast<uint8_t>(header[3]);
    FSize = ID3v2TagSize(header, file.size());
    // Other versions leave Exists true but every text empty.
    if (FVersionID != 3 || FSize <= 0)
        return true;

    const auto frames = ScanFrames(file, FSize);
    FTitle = TrimText(frames[KTitle]);
    FArtist = TrimText(frames[KArtist]);
    FAlbum = TrimText(frames[KAlbum]);
    FTrack = ParseTrack(TrimText(frames[KTrack]));
    FYear = TrimText(frames[KYear]);
    FGenre = ParseGenre(TrimText(frames[KGenre]));
    FComment = TrimText(frames[KComment]);
    return true;
}

QByteArray TID3v2::BuildTag() const
{
    const std::array<QString, KFrameCount> texts = {
        FTitle, FArtist, FAlbum, FTrack != 0 ? QString::number(FTrack) : QString(), FYear, FGenre, FComment};
    // The four size bytes start as zero and are filled once all frames are appended.
    QByteArray tag("ID3\x03\0\0\0\0\0\0", 10);
    for (size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].isEmpty())
            tag.append(ID3v2Frames::EncodeTextFrame(KFrameIds[i], texts[i]));
    if (FLoudness.Valid) {
        tag.append(ID3v2Frames::EncodeUserTextFrame(QStringLiteral("REPLAYGAIN_TRACK_GAIN"),
                                                    ReplayGainText(ReplayGainDb(FLoudness))));
        tag.append(ID3v2Frames::EncodeUserTextFrame(QStringLiteral("REPLAYGAIN_TRACK_PEAK"),
                                                    ReplayPeakText(FLoudness.TruePeak)));
    }
    if (!FCover.isEmpty())
        tag.append(ID3v2Frames::EncodePictureFrame(FCover, CoverMimeType(FCover)));
    // The stored size excludes the 10-byte header.
    PutSynchsafe(tag, 6, static_cast<quint32>(tag.size() - 10));
    return tag;
}

bool TID3v2::SetCover(const QByteArray& picture)
{
    const bool fits = CoverProblem(picture).isEmpty();
    // A rejected picture also drops any cover set before.
    FCover = fits ? picture : QByteArray();
    return fits;
}

bool TID3v2::SaveToFile(const QString& fileName)
{
    return RebuildMp3File(fileName, {.ID3v2 = ETagChange::Replace, .NewID3v2 = BuildTag()});
}

bool TID3v2::RemoveFromFile(const QString& fileName)
{
    return RebuildMp3File(fileName, {.ID3v2 = ETagChange::Remove});
}

bool WriteMp3Tags(const QString& filePath, const QString& title, const QString& artist, const QString& album,
                  const QByteArray& cover, const TLoudness& loudness)
{
    if (!QFileInfo(filePath).isFile())
        return false;
    TID3v1 v1;
    // The read fills the year, comment, track and genre to be kept; a failed read leaves them
    // reset.
    v1.ReadFromFile(filePath);
    v1.SetTitle(title);
    v1.SetArtist(artist);
    v1.SetAlbum(album);

    // A tag of another version is read without its frames, so nothing of it is kept.
    TID3v2 v2;
    v2.ReadFromFile(filePath);
    v2.SetTitle(title);
    v2.SetArtist(artist);
    v2.SetAlbum(album);
    v2.SetCover(cover);
    v2.SetReplayGain(loudness);
    // Both tags go to a single rebuild, so the file is rewritten only once.
    return RebuildMp3File(filePath, {.ID3v2 = ETagChange::Replace,
                                     .NewID3v2 = v2.BuildTag(),
                                     .ID3v1 = ETagChange::Replace,
                                     .NewID3v1 = v1.BuildTag()});
}

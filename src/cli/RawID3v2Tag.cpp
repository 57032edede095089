/*
 * Splits the ID3v2.3 or 2.4 tag at the start of a file into its stored frames and any trailing
 * bytes, lets a text frame be replaced, and joins the result back into a tag. SplitID3v2Tag reads
 * the header and undoes 2.3 unsynchronisation. It then skips an extended header with FramesStart
 * and walks the frames, and FrameDataSize accepts a size only where the frame would end at the
 * area's end, at padding or at another frame identifier. SetTextFrame edits the frame list in
 * place, and JoinID3v2Tag writes a fresh header with a synchsafe size. That header clears the
 * extended-header and footer flags, and for 2.3 also the unsynchronisation flag, because none of
 * those parts is written back.
 */
#include "cli/RawID3v2Tag.h"

#include "convert/ID3v2Frames.h"
#include "convert/ID3v2Rebuild.h"

namespace
{
constexpr qsizetype KHeaderSize = 10;
constexpr char KUnsynchronised = char(0x80);
constexpr char KExtendedHeader = 0x40;
constexpr char KFooter = 0x10;

quint32 BigEndian(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    // Reads four bytes, most significant first; 00 00 01 02 gives 258. The caller must make sure
    // that at + 4 is within the array.
    for (qsizetype i = at; i < at + 4; ++i)
        value = (value << 8) | static_cast<quint8>(bytes[i]);
    return value;
}

std::optional<quint32> Synchsafe(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        // Each byte carries seven bits, and a set top bit makes the whole value unreadable; 00 00
        // 02 01 gives 2 * 128 + 1 = 257.
        if (bytes[i] & 0x80)
            return std::nullopt;
        value = (value << 7) | static_cast<quint8>(bytes[i]);
    }
    return value;
}

QByteArray SynchsafeBytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    // This is the inverse of Synchsafe: 257 becomes 00 00 02 01, and bits above the 28th are lost.
    for (int i = 3; i >= 0; --i, value >>= 7)
        bytes[i] = static_cast<char>(value & 0x7F);
    return bytes;
}

bool IsFrameId(const QByteArray& area, qsizetype at)
{
    if (at + 4 > area.size())
        return false;
    for (qsizetype i = at; i < at + 4; ++i)
        if (!((area[i] >= 'A' && area[i] <= 'Z') || (area[i] >= '0' && area[i] <= '9')))
            return false;
    return true;
}

// Where a frame may end: the area's end, padding or the next frame.
bool EndsWell(const QByteArray& area, qsizetype end)
{
    return end == area.size() || (end < area.size() && (area[end] == 0 || IsFrameId(area, end)));
}

// The data size of the frame at pos when the frame fits the area. A 2.4 size is synchsafe;
// some writers put plain 2.3 sizes into 2.4 tags, so a plain size is taken when only it
// ends where a frame may end.
std::optional<qsizetype> FrameDataSize(const QByteArray& area, qsizetype pos, int version)
{
    // SplitFrames calls this only when a whole header fits at pos, so room is never negative.
    const qsizetype room = area.size() - pos - KHeaderSize;
    const qsizetype plain = BigEndian(area, pos + 4);
    const auto fits = [&](qsizetype size) { return size <= room && EndsWell(area, pos + KHeaderSize + size); };
    if (version == 4) {
        const std::optional<quint32> synchsafe = Synchsafe(area, pos + 4);
        if (synchsafe && fits(*synchsafe))
            return *synchsafe;
    }
    // Below 0x80 both readings of the four bytes are equal, and in a 2.4 tag the synchsafe try
    // already failed. A plain size therefore only gets a second chance in a 2.4 tag when it is
    // 0x80 or more, while in a 2.3 tag it is always the one tried.
    if ((version == 3 || plain >= 0x80) && fits(plain))
        return plain;
    return std::nullopt;
}

// The frames after the extended header; nullopt when that header does not fit.
std::optional<qsizetype> FramesStart(const QByteArray& area, int version, char flags)
{
    if (!(flags & KExtendedHeader))
        return 0;
    if (area.size() < 4)
        return std::nullopt;
    // Version 2.3 counts the size without its own four bytes, 2.4 with them.
    const std::optional<quint32> size =
        version == 3 ? std::optional<quint32>(BigEndian(area, 0) + 4) : Synchsafe(area, 0);
    // A size equal to the area's length is accepted and leaves no room for frames.
    if (!size || *size > area.size())
        return std::nullopt;
    return static_cast<qsizetype>(*size);
}

void SplitFrames(const QByteArray& area, qsizetype pos, TRawID3v2Tag& tag)
{
    // The walk stops at the first bytes that are not a frame identifier (zero padding, for
    // example) or at a frame whose size fits no reading.
    while (pos + KHeaderSize <= area.size() && IsFrameId(area, pos)) {
        const std::optional<qsizetype> size = FrameDataSize(area, pos, tag.Version);
        if (!size)
            break;
        tag.Frames << area.mid(pos, KHeaderSize + *size);
        pos += KHeaderSize + *size;
    }
    const QByteArray rest = area.mid(pos);
    // All-zero leftovers are dropped, because JoinID3v2Tag makes its own padding; any non-zero
    // byte keeps the whole remainder as Rest.
    if (rest.count('\0') != rest.size())
        tag.Rest = rest;
}

QByteArray TextFrame(int version, const char* frameId, const QString& text)
{
    if (version == 3)
        return ID3v2Frames::EncodeTextFrame(frameId, text);
    // UTF-8 holds every text and never a 0xFF byte, so it stands in an unsynchronised tag too.
    const QByteArray data = '\x03' + text.toUtf8();
    return QByteArray(frameId) + SynchsafeBytes(static_cast<quint32>(data.size())) + QByteArray(2, '\0') + data;
}
} // namespace

std::optional<TRawID3v2Tag> SplitID3v2Tag(const QByteArray& file, QString& problem)
{
    TRawID3v2Tag tag;
    // A missing, too short or 2.2 tag is no error: the tag comes back with Version 0 and no
    // frames, and problem is left untouched.
    if (file.size() < KHeaderSize || !file.startsWith("ID3") || file[3] == 2)
        return tag;
    if (file[3] != 3 && file[3] != 4) {
        problem = QStringLiteral("its ID3v2 tag has the unknown version 2.%1").arg(int(file[3]));
        return std::nullopt;
    }
    tag.Version = file[3];
    tag.Flags = file[5];
    const qsizetype footer = tag.Version == 4 && (tag.Flags & KFooter) ? KHeaderSize : 0;
    // ID3v2TagSize gets the header and the bytes that may hold the tag before a footer. A
    // StoredSize equal to footer can only mean that it returned 0, which the next test takes as a
    // claimed size beyond the file.
    tag.StoredSize = ID3v2TagSize(file.left(KHeaderSize), file.size() - footer) + footer;
    if (tag.StoredSize == footer) {
        problem = QStringLiteral("its ID3v2 tag claims more bytes than the file holds");
        return std::nullopt;
    }
    // The area holds what lies between the header and any footer.
    QByteArray area = file.mid(KHeaderSize, tag.StoredSize - KHeaderSize - footer);
    if (tag.Version == 3 && (tag.Flags & KUnsynchronised))
        area.replace(QByteArray("\xFF\x00", 2), QByteArray("\xFF", 1));
    const std::optional<qsizetype> start = FramesStart(area, tag.Version, tag.Flags);
    if (!start) {
        problem = QStringLiteral("the extended header of its ID3v2 tag claims more bytes than the tag holds");
        return std::nullopt;
    }
    SplitFrames(area, *start, tag);
    return tag;
}

QByteArray FrameIdOf(const QByteArray& frame)
{
    return frame.left(4);
}

void SetTextFrame(TRawID3v2Tag& tag, const char* frameId, const QString& text)
{
    qsizetype at = -1;
    // Walking backwards keeps the lower indexes valid while frames are removed, and it leaves at
    // at the index of the first matching frame, where the new frame goes.
    for (qsizetype i = tag.Frames.size() - 1; i >= 0; --i)
        if (FrameIdOf(tag.Frames[i]) == frameId) {
            tag.Frames.removeAt(i);
            at = i;
        }
    if (text.isEmpty())
        return;
    // With no earlier frame of this identifier, the new frame is appended after all others.
    tag.Frames.insert(at < 0 ? tag.Frames.size() : at, TextFrame(tag.Version, frameId, text));
}

QByteArray JoinID3v2Tag(const TRawID3v2Tag& tag, qsizetype paddedSize)
{
    const char dropped = KExtendedHeader | KFooter | (tag.Version == 3 ? KUnsynchronised : 0);
    QByteArray body = tag.Frames.join() + tag.Rest;
    // Padding is added only up to paddedSize; a longer body is never cut, and the default of 0
    // adds no padding.
    if (KHeaderSize + body.size() < paddedSize)
        body.append(QByteArray(paddedSize - KHeaderSize - body.size(), '\0'));
    // The fifth header byte, the revision, is always written as 0.
    return QByteArray("ID3", 3) + char(tag.Version) + '\0' + char(tag.Flags & ~dropped) +
           SynchsafeBytes(static_cast<quint32>(body.size())) + body;
}

#include "cli/TagLibTags.h"

#include <memory>

#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>

#include <QFile>

#include "common/AtomicFile.h"
#include "convert/TagFileFunctions.h"

namespace
{
// Through UTF-8: TagLib keeps UTF-16 units in its wide strings, whatever wchar_t is.
TagLib::String ToTagLib(const QString& text)
{
    return TagLib::String(text.toUtf8().toStdString(), TagLib::String::UTF8);
}

QString FromTagLib(const TagLib::String& text)
{
    return QString::fromUtf8(text.toCString(true));
}

QString NumberOrEmpty(unsigned number)
{
    return number == 0 ? QString() : QString::number(number);
}

// ID3v1 holds single bytes: a letter beyond Latin-1 becomes "?", as the program's own
// writer does, instead of TagLib's cut to the low byte.
class TLatin1OrQuestionMark final : public TagLib::ID3v1::StringHandler
{
public:
    TagLib::ByteVector render(const TagLib::String& text) const override
    {
        TagLib::ByteVector bytes;
        for (const wchar_t c : text) {
            // TagLib's units are UTF-16: a pair makes one letter, one "?".
            if (c >= 0xDC00 && c <= 0xDFFF)
                continue;
            bytes.append(c < 256 ? static_cast<char>(c) : '?');
        }
        return bytes;
    }
};

quint32 BigEndian(const QByteArray& bytes, qsizetype at, int bitsPerByte)
{
    quint32 value = 0;
    for (qsizetype i = at; i < at + 4; ++i)
        value = (value << bitsPerByte) | (static_cast<quint8>(bytes[i]) & ((1u << bitsPerByte) - 1));
    return value;
}

// TagLib 1.13 reads the size of a version 2.3 extended header as version 2.4 defines it
// and then misses every frame. Such a tag is given to it without the extended header
// (it holds only a checksum and the padding size), undoing the unsynchronisation that
// covers it as well.
QByteArray WithoutV23ExtendedHeader(const QByteArray& file)
{
    const bool extended = file.size() >= 10 && file.startsWith("ID3") && file[3] == 3 && (file[5] & 0x40) != 0;
    if (!extended)
        return file;
    const qsizetype size = BigEndian(file, 6, 7);
    if (10 + size > file.size())
        return file;
    QByteArray body = file.mid(10, size);
    if (file[5] & 0x80)
        body.replace(QByteArray("\xFF\x00", 2), QByteArray("\xFF", 1));
    const qsizetype extendedSize = body.size() >= 4 ? BigEndian(body, 0, 8) + 4 : body.size() + 1;
    if (extendedSize > body.size())
        return file;
    body.remove(0, extendedSize);
    QByteArray header = file.left(10);
    header[5] = static_cast<char>(file[5] & ~0xC0);
    for (int i = 0; i < 4; ++i)
        header[9 - i] = static_cast<char>((body.size() >> (7 * i)) & 0x7F);
    return header + body + file.mid(10 + size);
}

// The whole file in memory, for TagLib to read and change there.
struct TFileInMemory
{
    explicit TFileInMemory(const QByteArray& bytes)
        : Stream(TagLib::ByteVector(bytes.constData(), static_cast<unsigned>(bytes.size()))),
          File(&Stream, TagLib::ID3v2::FrameFactory::instance(), false)
    {}
    TagLib::ByteVectorStream Stream;
    TagLib::MPEG::File File;
};

std::unique_ptr<TFileInMemory> Open(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto opened = std::make_unique<TFileInMemory>(WithoutV23ExtendedHeader(file.readAll()));
    return opened->File.isValid() ? std::move(opened) : nullptr;
}

void DescribeV1(TagLib::ID3v1::Tag* v1, QStringList& lines)
{
    // A track number is what tells version 1.1 from 1.0.
    lines << QStringLiteral("ID3v1: %1")
                 .arg(!v1               ? QStringLiteral("none")
                      : v1->track() > 0 ? QStringLiteral("1.1")
                                        : QStringLiteral("1.0"));
    if (!v1)
        return;
    lines << QStringLiteral("ID3v1.Title: ") + FromTagLib(v1->title())
          << QStringLiteral("ID3v1.Artist: ") + FromTagLib(v1->artist())
          << QStringLiteral("ID3v1.Album: ") + FromTagLib(v1->album())
          << QStringLiteral("ID3v1.Year: ") + NumberOrEmpty(v1->year())
          << QStringLiteral("ID3v1.Comment: ") + FromTagLib(v1->comment())
          << QStringLiteral("ID3v1.Track: %1").arg(v1->track())
          << QStringLiteral("ID3v1.Genre: %1 %2").arg(v1->genreNumber()).arg(FromTagLib(v1->genre())).trimmed();
}

void DescribeV2(TagLib::ID3v2::Tag* v2, QStringList& lines)
{
    if (!v2) {
        lines << QStringLiteral("ID3v2: none");
        return;
    }
    lines << QStringLiteral("ID3v2: 2.%1, %2 bytes")
                 .arg(v2->header()->majorVersion())
                 .arg(v2->header()->completeTagSize())
          << QStringLiteral("ID3v2.Title: ") + FromTagLib(v2->title())
          << QStringLiteral("ID3v2.Artist: ") + FromTagLib(v2->artist())
          << QStringLiteral("ID3v2.Album: ") + FromTagLib(v2->album())
          << QStringLiteral("ID3v2.Track: %1").arg(v2->track())
          << QStringLiteral("ID3v2.Year: ") + NumberOrEmpty(v2->year())
          << QStringLiteral("ID3v2.Genre: ") + FromTagLib(v2->genre())
          << QStringLiteral("ID3v2.Comment: ") + FromTagLib(v2->comment());
}

template <typename TTag>
void Apply(TTag* tag, const TTagChanges& changes)
{
    // Trimmed as the program's own writer trims them.
    if (changes.Title)
        tag->setTitle(ToTagLib(TrimText(*changes.Title)));
    if (changes.Artist)
        tag->setArtist(ToTagLib(TrimText(*changes.Artist)));
    if (changes.Album)
        tag->setAlbum(ToTagLib(TrimText(*changes.Album)));
}
} // namespace

QStringList DescribeTags(const QString& fileName)
{
    const std::unique_ptr<TFileInMemory> opened = Open(fileName);
    if (!opened)
        return {};
    TagLib::MPEG::File& file = opened->File;
    QStringList lines;
    DescribeV1(file.hasID3v1Tag() ? file.ID3v1Tag() : nullptr, lines);
    DescribeV2(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, lines);
    return lines;
}

QString ChangeTags(const QString& fileName, const TTagChanges& changes)
{
    static const TLatin1OrQuestionMark KLatin1OrQuestionMark;
    TagLib::ID3v1::Tag::setStringHandler(&KLatin1OrQuestionMark);
    const std::unique_ptr<TFileInMemory> opened = Open(fileName);
    if (!opened)
        return QStringLiteral("cannot read %1").arg(fileName);
    TagLib::MPEG::File& file = opened->File;
    const unsigned version = file.hasID3v2Tag() ? file.ID3v2Tag()->header()->majorVersion() : 3;
    Apply(file.ID3v2Tag(true), changes);
    Apply(file.ID3v1Tag(true), changes);
    // No copying between the two tags: only the given fields change.
    if (!file.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                   version == 4 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3, TagLib::File::DoNotDuplicate))
        return QStringLiteral("the tags could not be made for %1").arg(fileName);
    // Written beside the file and renamed over it: a failure leaves the old file whole.
    const TagLib::ByteVector* bytes = opened->Stream.data();
    TAtomicFile out;
    if (!out.Open(fileName) || !out.Write(bytes->data(), bytes->size()) || !out.Commit())
        return QStringLiteral("cannot write %1: %2").arg(fileName, out.ErrorText());
    return QString();
}

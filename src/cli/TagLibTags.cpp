#include "cli/TagLibTags.h"

#include <memory>
#include <optional>
#include <utility>

#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>

#include <QFile>

#include "cli/RawID3v2Tag.h"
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

std::optional<QByteArray> ReadWhole(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::unique_ptr<TFileInMemory> Open(const QByteArray& bytes)
{
    auto opened = std::make_unique<TFileInMemory>(bytes);
    return opened->File.isValid() ? std::move(opened) : nullptr;
}

bool TagLibMakes(const QByteArray& frame, int version)
{
    TagLib::ID3v2::Header header;
    header.setMajorVersion(static_cast<unsigned>(version));
    const std::unique_ptr<TagLib::ID3v2::Frame> made(TagLib::ID3v2::FrameFactory::instance()->createFrame(
        TagLib::ByteVector(frame.constData(), static_cast<unsigned>(frame.size())), &header));
    return made != nullptr;
}

// What TagLib can read of the tag, in a copy of the file whose tag holds only the frames it
// can make, at the tag's stored size; unreadable names those left out.
QByteArray ReadableCopy(const QByteArray& file, const TRawID3v2Tag& tag, QStringList& unreadable)
{
    TRawID3v2Tag readable = tag;
    readable.Frames.clear();
    readable.Rest.clear();
    for (const QByteArray& frame : tag.Frames) {
        if (TagLibMakes(frame, tag.Version))
            readable.Frames << frame;
        else
            unreadable << QStringLiteral("%1 (%2 bytes)").arg(QString::fromLatin1(FrameIdOf(frame))).arg(frame.size());
    }
    if (!tag.Rest.isEmpty())
        unreadable << QStringLiteral("%1 bytes that start no frame").arg(tag.Rest.size());
    return JoinID3v2Tag(readable, tag.StoredSize) + file.mid(tag.StoredSize);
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

// The file with the given text frames changed in its tag and every other byte kept.
QByteArray WithTextFrames(const QByteArray& file, TRawID3v2Tag tag, const TTagChanges& changes)
{
    const std::pair<const char*, const std::optional<QString>&> fields[] = {
        {"TIT2", changes.Title}, {"TPE1", changes.Artist}, {"TALB", changes.Album}};
    for (const auto& [frameId, text] : fields)
        if (text)
            SetTextFrame(tag, frameId, TrimText(*text));
    return JoinID3v2Tag(tag) + file.mid(tag.StoredSize);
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
    const std::optional<QByteArray> whole = ReadWhole(fileName);
    if (!whole)
        return {};
    QString problem;
    const std::optional<TRawID3v2Tag> tag = SplitID3v2Tag(*whole, problem);
    QStringList unreadable;
    if (!tag)
        unreadable << problem;
    const std::unique_ptr<TFileInMemory> opened =
        Open(tag && tag->Version != 0 ? ReadableCopy(*whole, *tag, unreadable) : *whole);
    if (!opened)
        return {};
    TagLib::MPEG::File& file = opened->File;
    QStringList lines;
    DescribeV1(file.hasID3v1Tag() ? file.ID3v1Tag() : nullptr, lines);
    DescribeV2(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, lines);
    if (!unreadable.isEmpty())
        lines << QStringLiteral("ID3v2.Unreadable: ") + unreadable.join(QStringLiteral(", "));
    return lines;
}

QString ChangeTags(const QString& fileName, const TTagChanges& changes)
{
    static const TLatin1OrQuestionMark KLatin1OrQuestionMark;
    TagLib::ID3v1::Tag::setStringHandler(&KLatin1OrQuestionMark);
    const std::optional<QByteArray> whole = ReadWhole(fileName);
    if (!whole)
        return QStringLiteral("cannot read %1").arg(fileName);
    QString problem;
    const std::optional<TRawID3v2Tag> tag = SplitID3v2Tag(*whole, problem);
    if (!tag)
        return QStringLiteral("cannot change the tags of %1: %2; the file is left as it was").arg(fileName, problem);
    // A 2.3 or 2.4 tag changes frame by frame, so the frames TagLib cannot read stay; TagLib
    // makes a missing tag and turns a 2.2 one into 2.3.
    const bool spliced = tag->Version != 0;
    const std::unique_ptr<TFileInMemory> opened = Open(spliced ? WithTextFrames(*whole, *tag, changes) : *whole);
    if (!opened)
        return QStringLiteral("cannot read %1").arg(fileName);
    TagLib::MPEG::File& file = opened->File;
    if (!spliced)
        Apply(file.ID3v2Tag(true), changes);
    Apply(file.ID3v1Tag(true), changes);
    // No copying between the two tags: only the given fields change.
    const int saved = spliced ? TagLib::MPEG::File::ID3v1 : TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2;
    if (!file.save(saved, TagLib::File::StripNone, TagLib::ID3v2::v3, TagLib::File::DoNotDuplicate))
        return QStringLiteral("the tags could not be made for %1").arg(fileName);
    // Written beside the file and renamed over it: a failure leaves the old file whole.
    const TagLib::ByteVector* bytes = opened->Stream.data();
    TAtomicFile out;
    if (!out.Open(fileName) || !out.Write(bytes->data(), bytes->size()) || !out.Commit())
        return QStringLiteral("cannot write %1: %2").arg(fileName, out.ErrorText());
    return QString();
}

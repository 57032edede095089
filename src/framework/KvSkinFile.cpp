/*
 * Turns the bytes of a skin file into a TSkinContent, and builds those bytes from a list of
 * entries. ReadSkinFile checks the magic and the format byte first. It then bounds the size that
 * the compressed header announces, because qUncompress allocates that much. After unpacking it
 * walks the entries in order, checking each length against the bytes left and each name against
 * IsSkinEntryName. The two style sheets fill their own fields and every other entry goes to Files.
 * WriteSkinFile writes the same entry layout and compresses it at level 9.
 */
#include "framework/KvSkinFile.h"

#include <QRegularExpression>
#include <QtEndian>

namespace
{
const QByteArray KMagic = QByteArrayLiteral("VSKN");
constexpr char KFormat = 1;
// Bounds the unpacked stream at 32 MiB and the entry count at 512, so a small file cannot make the
// reader allocate or loop without limit.
constexpr qsizetype KMaxUnpacked = 32 * 1024 * 1024;
constexpr int KMaxEntries = 512;

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}
bool IsSkinEntryName(const QString& name)
{
    // The pattern only allows non-empty parts joined by single slashes, so "a//b" and "/a" fail
    // here; the loop below also refuses "a/../b", which the pattern alone would let through.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+(/[A-Za-z0-9._-]+)*$"));
    if (name.size() > 200 || !plain.match(name).hasMatch())
        return false;
    for (const QStringView part : QStringView(name).split(u'/'))
        if (part == u"." || part == u"..")
            return false;
    return true;
}
} // namespace

std::optional<TSkinContent> ReadSkinFile(const QByteArray& bytes, QString* error)
{
    // The five header bytes come first, then the 4-byte length prefix that qCompress writes, so
    // anything shorter than 9 bytes is refused.
    const qsizetype header = KMagic.size() + 1;
    if (bytes.size() < header + 4 || !bytes.startsWith(KMagic) || bytes.at(KMagic.size()) != KFormat) {
        Fail(error, QStringLiteral("not a skin file"));
        return std::nullopt;
    }
    // qUncompress allocates what the header announces: check it first.
    const QByteArray packed = bytes.mid(header);
    const quint32 announced = qFromBigEndian<quint32>(packed.constData());
    if (announced > KMaxUnpacked) {
        Fail(error, QStringLiteral("skin too large"));
        return std::nullopt;
    }
    const QByteArray data = qUncompress(packed);
    // qUncompress gives an empty array when it fails; a stream holding no entries at all also ends
    // here, as damaged rather than as a skin without style.qss.
    if (data.isEmpty()) {
        Fail(error, QStringLiteral("damaged skin data"));
        return std::nullopt;
    }
    TSkinContent content;
    bool hasStyle = false;
    qsizetype at = 0;
    int entries = 0;
    while (at < data.size()) {
        // The count is raised before each entry is read, so the 513th entry fails; every entry
        // needs at least its 2-byte name length.
        if (++entries > KMaxEntries || data.size() - at < 2) {
            Fail(error, QStringLiteral("damaged skin entry"));
            return std::nullopt;
        }
        const quint16 nameLength = qFromBigEndian<quint16>(data.constData() + at);
        at += 2;
        if (data.size() - at < qsizetype(nameLength) + 4) {
            Fail(error, QStringLiteral("damaged skin entry"));
            return std::nullopt;
        }
        const QString name = QString::fromUtf8(data.constData() + at, nameLength);
        at += nameLength;
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
        at += 4;
        // The length is compared with what is left rather than added to the position, so a huge
        // value cannot wrap around the check.
        if (!IsSkinEntryName(name) || qsizetype(length) > data.size() - at) {
            Fail(error, QStringLiteral("damaged skin entry"));
            return std::nullopt;
        }
        const QByteArray body = data.mid(at, length);
        at += length;
        // The names are matched exactly, letter case included; a second "style.qss" replaces the
        // first, while repeated picture names are all kept.
        if (name == QLatin1String("style.qss")) {
            content.ControlStyle = QString::fromUtf8(body);
            hasStyle = true;
        } else if (name == QLatin1String("frames.qss")) {
            content.FrameStyle = QString::fromUtf8(body);
        } else {
            content.Files.append({name, body});
        }
    }
    if (!hasStyle) {
        Fail(error, QStringLiteral("skin without style.qss"));
        return std::nullopt;
    }
    return content;
}

QByteArray WriteSkinFile(const QList<QPair<QString, QByteArray>>& entries)
{
    QByteArray data;
    for (const auto& [name, body] : entries) {
        const QByteArray utf8 = name.toUtf8();
        char number[4];
        qToBigEndian<quint16>(quint16(utf8.size()), number);
        data.append(number, 2);
        data.append(utf8);
        qToBigEndian<quint32>(quint32(body.size()), number);
        data.append(number, 4);
        data.append(body);
    }
    // The header is the magic, then the single format byte, then the compressed stream.
    return KMagic + KFormat + qCompress(data, 9);
}

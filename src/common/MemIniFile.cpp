/*
 * Keeps an INI file as an ordered list of sections, each with its ordered name/value entries, plus
 * a hash from each case-folded section name to its list position. SetText parses through
 * ReadIniLines. Reads look up the section by hash, then walk its entries and take the first
 * case-insensitive match. Writes go through SectionFor, which appends a missing section and
 * indexes it at the end. A removal of sections shifts positions, so it must rebuild the index.
 */
#include "common/MemIniFile.h"

#include <QFile>
#include <QStringDecoder>

#include "common/AtomicFile.h"
#include "common/TextFunctions.h"

TMemIniFile::TMemIniFile(const QString& fileName)
{
    LoadFromFile(fileName);
}

void TMemIniFile::LoadFromFile(const QString& fileName)
{
    FFileName = fileName;
    // Content is cleared before the open, so a file that fails to open leaves an empty content.
    // FFileName is still set, so a later UpdateFile writes to that name.
    Clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    SetText(DecodeText(file.readAll()));
}

QString TMemIniFile::DecodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 are decoded again as a whole with FromAnsi, not repaired
    // character by character.
    if (utf8.hasError())
        text = FromAnsi(bytes);
    // A byte-order mark decodes to U+FEFF in front of the first line; trimming keeps it, so a
    // leading "[" would go unseen without this removal.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

void TMemIniFile::Clear()
{
    FSections.clear();
    FSectionIndex.clear();
}

void TMemIniFile::SetText(const QString& text)
{
    // Content is cleared here as well because SetText is public and may be called on a filled
    // object.
    Clear();
    TSection* current = nullptr;
    ReadIniLines(
        text, [&](QStringView name) { current = &SectionFor(name.toString()); },
        [&](QStringView name, QStringView value) {
            // Keys before the first section belong to none. The file keeps every line;
            // lookups take the first of a name.
            if (current)
                current->Entries.append({name.toString(), value.toString()});
        });
}

QString TMemIniFile::Text() const
{
    QString text;
    for (const TSection& s : FSections) {
        // Each section is written as its header, its entries and one blank line. Keys before the
        // first header were dropped on reading, so nothing precedes it; an empty object gives
        // empty text.
        text += u'[' + s.Name + QStringLiteral("]\n");
        for (const TEntry& e : s.Entries)
            text += e.Name + u'=' + e.Value + u'\n';
        text += u'\n';
    }
    return text;
}

bool TMemIniFile::UpdateFile() const
{
    return SaveToFile(FFileName);
}

bool TMemIniFile::SaveToFile(const QString& fileName) const
{
    // An object with no file name, such as a default-built one, writes nothing and reports
    // failure.
    if (fileName.isEmpty())
        return false;
    // A crash or a full disk leaves the previous file whole.
    return WriteFileAtomically(fileName, Text().toUtf8());
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const QString& section) const
{
    const auto it = FSectionIndex.constFind(section.toCaseFolded());
    // Positions in FSectionIndex must match FSections; SectionFor only appends, so existing
    // positions stay valid until a removal.
    return it == FSectionIndex.cend() ? nullptr : &FSections[*it];
}

TMemIniFile::TSection* TMemIniFile::FindSection(const QString& section)
{
    return const_cast<TSection*>(std::as_const(*this).FindSection(section));
}

TMemIniFile::TSection& TMemIniFile::SectionFor(const QString& section)
{
    if (TSection* s = FindSection(section))
        return *s;
    // The position is taken before the append: with two sections, the new one is indexed as 2 and
    // becomes FSections[2].
    FSectionIndex.insert(section.toCaseFolded(), FSections.size());
    FSections.append({section, {}});
    return FSections.last();
}

bool TMemIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const
{
    if (const TSection* s = FindSection(section))
        for (const TEntry& e : s->Entries)
            if (e.Name.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (const TSection* s = FindSection(section))
        for (const TEntry& e : s->Entries)
            if (e.Name.compare(key, Qt::CaseInsensitive) == 0)
                return e.Value;
    return defaultValue;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    return SafeStrToInt(ReadString(section, key, QString()), defaultValue);
}

bool TMemIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any non-zero integer reads as true; "2" gives true and "0" gives false.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TSection& s = SectionFor(section);
    for (TEntry& e : s.Entries) {
        // Only the first matching entry changes; later duplicates kept from the file stay as they
        // were, and lookups never reach them. The stored spelling of the name is kept.
        if (e.Name.compare(key, Qt::CaseInsensitive) == 0) {
            e.Value = value;
            return;
        }
    }
    // A new key keeps the caller's spelling and goes to the end of its section.
    s.Entries.append({key, value});
}

void TMemIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::DeleteKey(const QString& section, const QString& key)
{
    // Every entry with that name goes, duplicates included.
    if (TSection* s = FindSection(section))
        s->Entries.removeIf([&](const TEntry& e) { return e.Name.compare(key, Qt::CaseInsensitive) == 0; });
}

void TMemIniFile::EraseSection(const QString& section)
{
    FSections.removeIf([&](const TSection& s) { return s.Name.compare(section, Qt::CaseInsensitive) == 0; });
    // Sections after a removed one moved down, so the index is built again from the list.
    RebuildSectionIndex();
}

void TMemIniFile::RebuildSectionIndex()
{
    FSectionIndex.clear();
    for (qsizetype i = 0; i < FSections.size(); ++i)
        FSectionIndex.insert(FSections[i].Name.toCaseFolded(), i);
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const TSection& s : FSections)
        names.append(s.Name);
    return names;
}

QStringList TMemIniFile::ReadSection(const QString& section) const
{
    QStringList names;
    if (const TSection* s = FindSection(section))
        for (const TEntry& e : s->Entries)
            names.append(e.Name);
    return names;
}

QStringList TMemIniFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    if (const TSection* s = FindSection(section))
        for (const TEntry& e : s->Entries)
            lines.append(e.Name + u'=' + e.Value);
    return lines;
}

#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// An INI file held in memory. Section and key names are matched without regard to case;
// lines are trimmed; lines starting with ";" are comments; blanks around the first "=" are
// dropped and the value is the rest of the line, taken unchanged. Files are read as UTF-8
// (with or without a byte-order mark; a file that is not valid UTF-8 is read as Latin-1)
// and written as UTF-8, atomically: a temporary file beside the target is renamed over it.
class TMemIniFile final
{
public:
    TMemIniFile() = default;
    explicit TMemIniFile(const QString& fileName);

    // Replaces the content with the file's; a missing or unreadable file gives an empty one.
    void LoadFromFile(const QString& fileName);
    // The text of an INI file's bytes, decoded as LoadFromFile decodes them.
    static QString DecodeText(const QByteArray& bytes);
    void SetText(const QString& text);
    QString Text() const;
    // Writes the whole content to FileName(); false when the file could not be written.
    bool UpdateFile() const;
    bool SaveToFile(const QString& fileName) const;

    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& fileName) { FFileName = fileName; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);
    void Clear();

    QStringList ReadSections() const;
    qsizetype SectionCount() const { return FSections.size(); }
    // The key names of a section, in file order.
    QStringList ReadSection(const QString& section) const;
    // The name=value lines of a section, in file order.
    QStringList ReadSectionValues(const QString& section) const;

private:
    struct TEntry
    {
        QString Name;
        QString Value;
    };
    struct TSection
    {
        QString Name;
        QList<TEntry> Entries;
    };

    const TSection* FindSection(const QString& section) const;
    TSection* FindSection(const QString& section);
    TSection& SectionFor(const QString& section);
    void RebuildSectionIndex();

    QString FFileName;
    QList<TSection> FSections;
    // Position of each section by its case-folded name, so that a look-up does not walk
    // every section (files with many sections would take quadratic time).
    QHash<QString, qsizetype> FSectionIndex;
};

// The lines of INI text as TMemIniFile reads them: lines end in CR LF, LF or CR and are
// trimmed; empty lines and ";" comments are skipped; "[name]" calls section(name) and
// "name=value" calls key(name, value), blanks around the first "=" dropped. The views point
// into text.
template <typename TOnSection, typename TOnKey>
void ReadIniLines(const QString& text, TOnSection&& section, TOnKey&& key)
{
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start).trimmed();
        start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        if (const qsizetype eq = line.indexOf(u'='); eq >= 0)
            key(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
}

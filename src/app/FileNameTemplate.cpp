/*
 * Expands a file name template into a relative path. The template is split on "/", and each part
 * is cut into literal and field pieces, with field values made safe. Empty fields are dropped
 * together with the separator pieces beside them, and the joined part is made safe again. Folder
 * parts left empty are skipped, and a final name left empty falls back to the title.
 */
#include "app/FileNameTemplate.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "common/PathFunctions.h"

namespace
{
// One run of a template part; Field marks text that came from a value, the only kind of piece
// removed for being empty.
struct TPiece
{
    bool Field = false;
    QString Text;
};

// Text as one part of a path: nothing in it may make or leave a folder.
QString SafePart(const QString& text)
{
    const QString safe = MakeValidFileName(text);
    // A result made only of dots ("." or "..") would name the folder itself or its parent, so it
    // becomes empty, as an empty result already is.
    for (const QChar c : safe)
        if (c != u'.')
            return safe;
    return QString();
}

// A literal piece with no letter or digit, such as " - " or " (", counts as punctuation that only
// joins fields.
bool IsSeparator(const TPiece& piece)
{
    if (piece.Field)
        return false;
    for (const QChar c : piece.Text)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

// The literal text and the fields of one part of the template, the fields' values filled in.
std::vector<TPiece> PiecesOf(const QString& part, const TNameFields& fields)
{
    const std::pair<QLatin1String, const QString*> names[] = {{QLatin1String("%title%"), &fields.Title},
                                                              {QLatin1String("%artist%"), &fields.Artist},
                                                              {QLatin1String("%album%"), &fields.Album},
                                                              {QLatin1String("%track%"), &fields.Track}};
    std::vector<TPiece> pieces;
    QString literal;
    for (qsizetype i = 0; i < part.size();) {
        // The four names are tried case-insensitively at each position, so "%Title%" matches too.
        // An unmatched character, including the "%" of an unknown word, joins the literal run.
        const auto field = std::find_if(std::begin(names), std::end(names), [&](const auto& name) {
            return QStringView(part).mid(i).startsWith(name.first, Qt::CaseInsensitive);
        });
        if (field == std::end(names)) {
            literal += part[i++];
            continue;
        }
        if (!literal.isEmpty())
            pieces.push_back({false, std::exchange(literal, QString())});
        pieces.push_back({true, SafePart(*field->second)});
        i += field->first.size();
    }
    if (!literal.isEmpty())
        pieces.push_back({false, literal});
    return pieces;
}

QString ExpandPart(const QString& part, const TNameFields& fields)
{
    std::vector<TPiece> pieces = PiecesOf(part, fields);
    for (size_t i = 0; i < pieces.size();) {
        if (!pieces[i].Field || !pieces[i].Text.isEmpty()) {
            ++i;
            continue;
        }
        // Example "%title% (%artist%)" with no artist: the pieces are title, " (", empty field,
        // ")". The field goes, " (" before it goes, and ")" goes because it closes a bracket,
        // leaving "Title".
        pieces.erase(pieces.begin() + i);
        // The separator before an empty field goes; the one after it only where none came
        // before it, or where it closes a bracket the one before opened.
        const bool before = i > 0 && IsSeparator(pieces[i - 1]);
        if (before)
            pieces.erase(pieces.begin() + --i);
        // For "%artist% - %title%" without an artist there is no separator before, so " - " after
        // the field is dropped. Separators are never empty because only non-empty literals become
        // pieces.
        if (i < pieces.size() && IsSeparator(pieces[i]) &&
            (!before || QStringLiteral(")]}").contains(pieces[i].Text.front())))
            pieces.erase(pieces.begin() + i);
    }
    QString text;
    for (const TPiece& piece : pieces)
        text += piece.Text;
    // Dropping pieces can leave a text of dots alone, so the joined text passes SafePart once
    // more.
    return SafePart(text);
}
} // namespace

QStringList NameTemplatePresets()
{
    return {QStringLiteral("%title%"), QStringLiteral("%artist% - %title%"), QStringLiteral("%album%/%track% %title%")};
}

QString ExpandNameTemplate(const QString& nameTemplate, const TNameFields& fields)
{
    // split keeps empty parts, so even an empty template gives one part and parts.last() exists.
    const QStringList parts = nameTemplate.split(u'/');
    QStringList path;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString folder = ExpandPart(parts[i], fields);
        if (!folder.isEmpty())
            path.append(folder);
    }
    const QString name = ExpandPart(parts.last(), fields);
    // Example: a name part that is only "%track%" with an empty track yields the title instead.
    path.append(name.isEmpty() ? SafePart(fields.Title) : name);
    return path.join(u'/');
}

#include "app/LibraryMarks.h"

#include <QHash>

TLibraryMarkFunc LibraryMarksOf(const QList<TLibraryRecord>& records)
{
    // A page asks for many songs: each looks only at its own records, in the history's order.
    QHash<QString, QList<TLibraryRecord>> byId;
    for (const TLibraryRecord& record : records)
        byId[record.Id].append(record);
    return [byId = std::move(byId)](const QString& id) -> std::optional<TLibraryMark> {
        const auto own = byId.constFind(id);
        if (own == byId.cend())
            return std::nullopt;
        const std::optional<TLibraryEntry> entry = FindInLibrary(*own, id);
        if (!entry)
            return std::nullopt;
        return TLibraryMark{entry->FileExists, entry->Record.Date};
    };
}

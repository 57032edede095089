#include "app/LibraryMarks.h"

TLibraryMarkFunc LibraryMarksOf(const QList<TLibraryRecord>& records)
{
    return [records](const QString& id) -> std::optional<TLibraryMark> {
        const std::optional<TLibraryEntry> entry = FindInLibrary(records, id);
        if (!entry)
            return std::nullopt;
        return TLibraryMark{entry->FileExists, entry->Record.Date};
    };
}

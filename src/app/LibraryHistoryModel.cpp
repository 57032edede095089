/*
 * Presents the library history records as a read-only four-column table, sorted newest first on
 * each SetRecords. Its captions live in a TColumnCaptions that setHeaderData can replace. For each
 * cell it answers display text, a full-text tool tip, and a search string per row.
 */
#include "app/LibraryHistoryModel.h"

#include <algorithm>

#include <QFileInfo>

#include "common/TextFunctions.h"

TLibraryHistoryModel::TLibraryHistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

void TLibraryHistoryModel::SetRecords(const QList<TLibraryRecord>& records)
{
    // A reset, not row signals, because the whole list is replaced and reordered at once.
    beginResetModel();
    FRecords = records;
    // The file keeps the order of writing; a stable sort keeps it among equal dates.
    std::stable_sort(FRecords.begin(), FRecords.end(),
                     [](const TLibraryRecord& a, const TLibraryRecord& b) { return a.Date > b.Date; });
    endResetModel();
}

int TLibraryHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRecords.size());
}

int TLibraryHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : KColumnCount;
}

QVariant TLibraryHistoryModel::data(const QModelIndex& index, int role) const
{
    // Only the row is checked; an unknown column falls through to an empty string in the helper.
    if (!index.isValid() || index.row() >= FRecords.size())
        return {};
    const TLibraryRecord& record = FRecords.at(index.row());
    const auto text = [&record](int column) {
        switch (column) {
        case KTitle:
            return record.Title;
        case KArtist:
            return record.Artist;
        case KDate:
            // The date is shown in local time, in short form, both as display text and as tool
            // tip.
            return ShortLocalDateTime(record.Date);
        case KFile:
            return record.Path;
        }
        return QString();
    };
    switch (role) {
    case Qt::DisplayRole:
        // The file by its name; the tool tip tells where it lies.
        return index.column() == KFile ? QFileInfo(record.Path).fileName() : text(index.column());
    case Qt::ToolTipRole:
        return text(index.column());
    case KSearchRole:
        // The date is left out of the search text, and the fields are kept apart by line breaks.
        return QStringList{record.Title, record.Artist, record.Path}.join(u'\n');
    default:
        return {};
    }
}

QVariant TLibraryHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return FCaptions.Header(section, orientation, role);
}

bool TLibraryHistoryModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (!FCaptions.SetHeader(section, orientation, value, role))
        return false;
    // Views repaint only the single section that changed.
    emit headerDataChanged(orientation, section, section);
    return true;
}

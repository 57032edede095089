#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include "app/ColumnCaptions.h"
#include "download/LibraryHistory.h"

// The records of the library history as a table, newest first: title, artist, date, file (its
// name; the tool tip holds the whole path).
class TLibraryHistoryModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        KTitle,
        KArtist,
        KDate,
        KFile,
        KColumnCount,
    };
    // What a search box compares with: every column's text.
    static constexpr int KSearchRole = Qt::UserRole;

    explicit TLibraryHistoryModel(QObject* parent = nullptr);

    void SetRecords(const QList<TLibraryRecord>& records);
    const TLibraryRecord& Record(int row) const { return FRecords.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The captions come from the language data.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

private:
    QList<TLibraryRecord> FRecords;
    TColumnCaptions FCaptions{
        {QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Date"), QStringLiteral("File")}};
};

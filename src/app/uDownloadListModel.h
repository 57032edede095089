#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QTimer>

class TDownloadItem;
class TDownloadList;

// The download list as the list view shows it: per task its title, save location, length
// and status, and a picture by its state (0 running, 1 waiting or failed, 2 finished).
// Changes of state and progress come many times a second; they reach the view batched, a
// few repaints a second, never one per chunk.
class TDownloadListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        KTitle,
        KSaveLocation,
        KLength,
        KStatus,
        KColumnCount
    };
    // The picture number of a row (an int, -1 for none).
    static constexpr int KPictureRole = Qt::UserRole + 1;
    static constexpr int KBatchMilliseconds = 250;

    // appString gives the language's texts ("Status.Ready", column captions).
    TDownloadListModel(const TDownloadList& list, std::function<QString(const QString& name)> appString,
                       QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The rows changed as a whole: tasks added, removed, moved or cleared.
    void Refresh();
    // A task's state or progress changed; the row is repainted with the next batch.
    void TaskChanged(int row);
    // What the task's state does not tell: "Converting", or a conversion that failed with
    // its reason. An empty status removes the note.
    void SetTaskNote(const TDownloadItem* item, const QString& status, const QString& detail);
    // Sends the batched changes now (the timer does it otherwise).
    void FlushChanges();

private:
    struct TNote
    {
        QString Status;
        QString Detail;
    };
    QString StatusText(const TDownloadItem& item) const;
    QString ToolTip(const TDownloadItem& item) const;

    const TDownloadList& FList;
    const std::function<QString(const QString& name)> FAppString;
    QHash<const TDownloadItem*, TNote> FNotes;
    QSet<int> FChangedRows;
    QTimer FBatch;
};

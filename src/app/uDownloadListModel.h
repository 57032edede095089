#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include "app/ColumnCaptions.h"
#include "app/TaskSession.h"

class TDownloadItem;

// The download list as the list view shows it: per task its title, save location, length
// and status, and a picture by its state (0 running, 1 waiting or failed, 2 finished).
// Its title cell reads the whole row to a screen reader (Qt::AccessibleTextRole).
// It follows the session's signals: views keep their selection across insertions, removals
// and moves and never read a row that is gone. Changes of state and progress come many
// times a second; they reach the view batched, a few repaints a second, never one per
// chunk. Rows whose text changes with time alone (speed, time left, a retry's countdown)
// are repainted every second.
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
    // The percentage of a download in progress whose size is known (an int, -1 otherwise).
    static constexpr int KProgressRole = Qt::UserRole + 2;
    static constexpr int KBatchMilliseconds = 250;
    static constexpr int KTickMilliseconds = 1000;

    // appString gives the language's texts ("Status.Ready").
    TDownloadListModel(const TTaskSession& session, std::function<QString(const QString& name)> appString,
                       QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The column captions, as the form and the language packs set them.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    // The task's MP3 file is complete: downloaded, converted and tagged (or restored so).
    bool IsFileWritten(int row) const;
    // The task failed, in its transfer or its conversion, and can be downloaded again.
    bool IsFailed(int row) const;
    // Sends the batched changes now (the timer does it otherwise).
    void FlushChanges();

signals:
    // A second passed while tasks transfer or wait to retry; their rows are being repainted.
    void Ticked();

private:
    // A task's row is repainted with the next batch.
    void TaskChanged(int row);
    // The language's text of name, English when it has none.
    QString Text(const char* name, const char* english) const;
    QString StatusText(const TDownloadItem& item) const;
    // The one word for where the task stands ("Downloading", "Conversion failed").
    QString StateWord(const TDownloadItem& item) const;
    // A row as a screen reader reads it: "title, state, progress", a failure with its reason.
    QString AccessibleText(const TDownloadItem& item) const;
    // A transfer's percentage (or bytes), speed and time left.
    QString TransferStatusText(const TDownloadItem& item) const;
    // A conversion at work or failed takes the place of the progress bar.
    bool HidesProgress(const TDownloadItem& item) const;
    int PictureOf(const TDownloadItem& item) const;
    QString ToolTip(const TDownloadItem& item) const;
    bool IsLive(const TDownloadItem& item) const;
    void Tick();

    const TTaskSession& FSession;
    const std::function<QString(const QString& name)> FAppString;
    TColumnCaptions FCaptions{
        {QStringLiteral("Title"), QStringLiteral("Save Location"), QStringLiteral("Length"), QStringLiteral("Status")}};
    int FRowCount = 0; // the rows the views know of
    QSet<int> FChangedRows;
    QTimer FBatch;
    QTimer FTick;
};

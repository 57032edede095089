#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>

class TDownloadItem;
class TDownloadList;

// The download list as the list view shows it: per task its title, save location, length
// and status, and a picture by its state (0 running, 1 waiting or failed, 2 finished).
// Its title cell reads the whole row to a screen reader (Qt::AccessibleTextRole).
// Tasks are removed, moved and cleared through the model, so views keep their selection
// and never read a row that is gone; appended tasks are announced after the fact (they
// move no row). Changes of state and progress come many times a second; they reach the
// view batched, a few repaints a second, never one per chunk. Rows whose text changes
// with time alone (speed, time left, a retry's countdown) are repainted every second.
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
    // What a finished download still goes through; the state of the task does not tell.
    enum class ENote
    {
        None,
        ConvertingAlongside, // while the download still runs
        Converting,
        ConversionFailed,
    };
    // The picture number of a row (an int, -1 for none).
    static constexpr int KPictureRole = Qt::UserRole + 1;
    // The percentage of a download in progress whose size is known (an int, -1 otherwise).
    static constexpr int KProgressRole = Qt::UserRole + 2;
    static constexpr int KBatchMilliseconds = 250;
    static constexpr int KTickMilliseconds = 1000;

    // appString gives the language's texts ("Status.Ready").
    TDownloadListModel(TDownloadList& list, std::function<QString(const QString& name)> appString,
                       QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The column captions, as the form and the language packs set them.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    // Tasks were appended to the list.
    void TasksAppended();
    // The list changes, each task announced: one removed, one moved a row up or down.
    void RemoveTask(int row);
    void MoveTaskUp(int row);
    void MoveTaskDown(int row);
    // The list changes as a whole: change() clears or loads it.
    void Reset(const std::function<void()>& change);
    // The list was changed as a whole elsewhere.
    void Refresh() { Reset({}); }
    // A task's state or progress changed; the row is repainted with the next batch.
    void TaskChanged(int row);
    // What the task's state does not tell: a conversion at work, or one that failed with its
    // reason. ENote::None removes the note.
    void SetTaskNote(const TDownloadItem* item, ENote note, const QString& detail = QString());
    ENote NoteOf(int row) const;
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
    struct TNote
    {
        ENote Kind = ENote::None;
        QString Detail;
    };
    // The language's text of name, English when it has none.
    QString Text(const char* name, const char* english) const;
    QString StatusText(const TDownloadItem& item) const;
    // The one word for where the task stands ("Downloading", "Conversion failed").
    QString StateWord(const TDownloadItem& item) const;
    // A row as a screen reader reads it: "title, state, progress", a failure with its reason.
    QString AccessibleText(const TDownloadItem& item) const;
    // A transfer's percentage (or bytes), speed and time left.
    QString TransferStatusText(const TDownloadItem& item) const;
    // A note that takes the place of the progress bar.
    bool HidesProgress(const TDownloadItem& item) const;
    int PictureOf(const TDownloadItem& item) const;
    void ForgetNotesOfGoneTasks();
    void MoveTask(int row, int to);
    QString ToolTip(const TDownloadItem& item) const;
    bool IsLive(const TDownloadItem& item) const;
    void Tick();

    TDownloadList& FList;
    const std::function<QString(const QString& name)> FAppString;
    QHash<const TDownloadItem*, TNote> FNotes;
    QStringList FCaptions{QStringLiteral("Title"), QStringLiteral("Save Location"), QStringLiteral("Length"),
                          QStringLiteral("Status")};
    int FRowCount = 0; // the rows the views know of
    QSet<int> FChangedRows;
    QTimer FBatch;
    QTimer FTick;
};

// The download list as the list view sees it: texts and pictures by state, notes of the
// conversion with their reasons, and changes batched into few repaints.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/uCommonFunc.h"
#include "app/uDownloadListModel.h"
#include "download/MultiDownloader.h"

namespace
{
QString English(const QString& name)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Status.Ready"), QStringLiteral("Ready")},
        {QStringLiteral("Status.Connecting"), QStringLiteral("Connecting")},
        {QStringLiteral("Status.Downloading"), QStringLiteral("Downloading")},
        {QStringLiteral("Status.Finished"), QStringLiteral("Finished")},
        {QStringLiteral("Status.Failed"), QStringLiteral("Failed")},
    };
    return texts.value(name);
}

class DownloadListModel : public ::testing::Test
{
protected:
    void SetUp() override { FDownloader.SetMaxTasks(0); } // nothing starts

    TDownloadItem* Add(const QString& id, const QString& longText)
    {
        TUrlInfo info;
        info.Id = id;
        info.Title = QStringLiteral("Song ") + id;
        info.SavePath = QStringLiteral("/music/%1.mp3").arg(id);
        info.TempPath = QStringLiteral("/tmp/dl/%1.mp3.mtd").arg(id);
        info.Long = longText.toInt();
        EXPECT_TRUE(AddDownloadTask(FDownloader, QStringLiteral("http://127.0.0.1:1/watch?v="), info));
        TDownloadList& list = *FDownloader.DownloadList();
        TDownloadItem* item = list.Items(list.ItemCount() - 1);
        return item;
    }

    QString Cell(int row, int column, int role = Qt::DisplayRole)
    {
        return FModel.data(FModel.index(row, column), role).toString();
    }

    TMultiDownloader FDownloader;
    TDownloadListModel FModel{*FDownloader.DownloadList(), &English};
    QAbstractItemModelTester FTester{&FModel, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(DownloadListModel, RowsShowTheTaskItsLengthAndItsState)
{
    const struct
    {
        EDownloadState State;
        const char* Long;
        const char* Status;
        int Picture;
        const char* Length;
    } rows[] = {
        {KReady, "225", "Ready", 1, "03:45"},          {KBeforeConnecting, "6000", "Connecting", 0, "100:00"},
        {KDownloading, "", "Downloading", 0, "00:00"}, {KFinished, "x", "Finished", 2, "00:00"},
        {KFailed, "61", "Failed", 1, "01:01"},         {KRedirecting, "-5", "", -1, "00:00"},
    };
    int i = 0;
    for (const auto& row : rows)
        Add(QString::number(i++), QString::fromLatin1(row.Long));
    // After all are added: the scheduler sends running tasks beyond its limit back to the queue.
    i = 0;
    for (const auto& row : rows)
        FDownloader.DownloadList()->Items(i++)->RestoreState(row.State);
    FModel.Refresh();
    ASSERT_EQ(FModel.rowCount(), static_cast<int>(std::size(rows)));
    i = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(Cell(i, TDownloadListModel::KTitle), QStringLiteral("Song %1").arg(i));
        EXPECT_EQ(Cell(i, TDownloadListModel::KSaveLocation), QStringLiteral("/music/%1.mp3").arg(i));
        EXPECT_EQ(Cell(i, TDownloadListModel::KLength), QString::fromLatin1(row.Length)) << i;
        EXPECT_EQ(Cell(i, TDownloadListModel::KStatus), QString::fromLatin1(row.Status)) << i;
        EXPECT_EQ(FModel.data(FModel.index(i, 0), TDownloadListModel::KPictureRole).toInt(), row.Picture) << i;
        ++i;
    }
    EXPECT_EQ(FModel.headerData(TDownloadListModel::KSaveLocation, Qt::Horizontal).toString(),
              QStringLiteral("Save Location"));

    TDownloadItem* downloading = FDownloader.DownloadList()->Items(2);
    downloading->ProgressPercent = 42;
    EXPECT_EQ(Cell(2, TDownloadListModel::KStatus), QStringLiteral("42%"));
}

TEST_F(DownloadListModel, NotesTellWhatTheStateDoesNot)
{
    using ENote = TDownloadListModel::ENote;
    TDownloadItem* item = Add(QStringLiteral("a"), QStringLiteral("10"));
    item->RestoreState(KFinished);
    FModel.Refresh();
    EXPECT_TRUE(FModel.IsFileWritten(0));
    FModel.SetTaskNote(item, ENote::Converting);
    EXPECT_EQ(Cell(0, TDownloadListModel::KStatus), QStringLiteral("Converting"));
    EXPECT_EQ(FModel.data(FModel.index(0, 0), TDownloadListModel::KPictureRole).toInt(), 0);
    EXPECT_FALSE(FModel.IsFileWritten(0));
    FModel.SetTaskNote(item, ENote::ConversionFailed, QStringLiteral("the input ends early (3 of 4 s)"));
    EXPECT_EQ(Cell(0, TDownloadListModel::KStatus), QStringLiteral("Conversion failed"));
    EXPECT_EQ(Cell(0, TDownloadListModel::KStatus, Qt::ToolTipRole), QStringLiteral("the input ends early (3 of 4 s)"));
    EXPECT_FALSE(FModel.IsFileWritten(0));
    EXPECT_TRUE(FModel.IsFailed(0));
    FModel.SetTaskNote(item, ENote::None);
    EXPECT_EQ(Cell(0, TDownloadListModel::KStatus), QStringLiteral("Finished"));
    EXPECT_TRUE(FModel.IsFileWritten(0));

    // A note goes with its task.
    FModel.SetTaskNote(item, ENote::Converting);
    FModel.RemoveTask(0);
    TDownloadItem* next = Add(QStringLiteral("b"), QStringLiteral("10"));
    FModel.TasksAppended();
    EXPECT_EQ(Cell(0, TDownloadListModel::KStatus), QStringLiteral("Ready")) << (next == item);
}

// A screen reader reads a row from its title cell: title, state, then the progress or,
// for a failure, the reason; the other cells read as they show.
TEST_F(DownloadListModel, TheTitleCellReadsTheWholeRowToAScreenReader)
{
    using ENote = TDownloadListModel::ENote;
    const struct
    {
        EDownloadState State;
        int Percent;
        ENote Note;
        const char* Reason;
        const char* Reading;
    } rows[] = {
        {KReady, 0, ENote::None, "", "Song 0, Ready"},
        {KDownloading, 0, ENote::None, "", "Song 1, Downloading"},
        {KDownloading, 42, ENote::None, "", "Song 2, Downloading, 42%"},
        {KFinished, 100, ENote::None, "", "Song 3, Finished"},
        {KFailed, 0, ENote::None, "", "Song 4, Failed"},
        {KFinished, 100, ENote::Converting, "", "Song 5, Converting"},
        {KFinished, 100, ENote::ConversionFailed, "the input ends early",
         "Song 6, Conversion failed, the input ends early"},
    };
    for (size_t n = 0; n < std::size(rows); ++n)
        Add(QString::number(n), QStringLiteral("10"));
    int i = 0;
    for (const auto& row : rows) {
        TDownloadItem* item = FDownloader.DownloadList()->Items(i++);
        item->RestoreState(row.State);
        item->ProgressPercent = row.Percent;
        FModel.SetTaskNote(item, row.Note, QString::fromLatin1(row.Reason));
    }
    FModel.Refresh();
    i = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(Cell(i, TDownloadListModel::KTitle, Qt::AccessibleTextRole), QString::fromLatin1(row.Reading)) << i;
        EXPECT_EQ(Cell(i, TDownloadListModel::KSaveLocation, Qt::AccessibleTextRole), QString()) << i;
        ++i;
    }
}

// Views keep their selection through the list's changes: rows arrive, leave and move
// through the model's own signals (the tester checks each against the row count).
TEST_F(DownloadListModel, RowsAreInsertedRemovedAndMovedInPlace)
{
    QSignalSpy inserted(&FModel, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&FModel, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&FModel, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&FModel, &QAbstractItemModel::modelReset);
    for (int i = 0; i < 3; ++i) {
        Add(QString::number(i), QStringLiteral("1"));
        FModel.TasksAppended();
    }
    ASSERT_EQ(inserted.count(), 3);
    const QPersistentModelIndex first = FModel.index(0, 0);
    const QPersistentModelIndex last = FModel.index(2, 0);

    FModel.MoveTaskDown(0);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(first.row(), 1);
    EXPECT_EQ(Cell(1, TDownloadListModel::KTitle), QStringLiteral("Song 0"));
    FModel.MoveTaskUp(2);
    EXPECT_EQ(last.row(), 1);
    EXPECT_EQ(Cell(1, TDownloadListModel::KTitle), QStringLiteral("Song 2"));

    FModel.RemoveTask(0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(last.row(), 0);
    EXPECT_EQ(FModel.rowCount(), 2);
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(DownloadListModel, ManyChangesBecomeOneRepaint)
{
    for (int i = 0; i < 4; ++i)
        Add(QString::number(i), QStringLiteral("1"));
    FModel.Refresh();
    QSignalSpy changed(&FModel, &QAbstractItemModel::dataChanged);
    for (int chunk = 0; chunk < 100; ++chunk) {
        FModel.TaskChanged(1);
        FModel.TaskChanged(2);
    }
    FModel.TaskChanged(99); // outside the list: ignored
    EXPECT_EQ(changed.count(), 0);
    FModel.FlushChanges();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 2);
    FModel.FlushChanges();
    EXPECT_EQ(changed.count(), 1);
}
} // namespace

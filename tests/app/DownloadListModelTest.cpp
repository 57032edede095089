// The download list as the list view sees it through the task session's signals: texts and
// pictures by state, the conversion's state with its reason, rows that arrive, move and leave
// in place, and changes batched into few repaints.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/TaskSession.h"
#include "app/uDownloadListModel.h"

namespace
{
// A name missing from the table gets an empty QString, the default of QHash::value, so a state
// with no entry here shows an empty status.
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

// Members are built in declaration order, so FSession exists before FModel takes it by reference,
// and FTester starts checking FModel only after FModel is built.
class DownloadListModel : public ::testing::Test
{
protected:
    void SetUp() override { FSession.SetMaxTasks(0); } // nothing starts

    // Long comes from toInt, which gives 0 for "" and "x" and keeps "-5" negative; the first
    // test's Length column depends on these values.
    TDownloadItem* Add(const QString& id, const QString& longText)
    {
        TUrlInfo info;
        info.Id = id;
        info.Title = QStringLiteral("Song ") + id;
        info.SavePath = QStringLiteral("/music/%1.mp3").arg(id);
        info.TempPath = QStringLiteral("/tmp/dl/%1.mp3.mtd").arg(id);
        info.Long = longText.toInt();
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void, and this helper returns the new task.
        EXPECT_TRUE(FSession.AddSong(QStringLiteral("http://127.0.0.1:1/watch?v="), info));
        // Takes the last task, so this relies on AddSong appending at the end of the session.
        return FSession.Task(FSession.Count() - 1);
    }

    // Everything comes back as a string; the picture role is an int and is read with toInt at the
    // call sites.
    QString Cell(int row, int column, int role = Qt::DisplayRole)
    {
        return FModel.data(FModel.index(row, column), role).toString();
    }

    TTaskSession FSession;
    TDownloadListModel FModel{FSession, &English};
    // Fatal mode stops the run at the first rule the model breaks, such as a signal that disagrees
    // with rowCount.
    QAbstractItemModelTester FTester{&FModel, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// Length is minutes and seconds with no hour part: 225 gives 03:45, 6000 gives 100:00, 61 gives
// 01:01, and 0 or a negative length gives 00:00.
TEST_F(DownloadListModel, RowsShowTheTaskItsLengthAndItsState)
{
    const struct
    {
        EDownloadState State;
        const char* Long;
        const char* Status;
        // Picture index per state: 1 for Ready and Failed, 0 for Connecting and Downloading, 2 for
        // Finished, -1 for Redirecting.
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
        FSession.Task(i++)->RestoreState(row.State);
    // One row per added task, 6 here, even though the states were changed after the rows were
    // added.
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

    // The cell changes without any signal being sent, so the model reads ProgressPercent from the
    // item each time data is asked for.
    TDownloadItem* downloading = FSession.Task(2);
    downloading->ProgressPercent = 42;
    // A nonzero percent replaces the "Downloading" text.
    EXPECT_EQ(Cell(2, TDownloadListModel::KStatus), QStringLiteral("42%"));
}

// A finished transfer that is converting shows picture 0 and counts as not written. A failed
// conversion shows its kind and reason as a tooltip and counts as failed. Going back to None
// restores "Finished" and the written file.
TEST_F(DownloadListModel, TheConversionsStateTellsWhatTheTransfersDoesNot)
{
    TDownloadItem* item = Add(QStringLiteral("a"), QStringLiteral("10"));
    item->RestoreState(KFinished);
    EXPECT_TRUE(FModel.IsFileWritten(0));
    item->Conversion = EConversionState::Converting;
    EXPECT_EQ(Cell(0, TDownloadListModel::KStatus), QStringLiteral("Converting"));
    EXPECT_EQ(FModel.data(FModel.index(0, 0), TDownloadListModel::KPictureRole).toInt(), 0);
    EXPECT_FALSE(FModel.IsFileWritten(0));
    item->Conversion = EConversionState::Failed;
    item->ConversionError = {EConversionError::Truncated, QStringLiteral("the input ends early (3 of 4 s)")};
    EXPECT_EQ(Cell(0, TDownloadListModel::KStatus), QStringLiteral("Conversion failed"));
    EXPECT_EQ(Cell(0, TDownloadListModel::KStatus, Qt::ToolTipRole),
              QStringLiteral("truncated: the input ends early (3 of 4 s)"));
    EXPECT_FALSE(FModel.IsFileWritten(0));
    EXPECT_TRUE(FModel.IsFailed(0));
    item->Conversion = EConversionState::None;
    EXPECT_EQ(Cell(0, TDownloadListModel::KStatus), QStringLiteral("Finished"));
    EXPECT_TRUE(FModel.IsFileWritten(0));
}

// A screen reader reads a row from its title cell: title, state, then the progress or,
// for a failure, the reason; the other cells read as they show.
TEST_F(DownloadListModel, TheTitleCellReadsTheWholeRowToAScreenReader)
{
    using ENote = EConversionState;
    // A percent is read out only for a download in progress and above 0: row 1 at 0% and row 3
    // finished at 100% read none.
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
        {KFinished, 100, ENote::Failed, "the input ends early",
         "Song 6, Conversion failed, truncated: the input ends early"},
    };
    for (size_t n = 0; n < std::size(rows); ++n)
        Add(QString::number(n), QStringLiteral("10"));
    int i = 0;
    for (const auto& row : rows) {
        TDownloadItem* item = FSession.Task(i++);
        item->RestoreState(row.State);
        item->ProgressPercent = row.Percent;
        item->Conversion = row.Note;
        // Every row gets a reason, but only the failed conversion in row 6 reads it out.
        item->ConversionError = {EConversionError::Truncated, QString::fromLatin1(row.Reason)};
    }
    i = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(Cell(i, TDownloadListModel::KTitle, Qt::AccessibleTextRole), QString::fromLatin1(row.Reading)) << i;
        // Cells other than the title give no accessible text of their own.
        EXPECT_EQ(Cell(i, TDownloadListModel::KSaveLocation, Qt::AccessibleTextRole), QString()) << i;
        ++i;
    }
}

// Views keep their selection through the session's changes: rows arrive, move, change and
// leave through the model's own signals, in the order the session makes them (the tester
// checks each against the row count).
TEST_F(DownloadListModel, AViewSeesTheSessionsChangesInOrder)
{
    QStringList seen;
    // Stores the literal's pointer by value, so each callback still has its label after note
    // returns; seen is captured by reference.
    const auto note = [&](const char* what) {
        return [&seen, what](const QModelIndex&, int first) { seen << QStringLiteral("%1 %2").arg(what).arg(first); };
    };
    QObject::connect(&FModel, &QAbstractItemModel::rowsInserted, &FModel, note("insert"));
    QObject::connect(&FModel, &QAbstractItemModel::rowsRemoved, &FModel, note("remove"));
    // Qt gives the destination as the row the moved rows go before. Moving row 0 down one place
    // therefore reads "before 2", and moving row 2 up one place reads "before 1".
    QObject::connect(&FModel, &QAbstractItemModel::rowsMoved, &FModel,
                     [&](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                         seen << QStringLiteral("move %1 before %2").arg(first).arg(to);
                     });
    QObject::connect(&FModel, &QAbstractItemModel::dataChanged, &FModel,
                     [&](const QModelIndex& first, const QModelIndex& last) {
                         seen << QStringLiteral("change %1-%2").arg(first.row()).arg(last.row());
                     });
    // A reset would drop every persistent index and the view's selection, so each change must
    // arrive as a finer signal instead.
    QSignalSpy reset(&FModel, &QAbstractItemModel::modelReset);
    for (int i = 0; i < 3; ++i)
        Add(QString::number(i), QStringLiteral("1"));
    const QPersistentModelIndex first = FModel.index(0, 0);
    const QPersistentModelIndex last = FModel.index(2, 0);

    // Swaps rows 0 and 1; the persistent index on Song 0 follows it to row 1.
    FSession.MoveDown(0);
    EXPECT_EQ(first.row(), 1);
    EXPECT_EQ(Cell(1, TDownloadListModel::KTitle), QStringLiteral("Song 0"));
    // Row 0 now holds Song 1. Its change is held back until the next flush or row move, not sent
    // at once.
    FSession.Task(0)->RestoreState(KFailed);
    emit FSession.taskChanged(0, TTaskSession::EChange::State);
    // Swaps rows 2 and 1. The held change to row 0 goes out before this move, giving "change 0-0".
    FSession.MoveUp(2);
    EXPECT_EQ(last.row(), 1);
    EXPECT_EQ(Cell(1, TDownloadListModel::KTitle), QStringLiteral("Song 2"));
    // Removes Song 1; Song 2 moves up from row 1 to row 0, and its persistent index goes with it.
    FSession.Remove(0);
    EXPECT_EQ(last.row(), 0);
    EXPECT_EQ(FModel.rowCount(), 2);
    EXPECT_EQ(reset.count(), 0);
    // A pending repaint goes out before the rows move under it.
    EXPECT_EQ(seen, (QStringList{"insert 0", "insert 1", "insert 2", "move 0 before 2", "change 0-0", "move 2 before 1",
                                 "remove 0"}));
}

// 200 progress signals on rows 1 and 2 become a single dataChanged from row 1 to row 2 at the
// flush. A second flush with nothing pending sends nothing.
TEST_F(DownloadListModel, ManyChangesBecomeOneRepaint)
{
    for (int i = 0; i < 4; ++i)
        Add(QString::number(i), QStringLiteral("1"));
    QSignalSpy changed(&FModel, &QAbstractItemModel::dataChanged);
    for (int chunk = 0; chunk < 100; ++chunk) {
        emit FSession.taskChanged(1, TTaskSession::EChange::Progress);
        emit FSession.taskChanged(2, TTaskSession::EChange::Progress);
    }
    emit FSession.taskChanged(99, TTaskSession::EChange::Progress); // outside the list: ignored
    EXPECT_EQ(changed.count(), 0);
    FModel.FlushChanges();
    ASSERT_EQ(changed.count(), 1);
    // Argument 0 of dataChanged is the top-left index and argument 1 is the bottom-right one.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 2);
    FModel.FlushChanges();
    EXPECT_EQ(changed.count(), 1);
}
} // namespace

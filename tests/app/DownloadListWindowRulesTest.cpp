// The rules behind the download list window, without windows: where it docks beside the
// main window, which list actions apply, and the log-on start entry.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/TaskSession.h"
#include "app/uAutoRun.h"
#include "app/uCommonFunc.h"
#include "app/uDownloadListActions.h"
#include "app/uDownloadListDocking.h"
#include "app/uDownloadListModel.h"

namespace
{
// QRect's right and bottom are inclusive, so the base covers x 100..599 and y 100..799. A list
// docked right starts at x 600 and one docked below starts at y 800.
const QRect KBase(100, 100, 500, 700);
// Snapped left puts the list at x 100-420 = -320; snapped above puts it at y 100-300 = -200.
const QSize KList(420, 300);

TEST(DownloadListDocking, TheListSnapsWithinNinePixelsOfAnEdge)
{
    // Pos is the list's offset along the base edge, taken from the base's left or top: at y 150 on
    // the right, 150-100 = 50; at x -320 below, -320-100 = -420.
    const struct
    {
        const char* Name;
        QPoint At;
        int Flag;
        int Pos;
        QPoint SnappedTo;
    } cases[] = {
        {"right, 9 px off", {609, 150}, TMagnet::KRight, 50, {600, 150}},
        {"right, 9 px into", {591, 150}, TMagnet::KRight, 50, {600, 150}},
        {"right, 10 px off", {610, 150}, TMagnet::KNone, 0, {}},
        {"left, 9 px off", {100 - 420 - 9, 120}, TMagnet::KLeft, 20, {-320, 120}},
        {"left, 10 px off", {100 - 420 - 10, 120}, TMagnet::KNone, 0, {}},
        {"above, 9 px off", {130, 100 - 300 - 9}, TMagnet::KAbove, 30, {130, -200}},
        {"above, 10 px off", {130, 100 - 300 - 10}, TMagnet::KNone, 0, {}},
        {"below, 9 px off", {140, 809}, TMagnet::KBelow, 40, {140, 800}},
        {"below, 10 px off", {140, 810}, TMagnet::KNone, 0, {}},
        // Beside the edge but past its end: the spans must overlap, touching counts.
        {"right, touching below", {605, 800}, TMagnet::KRight, 700, {600, 800}},
        {"right, past the bottom", {605, 801}, TMagnet::KNone, 0, {}},
        {"below, touching at the side", {-320, 805}, TMagnet::KBelow, -420, {-320, 800}},
    };
    for (const auto& c : cases) {
        // A null result means the list is left where it is, with no magnet.
        const auto snap = SnapToBase(KBase, QRect(c.At, KList));
        if (c.Flag == TMagnet::KNone) {
            EXPECT_FALSE(snap) << c.Name;
            continue;
        }
        ASSERT_TRUE(snap) << c.Name;
        EXPECT_EQ(snap->Magnet.Flag, c.Flag) << c.Name;
        EXPECT_EQ(snap->Magnet.Pos, c.Pos) << c.Name;
        EXPECT_EQ(snap->Position, c.SnappedTo) << c.Name;
        // Once docked, the list follows the main window: it lands where it snapped.
        EXPECT_EQ(DockedPosition(KBase, KList, snap->Magnet), c.SnappedTo) << c.Name;
        EXPECT_EQ(DockedPosition(KBase.translated(33, -7), KList, snap->Magnet), c.SnappedTo + QPoint(33, -7))
            << c.Name;
    }
    // Neither KNone nor a flag outside the known set, 7 here, gives a position.
    EXPECT_FALSE(DockedPosition(KBase, KList, {TMagnet::KNone, 5}));
    EXPECT_FALSE(DockedPosition(KBase, KList, {7, 5}));
}

// The model gets an empty text lookup, since these tests read action states and never display
// text.
class ListActions : public ::testing::Test
{
protected:
    void SetUp() override { FSession.SetMaxTasks(0); }

    // Ids continue from the current count, so a second call adds new ids. A failed ASSERT here
    // only leaves the helper; the test body keeps running.
    void AddTasks(std::initializer_list<EDownloadState> states)
    {
        int i = FSession.Count();
        for (const EDownloadState state : states) {
            TUrlInfo info;
            info.Id = QString::number(i);
            info.SavePath = QStringLiteral("/music/%1.mp3").arg(i);
            info.TempPath = QStringLiteral("/tmp/dl/%1.mp3.mtd").arg(i);
            ASSERT_TRUE(FSession.AddSong(QStringLiteral("http://127.0.0.1:1/watch?v="), info));
            FSession.Task(i++)->RestoreState(state);
        }
    }

    TTaskSession FSession;
    TDownloadListModel FModel{FSession, {}};
};

// Open file needs a finished transfer with no conversion (row 0 only). Restart covers a failed
// transfer or a failed conversion (rows 2 and 5). The first row can't move up and the last can't
// move down.
TEST_F(ListActions, FollowTheSelectedTasksState)
{
    AddTasks({KFinished, KReady, KFailed, KDownloading, KFinished, KFinished});
    FSession.Task(4)->Conversion = EConversionState::Converting;
    FSession.Task(5)->Conversion = EConversionState::Failed;
    FSession.Task(5)->ConversionError = {EConversionError::NotMedia, QStringLiteral("bad input")};
    const struct
    {
        int Row;
        bool OpenFile, Restart, MoveUp, MoveDown;
    } cases[] = {
        {0, true, false, false, true}, {1, false, false, true, true}, {2, false, true, true, true},
        {3, false, false, true, true}, {4, false, false, true, true}, {5, false, true, true, false},
    };
    const int unfinished = FSession.UnfinishedCount();
    for (const auto& c : cases) {
        const TListActionStates states = ListActionStates(FModel, c.Row, unfinished);
        EXPECT_EQ(states.OpenFile, c.OpenFile) << c.Row;
        EXPECT_EQ(states.Restart, c.Restart) << c.Row;
        EXPECT_EQ(states.MoveUp, c.MoveUp) << c.Row;
        EXPECT_EQ(states.MoveDown, c.MoveDown) << c.Row;
        EXPECT_TRUE(states.RemoveTask && states.OpenContainingFolder && states.ClearAll) << c.Row;
    }
    // Row -1 means nothing is selected: every per-row action is off, while the clearing actions
    // stay on because the list has rows.
    const TListActionStates none = ListActionStates(FModel, -1, unfinished);
    EXPECT_FALSE(none.OpenFile || none.OpenContainingFolder || none.Restart || none.RemoveTask || none.MoveUp ||
                 none.MoveDown);
    EXPECT_TRUE(none.ClearAll && none.ClearFinishedTask);
}

// An empty list turns both clearing actions off. A single row can't move either way, and removing
// the only finished task turns ClearFinishedTask off.
TEST_F(ListActions, ASingleRowAndTheClearingActions)
{
    const TListActionStates empty = ListActionStates(FModel, -1, 0);
    EXPECT_FALSE(empty.ClearAll || empty.ClearFinishedTask);

    AddTasks({KFinished});
    const TListActionStates only = ListActionStates(FModel, 0, FSession.UnfinishedCount());
    EXPECT_FALSE(only.MoveUp || only.MoveDown);
    EXPECT_TRUE(only.OpenFile && only.ClearFinishedTask);

    AddTasks({KReady, KReady});
    EXPECT_TRUE(ListActionStates(FModel, 1, FSession.UnfinishedCount()).ClearFinishedTask);
    FSession.Remove(0);
    EXPECT_FALSE(ListActionStates(FModel, 1, FSession.UnfinishedCount()).ClearFinishedTask);
}

// Joins the validator's standard output and error and trims them, so an empty result means it
// raised no complaint.
QString ValidatorComplaints(const QString& entry)
{
    const TestSupport::TProgramRun run = TestSupport::RunProcess(QStringLiteral("desktop-file-validate"), {entry});
    return QString::fromUtf8(run.Out + run.Err).trimmed();
}

TEST(AutoRun, TheEntryIsWrittenValidAndRemoved)
{
    TestSupport::ResetDataFolders();
    const QString folder = qEnvironmentVariable("VARNELO_AUTOSTART_DIR");
    // QDir::removeRecursively also returns true when the folder does not exist.
    ASSERT_TRUE(QDir(folder).removeRecursively()); // a first log-on start creates it
    const struct
    {
        const char* Name;
        const char* Program;
        const char* Exec;
    } cases[] = {
        {"Varnelo", "/usr/bin/varnelo", R"(Exec="/usr/bin/varnelo")"},
        {"My Player", "/opt/my apps/var\"nelo$x`y\\z%u", R"(Exec="/opt/my apps/var\\"nelo\\$x\\`y\\\\z%%u")"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        QString error;
        ASSERT_TRUE(SetAutoRun(true, name, QString::fromUtf8(c.Program), &error)) << error.toStdString();
        const QString entry = AutoRunEntryPath(name);
        EXPECT_EQ(QFileInfo(entry).absolutePath(), QFileInfo(folder).absoluteFilePath()) << c.Name;
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.Name;
        // Matching up to the newline checks the whole Exec line, not just a prefix of a longer
        // one.
        EXPECT_TRUE(file.readAll().contains(QByteArray(c.Exec) + '\n')) << c.Name;
        EXPECT_EQ(ValidatorComplaints(entry), QString()) << c.Name;
        ASSERT_TRUE(SetAutoRun(false, name, QString(), &error)) << c.Name;
        EXPECT_FALSE(QFile::exists(entry)) << c.Name;
        // Removing an entry that is already gone still reports success.
        EXPECT_TRUE(SetAutoRun(false, name, QString(), &error)) << "a missing entry is no error";
    }
}

TEST(AutoRun, TheEntryNameCannotLeaveItsFolder)
{
    TestSupport::ResetDataFolders();
    const QString folder = QFileInfo(qEnvironmentVariable("VARNELO_AUTOSTART_DIR")).absoluteFilePath();
    // Names with parent steps, an absolute path, a leading dot, no text at all, or a slash and
    // newline must all give a visible .desktop file directly in the folder.
    for (const char* name : {"../../evil", "/etc/passwd", ".hidden", "", "a/b\nc"}) {
        const QFileInfo entry(AutoRunEntryPath(QString::fromUtf8(name)));
        EXPECT_EQ(entry.absolutePath(), folder) << name;
        EXPECT_FALSE(entry.fileName().startsWith(u'.')) << name;
        EXPECT_TRUE(entry.fileName().endsWith(QStringLiteral(".desktop"))) << name;
    }
}

TEST(AutoRun, AFolderThatCannotBeWrittenIsReported)
{
    TestSupport::ResetDataFolders();
    const QString folder = qEnvironmentVariable("VARNELO_AUTOSTART_DIR");
    QDir(folder).removeRecursively();
    // A plain file at the folder's path means the folder can't be created, so SetAutoRun must fail
    // and describe why.
    QFile blocker(folder); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(SetAutoRun(true, QStringLiteral("Varnelo"), QStringLiteral("/usr/bin/varnelo"), &error));
    EXPECT_FALSE(error.isEmpty());
}
} // namespace

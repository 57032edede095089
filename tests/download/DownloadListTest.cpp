/*
 * Tests a scheduler's download list against its list file and its duplicate checks. It saves and
 * loads a live list, with tasks finished, failed, running and waiting, then restores lists written
 * by hand in sections to control each task's state. The tests reorder and clear tasks, and check
 * that the rules on duplicate address and file name follow each change to the list. Damaged files
 * must be moved aside untouched and reported in the log, and a save into a missing folder must
 * fail. Each test uses the fixture's scheduler, demo site and temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "DemoSite.h"
#include "DownloadTestFixture.h"
#include "TestSupport.h"
#include "common/DebugLog.h"

namespace
{
using TestSupport::WaitUntil;

using DownloadListTest = DownloadTest;

// Fills the record with the given id and title, a save path built from the title, and a temp path
// 3000 characters long, so the round trip also covers long values.
TUrlInfo SongRecord(const QString& id, const QString& title)
{
    TUrlInfo record;
    record.Action = UA_DOWNLOAD;
    record.Id = id;
    record.Title = title;
    record.SavePath = QStringLiteral("/home/u/Music/") + title + QStringLiteral(".mp3");
    record.TempPath = QString(3000, u'p');
    return record;
}

// Finished, failed and running tasks saved and loaded by a new scheduler: the finished one
// comes back finished (100 %), the others waiting, in the same order, with their comments,
// addresses as given and redirects.
TEST_F(DownloadListTest, SaveAndLoadRoundTrip)
{
    const QString base = Base();
    // Three thousand bytes from the demo site, so this task finishes.
    ASSERT_TRUE(AppendDirect(base + QStringLiteral("/bytes/3000"), File(QStringLiteral("done.bin"))));
    // The 404 fault makes this task fail.
    ASSERT_TRUE(AppendDirect(base + QStringLiteral("/bytes/10?fault=404"), File(QStringLiteral("failed.bin"))));
    // The drip fault slows the 5 MB transfer, so it is still downloading when the list is saved.
    ASSERT_TRUE(Md->Append(base + QStringLiteral("/bytes/5000000?fault=drip:5"), File(QStringLiteral("running.bin")),
                           false, KDirect, base + QStringLiteral("/unused?a=1")));
    // The address is padded with spaces; the loaded copy is expected to come back without them.
    ASSERT_TRUE(Md->Append(QStringLiteral("  http://site.invalid/watch?v=abc  "), File(QStringLiteral("waiting.mtd")),
                           true, KYouTube, QString()));
    TDownloadList* list = Md->DownloadList();
    const TUrlInfo records[] = {
        SongRecord(QStringLiteral("a1"), QStringLiteral("Rock, Paper & \"Scissors\"")),
        SongRecord(QStringLiteral("b2"), QStringLiteral("Caf\u00E9 'del' Sol")),
        SongRecord(QStringLiteral("c3"), QStringLiteral("\u6771\u4EAC, \"\"")),
        {},
    };
    // The fourth record stays default, so an empty record must also round-trip.
    for (int i = 0; i < 4; ++i)
        list->Items(i)->Record = records[i];
    list->Items(1)->Caption = QStringLiteral("a caption, with \"quotes\"");
    Md->SetMaxTasks(1); // one after the other: the last one is still waiting
    Md->Resume();
    // The states must read finished, failed, downloading and ready. The fixture resumes after each
    // failure, which is what lets the third task start once the second fails.
    ASSERT_TRUE(WaitUntil([&] { return StateLetters() == QStringLiteral("FXDR"); })) << StateLetters().toStdString();

    const QString path = File(QStringLiteral("downloadlist.sav"));
    // The list is saved while the third task is still downloading, and only then is everything
    // stopped.
    ASSERT_TRUE(list->SaveToFile(path));
    Md->StopAll();

    // A separate scheduler loads the file, so nothing can carry over in memory.
    TMultiDownloader loaded;
    TDownloadList* back = loaded.DownloadList();
    back->LoadFromFile(path);
    ASSERT_EQ(back->ItemCount(), 4);
    // Only the finished task keeps its state on load; the failed and the running tasks both come
    // back waiting.
    const EDownloadState states[] = {KFinished, KReady, KReady, KReady};
    for (int i = 0; i < 4; ++i) {
        const TDownloadItem* a = list->Items(i);
        const TDownloadItem* b = back->Items(i);
        EXPECT_EQ(b->DownloadState(), states[i]) << i;
        EXPECT_EQ(b->Record, records[i]) << i;
        EXPECT_EQ(b->URL, list->EntryText(i)) << i;
        EXPECT_EQ(b->FileName, a->FileName) << i;
        EXPECT_EQ(b->Caption, a->Caption) << i;
        EXPECT_EQ(b->OrgRedirectOptions, a->OrgRedirectOptions) << i;
        // The loaded task's current redirect options must equal the original's starting options,
        // not whatever the running task holds now.
        EXPECT_EQ(b->RedirectOptions, a->OrgRedirectOptions) << i;
    }
    // A finished task loads with full progress.
    EXPECT_EQ(back->Items(0)->ProgressPercent, 100);
    EXPECT_EQ(back->Items(3)->URL, QStringLiteral("http://site.invalid/watch?v=abc"));

    // Loading it again adds nothing: every task is a duplicate of a loaded one.
    back->LoadFromFile(path);
    EXPECT_EQ(back->ItemCount(), 4);
    // A missing file loads as nothing.
    back->LoadFromFile(File(QStringLiteral("missing.sav")));
    EXPECT_EQ(back->ItemCount(), 4);
}

// Reordering and clearing, on tasks restored from a file with finished ones in between.
TEST_F(DownloadListTest, ReorderAndClear)
{
    const QString path = File(QStringLiteral("l.sav"));
    // Each URL ends in its section number, so the order reads as one digit per task. States 5 and
    // 1 load as finished and ready, as the state check below confirms.
    QString text = QStringLiteral("[Global]\nItemCount=5\n");
    const char* states = "51515";
    for (int i = 0; i < 5; ++i)
        text += QStringLiteral("[%1]\nURL=http://h/%1\nFileName=/t/%1\nState=%2\n")
                    .arg(i)
                    .arg(QChar::fromLatin1(states[i]));
    ASSERT_TRUE(TestSupport::WriteFile(path, text.toUtf8()));
    TDownloadList* list = Md->DownloadList();
    list->LoadFromFile(path);
    // Takes the last character of each URL, for example "01234" in file order.
    auto urls = [&] {
        QString s;
        for (int i = 0; i < list->ItemCount(); ++i)
            s += list->Items(i)->URL.right(1);
        return s;
    };
    ASSERT_EQ(urls(), QStringLiteral("01234"));
    EXPECT_EQ(StateLetters(), QStringLiteral("FRFRF"));

    // Moving the first task up and the last task down both do nothing.
    list->MoveUp(0);
    list->MoveDown(4);
    EXPECT_EQ(urls(), QStringLiteral("01234"));
    // MoveDown on the first gives 10234, and MoveUp on the last then gives 10243.
    list->MoveDown(0);
    list->MoveUp(4);
    EXPECT_EQ(urls(), QStringLiteral("10243"));
    // Swapping the ends gives 30241. Index 5 lies past the five tasks, so the second exchange is
    // ignored.
    list->Exchange(0, 4);
    list->Exchange(0, 5); // outside: nothing
    EXPECT_EQ(urls(), QStringLiteral("30241"));
    EXPECT_EQ(list->Items(5), nullptr);
    EXPECT_EQ(list->Items(-1), nullptr);

    // Only 3 and 1 are unfinished in 30241, so clearing the finished tasks leaves 31.
    list->ClearCompleted();
    EXPECT_EQ(urls(), QStringLiteral("31"));
    EXPECT_EQ(StateLetters(), QStringLiteral("RR"));
    // Reloading the file adds back only 0, 2 and 4, because 3 and 1 are still listed and
    // unfinished. Clearing the unfinished tasks then leaves 024.
    list->LoadFromFile(path);
    list->ClearInCompleted();
    EXPECT_EQ(urls(), QStringLiteral("024"));
    list->ClearAll();
    EXPECT_EQ(list->ItemCount(), 0);
}

// The duplicate checks compare file names as the file system does and follow the list
// through removal, reordering and clearing.
TEST_F(DownloadListTest, DuplicatesFollowTheFileSystemAndTheList)
{
    const QString path = File(QStringLiteral("l.sav"));
    // Loads a finished task at Done.mp3 and a waiting task at wait.mp3, both inside the test
    // folder.
    const QString text = QStringLiteral("[Global]\nItemCount=2\n[0]\nURL=http://h/done\nFileName=%1\nState=5\n"
                                        "[1]\nURL=http://h/wait\nFileName=%2\n")
                             .arg(File(QStringLiteral("Done.mp3")), File(QStringLiteral("wait.mp3")));
    ASSERT_TRUE(TestSupport::WriteFile(path, text.toUtf8()));
    TDownloadList* list = Md->DownloadList();
    ASSERT_TRUE(list->LoadFromFile(path).Ok);
    ASSERT_EQ(list->ItemCount(), 2);
    const QString folder = Dir.path();
    // A name that differs only in letter case is accepted as a new file. Paths through "..", "."
    // or "//" that name a listed file are refused. The address of a finished task may be used
    // again; the address of an unfinished one may not.
    const struct
    {
        const char* Name;
        QString URL;
        QString FileName;
        bool Added;
    } rows[] = {
        {"name differing in letter case only", "http://h/1", File(QStringLiteral("done.MP3")), true},
        {"same file", "http://h/2", File(QStringLiteral("Done.mp3")), false},
        {"same file through ..", "http://h/3", folder + QStringLiteral("/sub/../Done.mp3"), false},
        {"same file through . and //", "http://h/4", folder + QStringLiteral("/.//wait.mp3"), false},
        {"address of a finished task", "http://h/done", File(QStringLiteral("again.mp3")), true},
        {"address of an unfinished task", "http://h/wait", File(QStringLiteral("other.mp3")), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AppendDirect(row.URL, row.FileName), row.Added) << row.Name;
    // The working folder changes so that the bare name wait.mp3 means the listed file. It is
    // restored right away, so that the other paths keep their meaning.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    EXPECT_FALSE(AppendDirect(QStringLiteral("http://h/5"), QStringLiteral("wait.mp3")))
        << "relative name of the same file";
    ASSERT_TRUE(QDir::setCurrent(previous));
    // Four tasks: the two that were loaded plus the two rows that were accepted.
    ASSERT_EQ(list->ItemCount(), 4);

    // Reordering keeps every task known.
    list->Exchange(0, 3);
    list->MoveUp(2);
    list->MoveDown(0);
    EXPECT_FALSE(AppendDirect(QStringLiteral("http://h/6"), File(QStringLiteral("wait.mp3"))));
    EXPECT_FALSE(AppendDirect(QStringLiteral("http://h/wait"), File(QStringLiteral("w2.mp3"))));
    // A removed task frees its address and file name.
    list->Remove(list->Items(list->GetIndexByURL(QStringLiteral("http://h/wait"), true)));
    EXPECT_TRUE(AppendDirect(QStringLiteral("http://h/wait"), File(QStringLiteral("wait.mp3"))));
    // Clearing the finished task frees its file name, the unfinished ones theirs.
    EXPECT_FALSE(AppendDirect(QStringLiteral("http://h/7"), File(QStringLiteral("Done.mp3"))));
    list->ClearCompleted();
    EXPECT_TRUE(AppendDirect(QStringLiteral("http://h/7"), File(QStringLiteral("Done.mp3"))));
    // Every task left at this point is unfinished, so clearing the unfinished tasks empties the
    // list and frees wait.mp3.
    list->ClearInCompleted();
    EXPECT_EQ(list->ItemCount(), 0);
    EXPECT_TRUE(AppendDirect(QStringLiteral("http://h/wait"), File(QStringLiteral("wait.mp3"))));
    list->ClearAll();
    EXPECT_TRUE(AppendDirect(QStringLiteral("http://h/wait"), File(QStringLiteral("wait.mp3"))));
}

// A damaged list loads nothing, fails with the reason, is moved aside whole and is not
// replaced by the next save.
TEST_F(DownloadListTest, DamagedFileIsKeptAsideNotLoaded)
{
    // An item count beyond the sections present, a count past the range of int, UTF-16 text and
    // plain bytes must each be refused. The UTF-16 row gives its length explicitly because the
    // bytes hold NULs that would otherwise end the literal early.
    const struct
    {
        const char* Name;
        QByteArray Bytes;
    } rows[] = {
        {"count beyond the sections", "[Global]\nItemCount=2147483647\n[0]\nURL=http://h/a\nFileName=/t/a\n"},
        {"count beyond int", "[Global]\nItemCount=4294967297\n[0]\nURL=http://h/a\nFileName=/t/a\n"},
        {"UTF-16 text", QByteArray("\xFF\xFE[\0G\0l\0o\0b\0a\0l\0]\0", 18)},
        {"garbage", "\x01\x02 no list at all"},
    };
    struct TLogged
    {
        QStringList Lines;
    } logged;
    // Turns on logging and records every message, so each row can check that the log names where
    // the file went. The earlier logging state is put back at the end.
    const bool wasActive = DebugLog::IsActive();
    DebugLog::SetActive(true);
    // The callback captures nothing and gets the address of logged back as its context.
    const int observer =
        DebugLog::AddObserver([](void* context, const QString&,
                                 const QString& message) { static_cast<TLogged*>(context)->Lines.append(message); },
                              &logged);
    const QString path = File(QStringLiteral("damaged.sav"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(TestSupport::WriteFile(path, row.Bytes));
        // A new scheduler for each row, so no row sees another row's tasks.
        TMultiDownloader md;
        const TDownloadListLoad load = md.DownloadList()->LoadFromFile(path);
        EXPECT_FALSE(load.Ok);
        EXPECT_TRUE(load.Error.contains(QStringLiteral("damaged"))) << load.Error.toStdString();
        EXPECT_EQ(md.DownloadList()->ItemCount(), 0);
        // The damaged file must have moved under this name with its bytes unchanged, leaving
        // nothing at the original path.
        ASSERT_FALSE(load.KeptAs.isEmpty());
        EXPECT_EQ(TestSupport::ReadFile(load.KeptAs), row.Bytes);
        EXPECT_FALSE(QFileInfo::exists(path));
        ASSERT_FALSE(logged.Lines.isEmpty());
        EXPECT_TRUE(logged.Lines.last().contains(load.KeptAs)) << logged.Lines.last().toStdString();

        // A save to the same path must write a new file and leave the copy that was moved aside
        // untouched.
        ASSERT_TRUE(md.DownloadList()->SaveToFile(path));
        EXPECT_EQ(TestSupport::ReadFile(load.KeptAs), row.Bytes);
        // The copy is removed so it does not stay in the folder for the next row.
        ASSERT_TRUE(QFile::remove(load.KeptAs));
    }
    DebugLog::RemoveObserver(observer);
    DebugLog::SetActive(wasActive);
}

// The list holds one task, and the save names a folder that does not exist, so it must return
// false.
TEST_F(DownloadListTest, SaveFailsWhenTheFolderCannotBeWritten)
{
    ASSERT_TRUE(AppendDirect(QStringLiteral("http://h/1"), File(QStringLiteral("1"))));
    EXPECT_FALSE(Md->DownloadList()->SaveToFile(File(QStringLiteral("no/such/folder/list.sav"))));
}
} // namespace

// The glue between result entries and the download manager: task records, the temporary
// folder, restoring the saved list and the status text.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "download/DownloadListStore.h"
#include "download/MultiDownloader.h"
#include "download/TaskRecordLines.h"
#include "framework/KvSettings.h"

namespace
{
// A task record with every field set, so a test sees each field written, read back and compared;
// only the identifier changes between calls.
TUrlInfo Song(const QString& id)
{
    TUrlInfo info;
    info.Action = UA_DOWNLOAD;
    info.Id = id;
    info.SC_Key = QStringLiteral("love song");
    info.Title = QStringLiteral("Summer Rain");
    info.Long = 214;
    info.SavePath = QStringLiteral("/music/Summer Rain.mp3");
    info.Page = 2;
    info.ConvertType = QStringLiteral(".mp3");
    info.Popularity = QStringLiteral("12,345");
    info.PId = 3;
    info.TempPath = QStringLiteral("/tmp/dl/Summer Rain.mp3.mtd");
    info.Artist = QStringLiteral("The Lanterns");
    info.Album = QStringLiteral("Nights");
    info.Bitrate = 192;
    return info;
}

class CommonFunc : public ::testing::Test
{
protected:
    // Each test starts with fresh data folders and no loaded settings store, and the store is
    // released afterwards, so settings written by one test do not reach the next.
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
    }
    void TearDown() override { ReleaseSettingsStore(); }
};

TEST_F(CommonFunc, TaskCommentKeepsTheRecordInOrderAndSkipsEmptyTexts)
{
    TUrlInfo info = Song(QStringLiteral("abc"));
    // The expected lines give the record's field order; Action is written as the number 2, which
    // UrlInfoOfComment reads back as UA_DOWNLOAD.
    EXPECT_EQ(
        TaskComment(info).Lines(),
        (QStringList{"Action=2", "Id=abc", "SC_Key=love song", "Title=Summer Rain", "Long=214",
                     "SavePath=/music/Summer Rain.mp3", "Page=2", "ConvertType=.mp3", "Popularity=12,345", "PId=3",
                     "TempPath=/tmp/dl/Summer Rain.mp3.mtd", "Artist=The Lanterns", "Album=Nights", "Bitrate=192"}));
    info.Artist.clear();
    info.Album.clear();
    const TNameValueList comment = TaskComment(info);
    // IndexOfName returns -1 for a missing name, which shows that empty texts are left out of the
    // record.
    EXPECT_EQ(comment.IndexOfName(QStringLiteral("Artist")), -1);
    EXPECT_EQ(comment.IndexOfName(QStringLiteral("Album")), -1);
    // Reading back the shortened record restores the other fields and leaves the missing ones
    // empty.
    const TUrlInfo back = UrlInfoOfComment(comment);
    EXPECT_EQ(back.Title, info.Title);
    EXPECT_EQ(back.Bitrate, 192);
    EXPECT_EQ(back.Action, UA_DOWNLOAD);
    EXPECT_TRUE(back.Artist.isEmpty());
}

TEST_F(CommonFunc, AddedTasksCarryTheirRecordAndDuplicatesAreRefused)
{
    TTaskSession session;
    session.SetMaxTasks(0); // nothing starts: only the list is looked at
    const TUrlInfo first = Song(QStringLiteral("abc"));
    // The song's address is the given prefix followed by its Id, pointing at an unused local port.
    ASSERT_TRUE(session.AddSong(QStringLiteral("http://127.0.0.1:1/watch?v="), first));
    const TDownloadList& list = session.List();
    ASSERT_EQ(list.ItemCount(), 1);
    EXPECT_EQ(list.Items(0)->URLOrg(), QStringLiteral("http://127.0.0.1:1/watch?v=abc"));
    EXPECT_EQ(list.Items(0)->FileName, first.TempPath);
    EXPECT_EQ(list.Items(0)->Record, first);
    EXPECT_TRUE(IsSavePathInList(list, first.SavePath));
    // Save paths are compared exactly: a path that differs only in letter case is not in the list.
    EXPECT_FALSE(IsSavePathInList(list, QStringLiteral("/music/summer rain.mp3")));

    // A different Id with the same save path is refused, and the list keeps one entry.
    TUrlInfo sameFile = Song(QStringLiteral("other"));
    EXPECT_FALSE(session.AddSong(QStringLiteral("http://127.0.0.1:1/watch?v="), sameFile));
    EXPECT_EQ(list.ItemCount(), 1);
}

TEST_F(CommonFunc, TheTemporaryFolderIsMadeStoredAndOnlyTheProgramsFilesLeaveIt)
{
    TKvSettings& settings = SettingsStore();
    // GetDownloadTempDir creates the folder under the user data path and stores it as TemporaryDir
    // without its trailing slash.
    const QString folder = GetDownloadTempDir(settings);
    EXPECT_EQ(folder, settings.UserDataPath() + QStringLiteral("Downloading/"));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(settings.GetSettingString(QStringLiteral("TemporaryDir")) + u'/', folder);

    // "TemporaryDir" could name a folder with the user's own files: they stay, as does
    // everything behind a link or in a subfolder.
    QTemporaryDir outside;
    ASSERT_TRUE(TestSupport::WriteFile(outside.filePath(QStringLiteral("kept.mtd")), "k"));
    // Only .mtd files and hidden .part files lying directly in the folder are expected to go; the
    // subfolder, the link and a file of another type stay.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("sub")));
    ASSERT_TRUE(TestSupport::WriteFile(folder + QStringLiteral("sub/a.mtd"), "x"));
    ASSERT_TRUE(TestSupport::WriteFile(folder + QStringLiteral("song.mp3"), "mine"));
    ASSERT_TRUE(TestSupport::WriteFile(folder + QStringLiteral("b.mtd"), "y"));
    ASSERT_TRUE(TestSupport::WriteFile(folder + QStringLiteral(".b.mtd.1a2b3c4d.part"), "z"));
    // The link inside the folder points at a file outside it; the link itself must stay, and its
    // target must not be touched.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("kept.mtd")), folder + QStringLiteral("link.mtd")));
    ClearTemporaryDir(settings, {});
    // Hidden and system entries are listed too, so a leftover hidden part file would show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("link.mtd"), QStringLiteral("song.mp3"), QStringLiteral("sub")}));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("sub/a.mtd")));
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("kept.mtd"))));
}

TEST_F(CommonFunc, RestoringAsksAboutUnfinishedTasksAndDropsCraftedOnes)
{
    QTemporaryDir dir;
    QTemporaryDir temporary;
    // A trailing slash is added because the task paths below join the folder name directly.
    const QString tempDir = temporary.path() + u'/';
    const QString listFile = dir.filePath(QStringLiteral("downloadlist.sav"));
    {
        TTaskSession session;
        session.SetMaxTasks(0);
        const auto add = [&](const QString& id, const QString& tempPath, const QString& savePath) {
            TUrlInfo info = Song(id);
            info.TempPath = tempPath;
            info.SavePath = savePath;
            return session.AddSong(QStringLiteral("http://127.0.0.1:1/watch?v="), info);
        };
        ASSERT_TRUE(add(QStringLiteral("a"), tempDir + QStringLiteral("a.mp3.mtd"), QStringLiteral("/music/a.mp3")));
        ASSERT_TRUE(add(QStringLiteral("b"), tempDir + QStringLiteral("b.mp3.mtd"), QStringLiteral("/music/b.mp3")));
        // Task b is marked finished, so only task a counts as unfinished and leads to the
        // question.
        session.Task(1)->RestoreState(KFinished);
        // Crafted: a download that would overwrite a file elsewhere, a conversion into a
        // file that is no MP3, a relative save path.
        ASSERT_TRUE(add(QStringLiteral("c"), QStringLiteral("/etc/passwd"), QStringLiteral("/music/c.mp3")));
        ASSERT_TRUE(add(QStringLiteral("d"), tempDir + QStringLiteral("d.mp3.mtd"), QStringLiteral("/home/u/.bashrc")));
        ASSERT_TRUE(add(QStringLiteral("e"), tempDir + QStringLiteral("e.mp3.mtd"), QStringLiteral("e.mp3")));
        // Each row below restores its own copy of this file, because restoring writes the kept
        // list back.
        ASSERT_TRUE(session.SaveFile(listFile));
    }
    const struct
    {
        const char* Name;
        int Remembered; // message 24's remembered answer; 0: never stored
        int Answer;     // what the user answers when asked
        bool Asked;
        int TasksLeft;
    } rows[] = {
        {"asked, continue", 0, 1, true, 2},
        {"asked, cancel", 0, 2, true, 1},
        {"remembered cancel: removed without asking", 2, 1, false, 1},
    };
    // What the unfinished task "a" resumes from, and what a crash left of a task no list knows.
    const QStringList resumable = {tempDir + QStringLiteral("a.mp3.mtd"), tempDir + QStringLiteral(".a.mp3.mtd.part"),
                                   tempDir + QStringLiteral(".a.mp3.mtd.part.resume")};
    const QStringList orphans = {tempDir + QStringLiteral(".z.mp3.mtd.part"),
                                 tempDir + QStringLiteral(".z.mp3.mtd.part.resume")};
    // In every row the crafted tasks c, d and e are dropped, and task a stays only when the user
    // continues, leaving 2 tasks, otherwise 1.
    for (const auto& row : rows) {
        // The settings store is reloaded from fresh folders, so a remembered answer from an
        // earlier row does not carry over.
        ReleaseSettingsStore();
        TestSupport::ResetDataFolders();
        TKvSettings& settings = SettingsStore();
        settings.SetSettingstring(QStringLiteral("TemporaryDir"), temporary.path());
        // A stored answer for message 24 makes Restore act without calling the question handler.
        if (row.Remembered != 0)
            settings.SetMessageShowAgainResult(24, row.Remembered);
        const QString rowList = dir.filePath(QString::fromLatin1(row.Name) + QStringLiteral(".sav"));
        ASSERT_TRUE(QFile::copy(listFile, rowList));
        for (const QString& file : resumable + orphans)
            ASSERT_TRUE(TestSupport::WriteFile(file, "bytes"));
        TTaskSession session;
        session.SetMaxTasks(0);
        // KeepListIn points the session at this row's copy, which the test reloads below to see
        // what was kept.
        session.KeepListIn(rowList);
        bool asked = false;
        bool shown = false;
        // The first handler answers the question about unfinished tasks; the second records
        // whether anything else was shown, which no row expects.
        const TDownloadListLoad load = session.Restore(settings, {[&] {
                                                                      asked = true;
                                                                      return row.Answer;
                                                                  },
                                                                  [&] { shown = true; }});
        EXPECT_TRUE(load.Ok) << row.Name;
        EXPECT_EQ(asked, row.Asked) << row.Name;
        EXPECT_EQ(session.Count(), row.TasksLeft) << row.Name;
        const TDownloadItem* last = session.Task(session.Count() - 1);
        ASSERT_NE(last, nullptr) << row.Name;
        EXPECT_EQ(last->DownloadState(), KFinished) << row.Name;
        // In every row the last task is b, kept under its temporary file name.
        EXPECT_EQ(last->FileName, tempDir + QStringLiteral("b.mp3.mtd")) << row.Name;
        EXPECT_FALSE(shown) << row.Name;
        // The list is kept as restored, and only the files a listed task resumes from stay.
        TMultiDownloader again;
        EXPECT_TRUE(again.DownloadList()->LoadFromFile(rowList).Ok) << row.Name;
        EXPECT_EQ(again.DownloadList()->ItemCount(), row.TasksLeft) << row.Name;
        // The resume files of a exist only when a was kept; the orphan files of z are removed in
        // every row.
        for (const QString& file : resumable)
            EXPECT_EQ(QFileInfo::exists(file), row.TasksLeft == 2) << row.Name << ' ' << file.toStdString();
        for (const QString& file : orphans)
            EXPECT_FALSE(QFileInfo::exists(file)) << row.Name << ' ' << file.toStdString();
    }
}

TEST(TaskStatus, CountsTasksAtWork)
{
    const auto text = [](const QString& name) {
        return name == u"Info.NoTask"         ? QStringLiteral("No task.")
               : name == u"Info.OneTask"      ? QStringLiteral("1 task is running.")
               : name == u"Info.MultiTask"    ? QStringLiteral("%d tasks are running.")
               : name == u"Text.DecimalPoint" ? QStringLiteral(",")
                                              : QString();
    };
    // The status text picks one of three messages by count and fills in %d when more than one task
    // runs.
    EXPECT_EQ(TaskStatusText(0, 0, text), QStringLiteral("No task."));
    EXPECT_EQ(TaskStatusText(1, 0, text), QStringLiteral("1 task is running."));
    EXPECT_EQ(TaskStatusText(2, 0, text), QStringLiteral("2 tasks are running."));
    // The speed of them all, in the language's words; none while it is not known.
    EXPECT_EQ(TaskStatusText(2, 2.5 * 1024 * 1024, text), QStringLiteral("2 tasks are running. 2,5 MiB/s"));

    TMultiDownloader md;
    md.SetMaxTasks(0);
    TDownloadList& list = *md.DownloadList();
    // Six tasks, one in each state, of which the count must find three at work.
    const EDownloadState states[] = {KDownloading, KBeforeConnecting, KReady, KFailed, KFinished, KRedirecting};
    int i = 0;
    for (const EDownloadState state : states) {
        // SetMaxTasks(0) keeps every appended task from starting, so RestoreState alone decides
        // its state.
        ASSERT_TRUE(md.Append(QStringLiteral("http://127.0.0.1:1/%1").arg(i), QStringLiteral("/tmp/%1").arg(i), false,
                              KDirect, QString()));
        list.Items(i++)->RestoreState(state);
    }
    EXPECT_EQ(RunningTaskCount(list), 3);
}
} // namespace

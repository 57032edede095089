#include "download/DownloadListStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include "DownloadTestFixture.h"
#include "TestSupport.h"

namespace
{
using TestSupport::WaitUntil;
using DownloadListStoreTest = DownloadTest;

// What a new start finds on disk, read as the program reads it.
QList<TDownloadListRecord> OnDisk(const QString& listFile)
{
    TMultiDownloader md;
    TDownloadListStore store(*md.DownloadList(), listFile);
    EXPECT_TRUE(store.Load().Ok);
    store.Detach();
    return md.DownloadList()->Records();
}

// As the file keeps them: every unfinished state is read back as waiting.
QList<TDownloadListRecord> AsKept(QList<TDownloadListRecord> records)
{
    for (TDownloadListRecord& r : records)
        r.State = r.State == KFinished ? KFinished : KReady;
    return records;
}

ino_t Inode(const QString& fileName)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 ? info.st_ino : 0;
}

// Adding, finishing, moving, changing and removing tasks reach the disk within the write
// delay, with nothing saved on purpose: a program killed after that loses none of it.
TEST_F(DownloadListStoreTest, EveryChangeIsOnDiskWithinTheDelayWithoutASave)
{
    const QString listFile = File(QStringLiteral("downloadlist.sav"));
    TDownloadListStore store(*Md->DownloadList(), listFile);
    ASSERT_TRUE(store.Load().Ok);
    ASSERT_TRUE(store.Save());
    TDownloadList& list = *Md->DownloadList();
    const auto settled = [&] { return WaitUntil([&] { return OnDisk(listFile) == AsKept(list.Records()); }, 5000); };

    ASSERT_TRUE(AppendDirect(Base() + QStringLiteral("/bytes/3000"), File(QStringLiteral("a.bin"))));
    TUrlInfo song;
    song.Title = QStringLiteral("B, \"the\" song");
    ASSERT_TRUE(Md->Append(Base() + QStringLiteral("/bytes/20"), File(QStringLiteral("b.bin")), false, KDirect,
                           QString(), song));
    ASSERT_TRUE(AppendDirect(Base() + QStringLiteral("/bytes/10?fault=404"), File(QStringLiteral("c.bin"))));
    EXPECT_TRUE(settled());
    Md->Resume();
    ASSERT_TRUE(WaitAllSettled());
    EXPECT_EQ(StateLetters(), QStringLiteral("FFX"));
    EXPECT_TRUE(settled());
    list.MoveDown(0);
    list.RemoveByIndex(2);
    EXPECT_TRUE(settled());
    EXPECT_EQ(OnDisk(listFile).size(), 2);
    EXPECT_EQ(OnDisk(listFile)[0].Record.Title, QStringLiteral("B, \"the\" song"));
    // The journal was written, never the whole list again.
    EXPECT_FALSE(TestSupport::ReadFile(TDownloadListStore::JournalFileOf(listFile)).isEmpty());
    list.ClearCompleted();
    EXPECT_TRUE(settled());
    EXPECT_TRUE(OnDisk(listFile).isEmpty());
}

// A burst of added tasks goes out in a few writes, not one each.
TEST_F(DownloadListStoreTest, ABurstOfChangesIsWrittenTogether)
{
    const QString listFile = File(QStringLiteral("downloadlist.sav"));
    TDownloadListStore store(*Md->DownloadList(), listFile);
    ASSERT_TRUE(store.Save());
    Md->SetMaxTasks(0);
    const int before = store.WriteCount();
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(
            AppendDirect(QStringLiteral("http://127.0.0.1:1/%1").arg(i), File(QStringLiteral("%1.mtd").arg(i))));
    ASSERT_TRUE(WaitUntil([&] { return OnDisk(listFile).size() == 1000; }, 5000));
    EXPECT_LE(store.WriteCount() - before, 2);
}

// In a long list one task's change costs a line of the journal: the list file stays as it
// was until the store saves it on purpose, which folds the journal into it.
TEST_F(DownloadListStoreTest, ALongListIsNotRewrittenForOneChange)
{
    const QString listFile = File(QStringLiteral("downloadlist.sav"));
    const QString journal = TDownloadListStore::JournalFileOf(listFile);
    Md->SetMaxTasks(0);
    {
        TDownloadListStore store(*Md->DownloadList(), listFile);
        for (int i = 0; i < 20000; ++i)
            Md->Append(QStringLiteral("http://127.0.0.1:1/%1").arg(i), File(QStringLiteral("%1.mtd").arg(i)), false,
                       KDirect, QString());
        ASSERT_TRUE(store.Save());
        const ino_t saved = Inode(listFile);
        Md->DownloadList()->RemoveByIndex(7);
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo(journal).size() > 0; }, 5000));
        EXPECT_LT(QFileInfo(journal).size(), 4096);
        EXPECT_EQ(Inode(listFile), saved);
        store.Detach();
    }
    // The next start replays it, and its save leaves no journal behind.
    TMultiDownloader md;
    TDownloadListStore store(*md.DownloadList(), listFile);
    ASSERT_TRUE(store.Load().Ok);
    ASSERT_EQ(md.DownloadList()->ItemCount(), 19999);
    EXPECT_EQ(md.DownloadList()->EntryText(7), QStringLiteral("http://127.0.0.1:1/8"));
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(QFileInfo::exists(journal));
    store.Detach();
}

// A journal that cannot be written is said, and the whole list is written in its place.
TEST_F(DownloadListStoreTest, AFailedWriteIsToldAndTheWholeListKeepsTheChange)
{
    const QString listFile = File(QStringLiteral("downloadlist.sav"));
    TDownloadListStore store(*Md->DownloadList(), listFile);
    ASSERT_TRUE(store.Save());
    ASSERT_TRUE(QDir().mkpath(TDownloadListStore::JournalFileOf(listFile))); // in the journal's way
    QStringList failed;
    QObject::connect(&store, &TDownloadListStore::WriteFailed, [&failed](const QString& reason) { failed << reason; });
    Md->SetMaxTasks(0);
    ASSERT_TRUE(AppendDirect(QStringLiteral("http://127.0.0.1:1/x"), File(QStringLiteral("x.mtd"))));
    EXPECT_FALSE(store.Flush());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(QStringLiteral(".journal"))) << failed[0].toStdString();
    ASSERT_TRUE(WaitUntil([&] { return OnDisk(listFile).size() == 1; }, 15000));
}
} // namespace

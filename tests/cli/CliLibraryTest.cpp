// The library history through varnelo-cli against the demo site in this process: every MP3
// that get writes is recorded, a result page marks the recorded songs, and --skip-existing
// leaves out the songs whose files are still there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DemoSiteFixture.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/uCommonFunc.h"
#include "download/LibraryHistory.h"
#include "framework/KvSettings.h"

namespace
{
using TestSupport::DemoSite;
using TestSupport::TProgramRun;

// Each call starts a separate varnelo-cli process, so the only state one call passes to the next
// is what sits in the data folders and in the files it wrote.
TProgramRun Cli(const QStringList& args)
{
    return TestSupport::RunProgram(QStringLiteral("varnelo-cli"), args);
}

// A fresh data folder holding the demo site's service information.
void StartWithServiceInfo()
{
    // The record counts checked by the tests below assume this starts them with an empty library.
    TestSupport::ResetDataFolders();
    // update fetches the service information from the demo site's update page so that get and
    // search know a site; Net.RetryWait=0 keeps any retry from pausing the test.
    ASSERT_EQ(
        Cli({QStringLiteral("--set"), QStringLiteral("URL.Update=") + DemoSite().BaseUrl() + QStringLiteral("/update"),
             QStringLiteral("--set"), QStringLiteral("Net.RetryWait=0"), QStringLiteral("update")})
            .ExitCode,
        0);
}

QList<TLibraryRecord> Library()
{
    const TKvSettings settings;
    // Reads the history file the settings point to, the same file the program's get run appended
    // to, so the records seen here are the ones written by the calls above.
    return TLibraryHistory(LibraryHistoryFile(settings)).Load().Records;
}

// The entry of the written result page that links to id, up to the next entry.
QString EntryOf(const QString& html, const QString& id)
{
    // Splitting on the entry's opening tag makes the first piece the text before any entry.
    // Matching "ID=<id>&amp;" with the trailing separator keeps an id from matching a longer one
    // that begins with it: ID=ab is not found inside "ID=abc&amp;".
    for (const QString& entry : html.split(QStringLiteral("<li class=\"entry")))
        if (entry.contains(QStringLiteral("ID=%1&amp;").arg(id)))
            return entry;
    // Empty when no entry links to id; the loop below uses that to skip songs the search did not
    // show.
    return QString();
}

TEST(CliLibrary, EveryWrittenSongIsRecordedAndResultPagesMarkIt)
{
    StartWithServiceInfo();
    const TDemoSong& summer = DemoSite().Songs().at(0);
    const TDemoSong& cafe = DemoSite().Songs().at(2);
    QTemporaryDir out;
    // Taken one second early so a record stamped in the same second the run starts still counts as
    // written by this run.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // The first argument gives id, title and artist, the second leaves the artist out, and the
    // third names no song on the demo site, so exactly one of three must fail.
    const TProgramRun get =
        Cli({QStringLiteral("get"), summer.Id + u'=' + summer.Title + u'=' + summer.Artist, cafe.Id + u'=' + cafe.Title,
             QStringLiteral("nosuchvideo"), QStringLiteral("--bitrate"), QStringLiteral("192"), QStringLiteral("--dir"),
             out.path()});
    // A single failed song makes the whole run exit 1 even though the other two are written.
    EXPECT_EQ(get.ExitCode, 1) << get.Err.toStdString();
    EXPECT_TRUE(get.Out.contains("2 of 3 songs written")) << get.Out.toStdString();

    // One record for each MP3 written, none for the song that failed.
    const QList<TLibraryRecord> records = Library();
    ASSERT_EQ(records.size(), 2);
    // cafe was given without an artist, so its record must carry an empty one.
    const struct
    {
        const TDemoSong& Song;
        QString Artist;
    } rows[] = {{summer, summer.Artist}, {cafe, QString()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Song.Id.toStdString());
        const std::optional<TLibraryEntry> entry = FindInLibrary(records, row.Song.Id);
        ASSERT_TRUE(entry.has_value());
        EXPECT_TRUE(entry->FileExists);
        // The MP3 is named after the title given on the command line.
        EXPECT_EQ(entry->Record.Path, out.filePath(row.Song.Title + QStringLiteral(".mp3")));
        EXPECT_EQ(entry->Record.Title, row.Song.Title);
        EXPECT_EQ(entry->Record.Artist, row.Artist);
        // 192 comes from the --bitrate option, not from a default.
        EXPECT_EQ(entry->Record.Bitrate, 192);
        EXPECT_GE(entry->Record.Date, before);
    }

    // The result page marks the recorded song in the pack's words and leaves the others alone;
    // once its file is gone, the mark says it was downloaded before.
    const QString html = out.filePath(QStringLiteral("page.html"));
    // Each call runs a fresh search and rereads the page, so the marks reflect whether the files
    // exist at that moment.
    const auto page = [&] {
        const TProgramRun search =
            Cli({QStringLiteral("search"), QStringLiteral("summer rain"), QStringLiteral("--html"), html});
        EXPECT_EQ(search.ExitCode, 0) << search.Err.toStdString();
        return QString::fromUtf8(TestSupport::ReadFile(html));
    };
    QString shown = page();
    EXPECT_TRUE(EntryOf(shown, summer.Id).contains(QStringLiteral("class=\"library kept\"")));
    EXPECT_TRUE(EntryOf(shown, summer.Id).contains(QStringLiteral(">in your library</span>")));
    // Counted so the check fails rather than passes on a page that shows no unrecorded song at
    // all.
    int unmarked = 0;
    for (const TDemoSong& song : DemoSite().Songs()) {
        const QString entry = EntryOf(shown, song.Id);
        // cafe is recorded as well and may carry a mark, and a song with an empty entry is not on
        // this page.
        if (song.Id == summer.Id || song.Id == cafe.Id || entry.isEmpty())
            continue;
        EXPECT_FALSE(entry.contains(QStringLiteral("class=\"library"))) << song.Id.toStdString();
        ++unmarked;
    }
    EXPECT_GT(unmarked, 0) << "the page shows songs that were never downloaded";

    // Removing only the MP3 keeps its record, so the mark must change from kept to gone instead of
    // disappearing.
    ASSERT_TRUE(QFile::remove(out.filePath(summer.Title + QStringLiteral(".mp3"))));
    shown = page();
    EXPECT_TRUE(EntryOf(shown, summer.Id).contains(QStringLiteral("class=\"library gone\"")));
    EXPECT_TRUE(EntryOf(shown, summer.Id).contains(QStringLiteral(">downloaded before</span>")));
}

TEST(CliLibrary, SkipExistingLeavesOutSongsWhoseFileIsStillThere)
{
    StartWithServiceInfo();
    const TDemoSong& kept = DemoSite().Songs().at(0);
    const TDemoSong& deleted = DemoSite().Songs().at(2);
    const TDemoSong& fresh = DemoSite().Songs().at(5);
    QTemporaryDir out;
    ASSERT_EQ(Cli({QStringLiteral("get"), kept.Id + u'=' + kept.Title, deleted.Id + u'=' + deleted.Title,
                   QStringLiteral("--dir"), out.path()})
                  .ExitCode,
              0);
    const QString keptFile = out.filePath(kept.Title + QStringLiteral(".mp3"));
    const QString deletedFile = out.filePath(deleted.Title + QStringLiteral(".mp3"));
    // With its file removed, this song is recorded but no longer on disk, the case --skip-existing
    // must not skip.
    ASSERT_TRUE(QFile::remove(deletedFile));
    // Saved to prove below that the skipped file is not rewritten.
    const QDateTime keptWritten = QFileInfo(keptFile).lastModified();

    const TProgramRun again = Cli({QStringLiteral("get"), kept.Id + u'=' + kept.Title,
                                   deleted.Id + u'=' + deleted.Title, fresh.Id + QStringLiteral("=Fresh"),
                                   QStringLiteral("--skip-existing"), QStringLiteral("--dir"), out.path()});
    EXPECT_EQ(again.ExitCode, 0) << again.Err.toStdString();
    // The skip is reported on stderr with the path of the file that is still there.
    EXPECT_TRUE(again.Err.contains(QStringLiteral("[%1] already in your library: %2").arg(kept.Id, keptFile).toUtf8()))
        << again.Err.toStdString();
    EXPECT_FALSE(again.Err.contains(QStringLiteral("[%1] already").arg(deleted.Id).toUtf8()))
        << again.Err.toStdString();
    // Skipped songs are left out of both counts: three were asked for, two written, one skipped.
    EXPECT_TRUE(again.Out.contains("2 of 2 songs written, 1 skipped: already in your library"))
        << again.Out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(deletedFile)) << "a song whose file is gone is downloaded again";
    EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("Fresh.mp3"))));
    EXPECT_EQ(QFileInfo(keptFile).lastModified(), keptWritten) << "the kept file is left alone";
    // Two records from the first run plus two writes make 3, not 4, so downloading the deleted
    // song again does not add a second record for it.
    EXPECT_EQ(Library().size(), 3);

    // Every song skipped: nothing to do is no failure.
    const TProgramRun allKept =
        Cli({QStringLiteral("get"), kept.Id, QStringLiteral("--skip-existing"), QStringLiteral("--dir"), out.path()});
    // An id with no title is enough to match the recorded song and skip it.
    EXPECT_EQ(allKept.ExitCode, 0) << allKept.Err.toStdString();
    EXPECT_TRUE(allKept.Out.contains("0 of 0 songs written, 1 skipped: already in your library"))
        << allKept.Out.toStdString();

    const TProgramRun help = Cli({QStringLiteral("get"), QStringLiteral("--help")});
    EXPECT_TRUE(help.Out.contains("--skip-existing")) << help.Out.toStdString();
}
} // namespace

/*
 * Tests the library history at three levels: the one-line record encoding and decoding, a reader
 * that skips damaged lines and counts them, and a TLibraryHistory bound to one file path that adds
 * and forgets records. FindInLibrary is also tested; it picks an entry for an id from loaded
 * records and checks the entry's file on disk. The helpers build records whose date, artist and
 * bitrate are fixed, so only id and path vary between them. The file tests use a fixture with a
 * fresh temporary folder, where the history lies in a data subfolder that only the first write
 * creates. Concurrent writing is checked with two threads, each holding its own TLibraryHistory on
 * the same path.
 */
#include "download/LibraryHistory.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{
// Only the id and path vary: the title is derived from the id and the date is one fixed UTC
// instant, so two calls with the same arguments give equal records.
TLibraryRecord Song(const QString& id, const QString& path)
{
    return {id,
            QStringLiteral("Title ") + id,
            QStringLiteral("Artist"),
            path,
            QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC),
            192};
}

// One encoded record, trailing line break included, with a path under /music/ named after the id.
QByteArray Line(const QString& id)
{
    return EncodeLibraryRecord(Song(id, QStringLiteral("/music/") + id + QStringLiteral(".mp3")));
}

// True only when the file opened and every byte of bytes was written.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Keeps record order, so comparisons check both which records survived and in what order.
QStringList Ids(const QList<TLibraryRecord>& records)
{
    QStringList ids;
    for (const TLibraryRecord& r : records)
        ids.append(r.Id);
    return ids;
}

// A record, once written, reads back as itself, whatever its text holds, on one line.
TEST(LibraryHistory, RecordsComeBackAsWrittenOnOneLine)
{
    // The id holds a quote and the path a line break plus non-Latin characters; neither may split
    // the line or break decoding.
    TLibraryRecord hostile = Song(QStringLiteral("a\"b"), QStringLiteral("/m/line\nbreak \u6771\u4EAC.mp3"));
    // A title shaped like a JSON object with CR LF, a backslash and markup, to catch any field
    // spliced into the line unescaped.
    hostile.Title = QStringLiteral("{\"id\":\"x\"}\r\n\\ & <b>");
    // A null artist and a zero bitrate must come back as they are, not be dropped or replaced.
    hostile.Artist = QString();
    hostile.Bitrate = 0;
    for (const TLibraryRecord& record : {Song(QStringLiteral("v1"), QStringLiteral("/m/v1.mp3")), hostile}) {
        const QByteArray line = EncodeLibraryRecord(record);
        // Exactly one line break, at the end, so any break inside a field must have been escaped.
        EXPECT_EQ(line.count('\n'), 1);
        EXPECT_TRUE(line.endsWith('\n'));
        // chopped(1) strips the trailing line break, since the decoder is given one line without
        // its terminator.
        const std::optional<TLibraryRecord> back = DecodeLibraryRecord(line.chopped(1));
        ASSERT_TRUE(back.has_value()) << line.toStdString();
        EXPECT_EQ(*back, record);
    }
}

// A damaged line is skipped; the records around it stay.
TEST(LibraryHistory, ADamagedLineIsSkippedAndTheOthersStay)
{
    // Each row is one damaged line set between two good ones; Name goes into the trace so a
    // failure tells which row broke.
    const struct
    {
        const char* Name;
        QByteArray Line;
    } rows[] = {
        {"torn", Line(QStringLiteral("x")).left(30)},
        {"not JSON", "garbage \xff\xfe"},
        {"an array", "[1,2,3]"},
        {"no identifier", R"({"path":"/m/a.mp3","date":"2026-01-01T00:00:00Z"})"},
        {"empty identifier", R"({"id":"","path":"/m/a.mp3","date":"2026-01-01T00:00:00Z"})"},
        {"identifier a number", R"({"id":5,"path":"/m/a.mp3","date":"2026-01-01T00:00:00Z"})"},
        {"no path", R"({"id":"a","date":"2026-01-01T00:00:00Z"})"},
        {"relative path", R"({"id":"a","path":"../a.mp3","date":"2026-01-01T00:00:00Z"})"},
        {"no date", R"({"id":"a","path":"/m/a.mp3"})"},
        {"no real date", R"({"id":"a","path":"/m/a.mp3","date":"2026-13-45T99:00:00Z"})"},
        {"title an object", R"({"id":"a","title":{},"path":"/m/a.mp3","date":"2026-01-01T00:00:00Z"})"},
        {"negative bitrate", R"({"id":"a","path":"/m/a.mp3","date":"2026-01-01T00:00:00Z","bitrate":-1})"},
        {"huge bitrate", R"({"id":"a","path":"/m/a.mp3","date":"2026-01-01T00:00:00Z","bitrate":1e300})"},
        {"fractional bitrate", R"({"id":"a","path":"/m/a.mp3","date":"2026-01-01T00:00:00Z","bitrate":1.5})"},
        {"bitrate a text", R"({"id":"a","path":"/m/a.mp3","date":"2026-01-01T00:00:00Z","bitrate":"128"})"},
        {"a NUL inside", QByteArray("{\"id\":\"a\0\"}", 11)},
    };
    // Line() already ends in a line break, so only the damaged line gets one added here, and no
    // blank line appears between records.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TLibraryRead read =
            ReadLibraryHistory(Line(QStringLiteral("before")) + row.Line + "\n" + Line(QStringLiteral("after")));
        // Both neighbours survive in order and exactly one line is counted as skipped, so a reader
        // that stops at the first bad line, or drops the line after it, fails here.
        EXPECT_EQ(Ids(read.Records), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
        EXPECT_EQ(read.Skipped, 1);
    }
    // Blank lines and a missing last line break are no damage.
    const TLibraryRead read =
        ReadLibraryHistory("\n\r\n" + Line(QStringLiteral("a")) + "\n" + Line(QStringLiteral("b")).chopped(1));
    // A leading LF, a CR LF blank line and a last record without its line break all read as no
    // damage.
    EXPECT_EQ(Ids(read.Records), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(read.Skipped, 0);
}

// Each test gets a fresh folder; History() points into its data subfolder, which does not exist
// until a record is written.
class LibraryHistoryFile : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QString History() const { return Path(QStringLiteral("data/libraryhistory.jsonl")); }

    QTemporaryDir FDir;
};

// The history file and its folder are made by the first record; a damaged line in the file is
// no reason to refuse the next one, and the records read before it stay.
TEST_F(LibraryHistoryFile, AddingToADamagedFileKeepsItsRecords)
{
    // Loading before any file exists gives no records rather than failing.
    TLibraryHistory history(History());
    EXPECT_TRUE(history.Load().Records.isEmpty());
    ASSERT_TRUE(history.Add(Song(QStringLiteral("a"), Path(QStringLiteral("a.mp3")))))
        << history.ErrorText().toStdString();
    // Appends a torn record without a line break; for b to be read back, the next Add must not
    // glue its record onto this fragment.
    QFile file(History());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("{\"id\":\"torn\",\"pa");
    file.close();
    ASSERT_TRUE(history.Add(Song(QStringLiteral("b"), Path(QStringLiteral("b.mp3")))));
    const TLibraryRead read = history.Load();
    EXPECT_EQ(Ids(read.Records), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// Writing the same file again replaces its record; the same video saved elsewhere is another record.
TEST_F(LibraryHistoryFile, TheSameFileWrittenAgainHasOneRecord)
{
    TLibraryHistory history(History());
    TLibraryRecord first = Song(QStringLiteral("a"), Path(QStringLiteral("a.mp3")));
    TLibraryRecord again = first;
    // Same id and same path, one day later.
    again.Date = first.Date.addDays(1);
    TLibraryRecord elsewhere = Song(QStringLiteral("a"), Path(QStringLiteral("other/a.mp3")));
    for (const TLibraryRecord& r : {first, elsewhere, again})
        ASSERT_TRUE(history.Add(r));
    // first is replaced by again; elsewhere shares the id but not the path and stays. again comes
    // last, at the place of the newest write.
    EXPECT_EQ(history.Load().Records, (QList<TLibraryRecord>{elsewhere, again}));
}

// Two writers (varnelo and varnelo-cli) each re-read the file before a change: neither loses
// what the other recorded, and forgetting one record leaves the other writer's.
TEST_F(LibraryHistoryFile, TwoWritersKeepEachOthersRecords)
{
    // Two objects on one path stand for two programs; only re-reading the file before each change
    // lets each keep the other's records.
    TLibraryHistory desktop(History());
    TLibraryHistory cli(History());
    const TLibraryRecord a = Song(QStringLiteral("a"), Path(QStringLiteral("a.mp3")));
    const TLibraryRecord b = Song(QStringLiteral("b"), Path(QStringLiteral("b.mp3")));
    ASSERT_TRUE(desktop.Load().Records.isEmpty());
    ASSERT_TRUE(cli.Add(b));
    ASSERT_TRUE(desktop.Add(a));
    // cli wrote b before desktop wrote a, so desktop's Add kept b although desktop never loaded
    // it.
    EXPECT_EQ(Ids(cli.Load().Records), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    ASSERT_TRUE(cli.Forget(b));
    EXPECT_EQ(desktop.Load().Records, QList<TLibraryRecord>{a});

    // Writers at the same time: every record of each arrives.
    constexpr int KEach = 25;
    std::vector<std::thread> writers;
    for (const QString& who : {QStringLiteral("x"), QStringLiteral("y")})
        writers.emplace_back([&, who] {
            TLibraryHistory history(History());
            for (int i = 0; i < KEach; ++i)
                history.Add(Song(who + QString::number(i), Path(who + QString::number(i) + QStringLiteral(".mp3"))));
        });
    for (std::thread& writer : writers)
        writer.join();
    const TLibraryRead read = desktop.Load();
    // desktop's record a plus every thread's record, with no line torn by overlapping writes.
    EXPECT_EQ(read.Records.size(), 1 + 2 * KEach);
    EXPECT_EQ(read.Skipped, 0);
}

// A record's file that was moved or deleted since is noticed; of several records of one video
// the newest whose file is there wins.
TEST_F(LibraryHistoryFile, FindInLibraryNoticesAFileThatIsGone)
{
    // Only kept exists on disk; gone.mp3 and missing.mp3 are never created.
    const QString kept = Path(QStringLiteral("kept.mp3"));
    ASSERT_TRUE(WriteFile(kept, "ID3"));
    TLibraryRecord old = Song(QStringLiteral("v"), kept);
    TLibraryRecord gone = Song(QStringLiteral("v"), Path(QStringLiteral("gone.mp3")));
    gone.Date = old.Date.addDays(2);
    const TLibraryRecord onlyGone = Song(QStringLiteral("w"), Path(QStringLiteral("missing.mp3")));
    const QList<TLibraryRecord> records{old, gone, onlyGone};

    // The newer record has no file, so the older record of v, whose file exists, is chosen.
    const std::optional<TLibraryEntry> v = FindInLibrary(records, QStringLiteral("v"));
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(v->FileExists);
    EXPECT_EQ(v->Record, old);
    const std::optional<TLibraryEntry> w = FindInLibrary(records, QStringLiteral("w"));
    ASSERT_TRUE(w.has_value());
    EXPECT_FALSE(w->FileExists);
    // An id with no record gives no entry, unlike w, whose record exists without a file.
    EXPECT_FALSE(FindInLibrary(records, QStringLiteral("unknown")).has_value());
    // Once kept is removed no record of v has a file, so the newest one is returned with
    // FileExists false.
    ASSERT_TRUE(QFile::remove(kept));
    const std::optional<TLibraryEntry> after = FindInLibrary(records, QStringLiteral("v"));
    ASSERT_TRUE(after.has_value());
    EXPECT_FALSE(after->FileExists);
    EXPECT_EQ(after->Record, gone) << "the newest record when no file is left";
}

// A history that cannot be written, or that is there but cannot be read, says why and is not
// replaced.
TEST_F(LibraryHistoryFile, AFailedChangeSaysWhyAndReplacesNothing)
{
    // A regular file where a folder is needed, so the history's parent folder cannot be made.
    const QString blocker = Path(QStringLiteral("blocker"));
    ASSERT_TRUE(WriteFile(blocker, "a file, not a folder"));
    // A folder at the history path itself exists but cannot be read as a file; its kept subfolder
    // later shows it was not replaced.
    const QString unreadable = Path(QStringLiteral("unreadable"));
    ASSERT_TRUE(QDir().mkpath(unreadable + QStringLiteral("/kept")));
    const struct
    {
        const char* Name;
        QString File;
    } rows[] = {
        {"no folder can be made", blocker + QStringLiteral("/libraryhistory.jsonl")},
        {"the history cannot be read", unreadable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TLibraryHistory history(row.File);
        EXPECT_FALSE(history.Add(Song(QStringLiteral("a"), Path(QStringLiteral("a.mp3")))));
        EXPECT_FALSE(history.ErrorText().isEmpty());
        EXPECT_FALSE(history.Forget(Song(QStringLiteral("a"), Path(QStringLiteral("a.mp3")))));
    }
    // Both failures left the folder and the blocking file untouched.
    EXPECT_TRUE(QFileInfo(unreadable + QStringLiteral("/kept")).isDir());
    QFile kept(blocker);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("a file, not a folder"));
}
} // namespace

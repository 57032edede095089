/*
 * Tests the download list file: writing and reading back records, the INI layout an independent
 * INI reader sees, how states are reduced on reading, line breaks removed from values, tolerance
 * of broken text, song spans kept in both the list and its journal form, telling damaged content
 * apart from lists that only look odd, and setting damaged files aside. Records are built by
 * Record() and sent through WriteDownloadListFile and ReadDownloadListContent by RoundTrip(); raw
 * text goes to ReadDownloadListText or ReadDownloadListContent directly.
 */
#include "download/DownloadListFile.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "common/MemIniFile.h"
#include "download/DownloadListJournal.h"
#include "download/TaskRecordLines.h"

namespace
{
TDownloadListRecord Record(const QString& url, const QStringList& comment, EDownloadState state)
{
    TNameValueList lines(comment);
    TDownloadListRecord r;
    r.URL = url;
    r.FileName = QStringLiteral("/tmp/x/") + QString(url).remove(u'/').remove(u':') + QStringLiteral(".mtd");
    r.Caption = QString();
    r.Record = UrlInfoOfComment(lines);
    r.State = state;
    r.RedirectOptions = {true, KYouTube, QString()};
    return r;
}

// The written file is checked with TMemIniFile, an INI reader separate from the list reader:
// ItemCount and every section's URL must match. The file is then read back before the temporary
// folder is removed. EXPECT is used here, so a mismatch is reported but the records are still
// returned.
QList<TDownloadListRecord> RoundTrip(const QList<TDownloadListRecord>& records)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("downloadlist.sav"));
    EXPECT_TRUE(WriteDownloadListFile(path, records));
    // The file is an INI file as every earlier version read it.
    const TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Global"), QStringLiteral("ItemCount"), -1), records.size());
    for (int i = 0; i < records.size(); ++i)
        EXPECT_EQ(ini.ReadString(QString::number(i), QStringLiteral("URL"), QString()), records[i].URL);
    return ReadDownloadListContent(TestSupport::ReadFile(path)).Records;
}

// Records as the application writes them: texts with blanks, commas, quotes, non-Latin
// letters and values far beyond the 2047 characters a profile reader would keep.
TEST(DownloadListFile, RecordsSurviveWhole)
{
    // The value is 5000 'x' characters plus "end", so a cut at any length before the end is
    // caught.
    const QString longValue = QStringLiteral("TempPath=") + QString(5000, u'x') + QStringLiteral("end");
    const struct
    {
        const char* Name;
        QStringList Lines;
    } rows[] = {
        {"plain", {"Action=2", "Id=abcdefghijk"}},
        {"blank inside", {"Id=1", "Title=Some Song"}},
        {"one quoted line alone", {"Title=Some Song"}},
        {"comma", {"Title=Rock, Paper", "Artist=A,B"}},
        {"double quotes", {"Title=\"Quoted\" Song", "Album=\"\""}},
        {"single quotes around", {"Title='x'"}},
        {"non-Latin", {QStringLiteral("Title=Пісня 歌"), "Artist=Ü"}},
        {"long value", {longValue}},
        {"empty comment", {}},
        {"leading and trailing blanks in a value", {"Title=  padded  "}},
    };
    QList<TDownloadListRecord> records;
    for (const auto& row : rows)
        records.append(Record(QStringLiteral("http://h/watch?v=") + row.Name, row.Lines, KReady));
    const QList<TDownloadListRecord> back = RoundTrip(records);
    ASSERT_EQ(back.size(), records.size());
    for (int i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i].Record, records[i].Record) << rows[i].Name;
}

TEST(DownloadListFile, StatesAndRedirectsComeBack)
{
    QList<TDownloadListRecord> records = {
        Record("http://h/1", {"Id=1"}, KFinished),
        Record("http://h/2", {"Id=2"}, KFailed),
        Record("http://h/3", {"Id=3"}, KDownloading),
        Record("http://h/4", {"Id=4"}, KReady),
    };
    // The redirect target contains '&' and '=' to check that these survive the INI value.
    records[3].RedirectOptions = {false, KDirect, QStringLiteral("http://h/final?a=1&b=2")};
    records[1].Caption = QStringLiteral("caption, with comma");
    const QList<TDownloadListRecord> back = RoundTrip(records);
    ASSERT_EQ(back.size(), 4);
    // Only KFinished is kept; failed and downloading tasks come back as ready to run again.
    const EDownloadState expected[] = {KFinished, KReady, KReady, KReady};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back[i].State, expected[i]) << i;
        EXPECT_EQ(back[i].URL, records[i].URL) << i;
        EXPECT_EQ(back[i].FileName, records[i].FileName) << i;
        EXPECT_EQ(back[i].Caption, records[i].Caption) << i;
        EXPECT_EQ(back[i].RedirectOptions, records[i].RedirectOptions) << i;
    }
}

// A line break inside a value would end the INI line and cut off the rest of the task.
TEST(DownloadListFile, LineBreaksInValuesDoNotCutTheTask)
{
    QList<TDownloadListRecord> records = {Record("http://h/1", {"Title=two\nlines", "SavePath=/m/a.mp3"}, KReady)};
    records[0].Caption = QStringLiteral("a\r\nb");
    const QList<TDownloadListRecord> back = RoundTrip(records);
    ASSERT_EQ(back.size(), 1);
    // Each line-break character becomes one blank: "a\r\nb" turns into "a  b". The SavePath after
    // the break is still read, so the task is not cut short.
    EXPECT_EQ(back[0].Record.Title, QStringLiteral("two lines"));
    EXPECT_EQ(back[0].Record.SavePath, QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(back[0].Caption, QStringLiteral("a  b"));
}

// Text is read without writing first. A huge count still yields the sections that exist; a
// negative or non-numeric count, or none at all, yields no tasks. A missing [1] is skipped while
// [2] is kept, and State=5 reads back as KFinished.
TEST(DownloadListFile, BrokenFilesGiveNoJunkTasks)
{
    const struct
    {
        const char* Name;
        const char* Text;
        QStringList Urls;
        QList<EDownloadState> States;
    } rows[] = {
        {"empty file", "", {}, {}},
        {"no count", "[0]\nURL=http://a\n", {}, {}},
        {"huge count", "[Global]\nItemCount=2147483647\n[0]\nURL=http://a\n", {"http://a"}, {KReady}},
        {"negative count", "[Global]\nItemCount=-5\n[0]\nURL=http://a\n", {}, {}},
        {"count not a number", "[Global]\nItemCount=x\n[0]\nURL=http://a\n", {}, {}},
        {"missing section skipped",
         "[Global]\nItemCount=3\n[0]\nURL=http://a\n[2]\nURL=http://c\nState=5\n",
         {"http://a", "http://c"},
         {KReady, KFinished}},
        {"state out of range", "[Global]\nItemCount=1\n[0]\nURL=http://a\nState=99\n", {"http://a"}, {KReady}},
        {"state missing", "[Global]\nItemCount=1\n[0]\nURL=http://a\n", {"http://a"}, {KReady}},
    };
    for (const auto& row : rows) {
        const QList<TDownloadListRecord> records = ReadDownloadListText(QString::fromUtf8(row.Text)).Records;
        QStringList urls;
        QList<EDownloadState> states;
        for (const TDownloadListRecord& r : records) {
            urls.append(r.URL);
            states.append(r.State);
        }
        EXPECT_EQ(urls, row.Urls) << row.Name;
        EXPECT_EQ(states, row.States) << row.Name;
    }
}

// The default redirect options of a bare section differ from Record()'s, since the first field is
// false here.
TEST(DownloadListFile, DefaultsOfAMinimalSection)
{
    const QList<TDownloadListRecord> records =
        ReadDownloadListText(QStringLiteral("[Global]\nItemCount=1\n[0]\nURL=http://a\n")).Records;
    ASSERT_EQ(records.size(), 1);
    // A task saved without its redirect keys is a video task.
    EXPECT_EQ(records[0].RedirectOptions, (TRedirOptions{false, KYouTube, QString()}));
    EXPECT_EQ(records[0].Record, TUrlInfo());
}

// A part of a song comes back from the list file and from the journal; a list of an earlier
// version, which has no span, and span lines that cannot be one keep the whole song.
TEST(DownloadListFile, PartOfASongSurvivesTheListAndItsJournal)
{
    // Spans are {start, end}, including an open end of 0 and {0, 0} for the whole song.
    const TSongSpan spans[] = {{30000, 130500}, {30000, 0}, {0, 130000}, {0, 0}};
    QList<TDownloadListRecord> records;
    for (const TSongSpan& span : spans) {
        TDownloadListRecord r = Record(QStringLiteral("http://h/watch?v=%1").arg(records.size()),
                                       {"Action=2", "Id=abc", "Long=200"}, KReady);
        r.Record.Span = span;
        records.append(r);
    }
    const QList<TDownloadListRecord> back = RoundTrip(records);
    ASSERT_EQ(back.size(), records.size());
    for (int i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].Record, records[i].Record) << "list file, row " << i;
        const TListChange put{TListChange::KPut, i, -1, records[i]};
        // The encoded change is passed to the decoder with its last character removed, and the
        // span must survive this journal form as well.
        const std::optional<TListChange> journal = DecodeListChange(EncodeListChange(put).chopped(1));
        ASSERT_TRUE(journal.has_value());
        EXPECT_EQ(journal->Record.Record.Span, spans[i]) << "journal, row " << i;
    }
    // The whole song writes no span lines, so an earlier version reads the same comment.
    EXPECT_FALSE(TaskComment(records[3].Record).CommaText().contains(QStringLiteral("Span")));

    const struct
    {
        const char* Name;
        const char* Comment;
        TSongSpan Span;
    } files[] = {
        {"an earlier version's task", "Action=2,Id=abc,Title=Song,Long=200,Bitrate=128", {}},
        {"start and end", "Action=2,Id=abc,SpanStart=30000,SpanEnd=130000", {30000, 130000}},
        {"end before the start", "Action=2,Id=abc,SpanStart=30000,SpanEnd=20000", {}},
        {"end at the start", "Action=2,Id=abc,SpanStart=30000,SpanEnd=30000", {}},
        {"negative start", "Action=2,Id=abc,SpanStart=-5,SpanEnd=20000", {}},
        {"not a number", "Action=2,Id=abc,SpanStart=soon", {}},
    };
    for (const auto& file : files) {
        const QString text = QStringLiteral("[Global]\nItemCount=1\n[0]\nURL=http://a\nComment=%1\n")
                                 .arg(QString::fromLatin1(file.Comment));
        const QList<TDownloadListRecord> read = ReadDownloadListText(text).Records;
        ASSERT_EQ(read.size(), 1) << file.Name;
        EXPECT_EQ(read[0].Record.Span, file.Span) << file.Name;
        EXPECT_EQ(read[0].Record.Id, QStringLiteral("abc")) << file.Name;
    }
}
} // namespace

namespace
{
// What a damaged list looks like next to lists that only look odd: a damaged one must not
// load as an empty list (the next save would replace it).
TEST(DownloadListFile, DamagedContentIsToldFromOddLists)
{
    const QByteArray list = "[Global]\nItemCount=1\n[0]\nURL=http://a\n";
    const QString listText = QString::fromUtf8(list);
    // The list text as raw UTF-16 code units after a two-byte prefix, so zero bytes sit between
    // the ASCII letters.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(listText.utf16()), listText.size() * 2);
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        const char* Problem; // nullptr: no problem
    } rows[] = {
        {"empty file", "", nullptr},
        {"blank lines", "\n  \r\n", nullptr},
        {"empty list", "[Global]\nItemCount=0\n", nullptr},
        {"whole list", list, nullptr},
        {"Latin-1 text", "[Global]\nItemCount=1\n[0]\nURL=http://a\nCaption=Caf\xE9\n", nullptr},
        {"a section missing in between", "[Global]\nItemCount=2\n[0]\nURL=http://a\n[5]\nURL=http://b\n", nullptr},
        {"huge count", "[Global]\nItemCount=2147483647\n[0]\nURL=http://a\n", "2147483647"},
        {"count beyond int", "[Global]\nItemCount=99999999999999999999\n[0]\nURL=http://a\n", "99999999999999999999"},
        {"negative count", "[Global]\nItemCount=-5\n[0]\nURL=http://a\n", "-5"},
        {"count not a number", "[Global]\nItemCount=x\n", "\"x\""},
        {"no count", "[0]\nURL=http://a\n", "ItemCount"},
        {"text that is no list", "hello\nworld\n", "ItemCount"},
        {"UTF-16", utf16, "NUL"},
        {"binary", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "NUL"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString problem = ReadDownloadListContent(row.Bytes).Problem;
        if (row.Problem)
            EXPECT_TRUE(problem.contains(QString::fromUtf8(row.Problem))) << problem.toStdString();
        else
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
}

// Two damaged files in turn must each be renamed beside the original with their content unchanged
// and under different names. A third call, with no file left to rename, returns an empty path.
TEST(DownloadListFile, DamagedFileIsRenamedBesideItself)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.sav"));
    QStringList kept;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(TestSupport::WriteFile(path, QByteArray("damaged ") + QByteArray::number(i)));
        kept.append(KeepDamagedListFile(path));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(QFileInfo(kept.last()).fileName().startsWith(QStringLiteral("list.sav.damaged-")))
            << kept.last().toStdString();
        EXPECT_EQ(TestSupport::ReadFile(kept.last()), QByteArray("damaged ") + QByteArray::number(i));
    }
    EXPECT_NE(kept[0], kept[1]) << "a second damaged file does not replace the first";
    EXPECT_TRUE(KeepDamagedListFile(path).isEmpty()) << "nothing to rename";
}
} // namespace

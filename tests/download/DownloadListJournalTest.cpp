/*
 * Tests the journal of a download list. Encoding and decoding must carry each kind of list change
 * through a single newline-ended line and back unchanged. Replay applies a journal, a head line
 * followed by encoded changes, in place to a copy of a base list. It reports how many changes it
 * took, whether the journal belongs to another list, and any problem text. The helpers Task and
 * Ids build small records and turn a list into a string of ids, so that the order of the list can
 * be compared as text.
 */
#include "download/DownloadListJournal.h"

#include <gtest/gtest.h>

namespace
{
// Derives the URL, file name, id and title all from the one id, so a list built from one-letter
// ids can be read back as a short string.
TDownloadListRecord Task(const QString& id, EDownloadState state = KReady)
{
    TDownloadListRecord r;
    r.URL = QStringLiteral("http://127.0.0.1:1/watch?v=") + id;
    r.FileName = QStringLiteral("/tmp/d/") + id + QStringLiteral(".mp3.mtd");
    r.Record.Id = id;
    r.Record.Title = id;
    r.State = state;
    r.RedirectOptions = {true, KYouTube, QString()};
    return r;
}

// Joins the ids in list order, so records a, b, c give "abc".
QString Ids(const QList<TDownloadListRecord>& records)
{
    QString ids;
    for (const TDownloadListRecord& r : records)
        ids += r.Record.Id;
    return ids;
}

// Every kind of change comes back as written, on one line, whatever its text holds.
TEST(DownloadListJournal, ChangesComeBackAsWrittenOnOneLine)
{
    TDownloadListRecord hostile = Task(QStringLiteral("h"), KFinished);
    // Packs line breaks, quotes, a backslash, non-Latin characters and text shaped like a journal
    // line into one caption. If the encoder did not escape any of these, the line would split or
    // read as another change.
    hostile.Caption = QStringLiteral("line\nbreak \"quoted\" \\ \u6771\u4EAC {\"op\":\"remove\",\"a\":0}");
    hostile.Record.Title = (QStringLiteral("Rock, Paper\r\n& \"Scissors\""));
    hostile.RedirectOptions = {false, KCustom, QStringLiteral("http://x/?a=1&b=\u00FC")};
    // Unused index fields are -1, and remove and exchange carry an empty record, which must also
    // survive the round trip.
    const TListChange changes[] = {
        {TListChange::KAdd, -1, -1, Task(QStringLiteral("a"))},
        {TListChange::KAdd, -1, -1, hostile},
        {TListChange::KRemove, 7, -1, {}},
        {TListChange::KExchange, 0, 3, {}},
        {TListChange::KPut, 2, -1, hostile},
    };
    for (const TListChange& change : changes) {
        const QByteArray line = EncodeListChange(change);
        // Exactly one newline, the terminator: the line breaks inside the caption and title must
        // come out escaped.
        EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
        EXPECT_TRUE(line.endsWith('\n'));
        // Drops the terminator before decoding, as a reader going line by line would.
        const std::optional<TListChange> back = DecodeListChange(line.chopped(1));
        ASSERT_TRUE(back.has_value()) << line.toStdString();
        EXPECT_EQ(*back, change) << line.toStdString();
    }
}

// A journal replayed over its list file gives the list as it was at the last line that was
// written whole; a journal of another list file, or lines that do not fit, change nothing
// after them.
TEST(DownloadListJournal, ReplayStopsWhereTheJournalStopsBeingTrustworthy)
{
    // Every row starts from this list "ab", and each expected id string is a trace through the
    // changes below.
    const QList<TDownloadListRecord> base = {Task(QStringLiteral("a")), Task(QStringLiteral("b"))};
    const QByteArray add = EncodeListChange({TListChange::KAdd, -1, -1, Task(QStringLiteral("c"))});
    const QByteArray swap = EncodeListChange({TListChange::KExchange, 0, 2, {}});
    const QByteArray remove = EncodeListChange({TListChange::KRemove, 1, -1, {}});
    const QByteArray finish = EncodeListChange({TListChange::KPut, 0, -1, Task(QStringLiteral("C"), KFinished)});
    // Index 9 lies outside any list these rows build, which has at most three entries, so it must
    // stop the replay.
    const QByteArray outside = EncodeListChange({TListChange::KRemove, 9, -1, {}});
    const QByteArray head = JournalHead(QStringLiteral("id1"));
    // Trace of the first row: ab, then add c gives abc, exchange 0 and 2 gives cba, remove 1 gives
    // ca, and put 0 gives Ca, with 4 changes taken. A bad line keeps what came before it and takes
    // nothing after it, even well-formed lines. For example, the torn remove leaves cba after 2
    // changes.
    const struct
    {
        const char* Name;
        QByteArray Journal;
        QString Ids;
        // Stale marks a journal that is not this list's, whether from the wrong head, no head or
        // no bytes at all. Problem marks a bad line in a journal that is this list's.
        int Applied;
        bool Stale;
        bool Problem;
    } rows[] = {
        {"every change", head + add + swap + remove + finish, QStringLiteral("Ca"), 4, false, false},
        {"only the head", head, QStringLiteral("ab"), 0, false, false},
        {"the last line torn", head + add + swap + remove.left(10), QStringLiteral("cba"), 2, false, true},
        {"a line of garbage inside", head + add + "{\"op\":\"add\"\n" + swap, QStringLiteral("abc"), 1, false, true},
        {"an index outside the list", head + add + outside + swap, QStringLiteral("abc"), 1, false, true},
        {"an unknown change", head + "{\"op\":\"truncate\",\"a\":0}\n" + add, QStringLiteral("ab"), 0, false, true},
        {"a negative index", head + "{\"op\":\"remove\",\"a\":-1}\n", QStringLiteral("ab"), 0, false, true},
        {"another list file's journal", JournalHead(QStringLiteral("id0")) + add, QStringLiteral("ab"), 0, true, false},
        {"no head", add + swap, QStringLiteral("ab"), 0, true, false},
        {"empty", QByteArray(), QStringLiteral("ab"), 0, true, false},
        {"NUL bytes", head + QByteArray(40, '\0'), QStringLiteral("ab"), 0, false, true},
    };
    for (const auto& row : rows) {
        // Each row needs a fresh copy, because the replay changes the list in place.
        QList<TDownloadListRecord> records = base;
        const TJournalReplay replay = ReplayJournal(row.Journal, QStringLiteral("id1"), records);
        EXPECT_EQ(Ids(records), row.Ids) << row.Name;
        EXPECT_EQ(replay.Applied, row.Applied) << row.Name;
        EXPECT_EQ(replay.Stale, row.Stale) << row.Name;
        // Only whether the problem text is empty is checked; the text itself is printed to help
        // explain a failure.
        EXPECT_EQ(!replay.Problem.isEmpty(), row.Problem) << row.Name << ": " << replay.Problem.toStdString();
    }
    // A list file that names no journal (written before journals existed) takes none.
    QList<TDownloadListRecord> records = base;
    EXPECT_TRUE(ReplayJournal(head + add, QString(), records).Stale);
    EXPECT_EQ(Ids(records), QStringLiteral("ab"));
}
} // namespace

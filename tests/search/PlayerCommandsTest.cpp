/*
 * Tests the decisions behind player commands. DecidePlayerCommand maps a command and argument, the
 * index last played, the entry count and whether a preview ran to one step. PlayerIndexInList then
 * brings a requested index back into the list. PlayerEntryInfo builds the play record for one
 * scraped entry. An index past the end, such as NEXT on the last entry gives, is folded back only
 * by PlayerIndexInList.
 */
#include <gtest/gtest.h>

#include "search/uPlayerCommands.h"

TEST(PlayerCommands, TheTableDecidesEachCommand)
{
    using E = EPlayerStep;
    // Every row uses 5 entries, and a Pid of -1 means nothing was played since the search. An
    // expected {} is the default TPlayerStep, which the rows describe as doing nothing; commands
    // and arguments match case-sensitively.
    const struct
    {
        const char* Name;
        const char* Command;
        const char* Args;
        int Pid;
        bool HasPreview;
        TPlayerStep Expected;
    } rows[] = {
        {"next right after a search plays entry 0", "PLAY", "NEXT", -1, false, {E::PlayIndex, 0}},
        {"next steps on", "PLAY", "NEXT", 2, true, {E::PlayIndex, 3}},
        {"next after the last entry asks past it (Play wraps)", "PLAY", "NEXT", 4, true, {E::PlayIndex, 5}},
        {"next-to-end after the last entry stops", "PLAY", "NEXTTOEND", 4, true, {E::Stop}},
        {"next-to-end before the last entry steps on", "PLAY", "NEXTTOEND", 3, true, {E::PlayIndex, 4}},
        {"prev steps back", "PLAY", "PREV", 3, true, {E::PlayIndex, 2}},
        {"prev on entry 0 does nothing", "PLAY", "PREV", 0, true, {}},
        {"prev after a search does nothing", "PLAY", "PREV", -1, false, {}},
        {"play-now after a search plays entry 0", "PLAY", "PLAYNOW", -1, false, {E::PlayIndex, 0}},
        {"play-now while an entry was played does nothing", "PLAY", "PLAYNOW", 2, true, {}},
        {"repeat mode 2", "REPEATMODE", "2", 0, false, {E::RepeatMode, 2}},
        {"repeat mode out of range", "REPEATMODE", "4", 0, false, {}},
        {"repeat mode not a number", "REPEATMODE", "one", 0, false, {}},
        {"download before any preview is ignored", "DOWNLOAD", "CURRENT", -1, false, {}},
        {"download after a preview", "DOWNLOAD", "CURRENT", 1, true, {E::Download}},
        {"download of something else", "DOWNLOAD", "ALL", 1, true, {}},
        {"the download list with any argument", "DOWNLOADLIST", "x", 0, false, {E::DownloadList}},
        {"letter case counts", "play", "NEXT", 0, true, {}},
        {"an unknown play argument", "PLAY", "next", 0, true, {}},
        {"an unknown command", "SEEK", "10", 0, true, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TPlayerStep step = DecidePlayerCommand(QString::fromLatin1(row.Command), QString::fromLatin1(row.Args),
                                                     row.Pid, 5, row.HasPreview);
        EXPECT_EQ(int(step.Step), int(row.Expected.Step));
        // Index is compared even for steps that carry none, so those steps must keep the default
        // index.
        EXPECT_EQ(step.Index, row.Expected.Index);
    }
}

TEST(PlayerCommands, PlayIndicesWrapIntoTheList)
{
    const struct
    {
        int Index;
        int Count;
        int Expected;
    } rows[] = {{-1, 5, 0}, {0, 5, 0}, {4, 5, 4}, {5, 5, 0}, {9, 5, 0}, {0, 0, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(PlayerIndexInList(row.Index, row.Count), row.Expected) << row.Index << " of " << row.Count;
}

TEST(PlayerCommands, AnEntryBecomesAPlayRecord)
{
    TNameValueList result;
    result.Add(QStringLiteral("ID0=aB3dE5fG7hJ"));
    // The title is stored HTML-escaped, as scraped.
    result.Add(QStringLiteral("TITLE0=Rock &amp; &quot;Roll&quot; 100% + more"));
    result.Add(QStringLiteral("DURATION0=3:34"));
    result.Add(QStringLiteral("ID1=Kx9_LmN2pQr"));
    TUrlInfo base;
    base.SC_Key = QStringLiteral("love song");
    // Fields of base that are not tied to the entry must be copied into each record.
    base.Artist = QStringLiteral("kept");

    const TUrlInfo first = PlayerEntryInfo(result, 0, base);
    EXPECT_EQ(first.Action, UA_PLAY);
    EXPECT_EQ(first.Id, u"aB3dE5fG7hJ");
    // Entity references are decoded for the player, while '%' and '+' stay as they are.
    EXPECT_EQ(first.Title, u"Rock & \"Roll\" 100% + more");
    // 214 seconds = 3 × 60 + 34.
    EXPECT_EQ(first.Long, 214);
    EXPECT_EQ(first.PId, 0);
    EXPECT_EQ(first.SC_Key, u"love song");
    EXPECT_EQ(first.Artist, u"kept");

    // An entry the page does not show: an empty title and no length.
    const TUrlInfo second = PlayerEntryInfo(result, 1, base);
    EXPECT_EQ(second.Id, u"Kx9_LmN2pQr");
    EXPECT_TRUE(second.Title.isEmpty());
    EXPECT_EQ(second.Long, 0);
    EXPECT_EQ(second.PId, 1);
}

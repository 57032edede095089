/*
 * Checks the keyword history kept in the settings store: saving, loading newest first, clearing,
 * and reading a damaged stored count. It also checks how the four advanced-search fields join into
 * one search string. Each row first resets the data folders and releases the store, so no row sees
 * entries left by the one before.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "framework/KvSettings.h"
#include "search/uCenterViewSearch.h"
#include "search/uKeywordHistory.h"

namespace
{
// Gives prefix plus each n from first to last inclusive. For example, ("k", 1, 3) gives k1, k2,
// k3, and the list is empty when first exceeds last.
QStringList Numbered(const QString& prefix, int first, int last)
{
    QStringList list;
    for (int n = first; n <= last; ++n)
        list.append(prefix + QString::number(n));
    return list;
}

// The history is listed newest first while the searches are saved oldest first, so expected lists
// are the saved ones turned around.
QStringList Reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}
} // namespace

TEST(KeywordHistory, RecordsTheTenNewestOnceEach)
{
    // Eleven saves of k1..k11 must drop only k1. Saving "abc" again after "x" leaves "x" first, so
    // a repeated keyword is not moved to the front.
    const struct
    {
        const char* Name;
        QStringList Searches;
        QStringList Expected; // newest first
    } rows[] = {
        {"eleven searches keep the ten newest", Numbered("k", 1, 11), Reversed(Numbered("k", 2, 11))},
        {"letter case counts", {"abc", "ABC"}, {"ABC", "abc"}},
        {"a repeated keyword keeps its place", {"abc", "x", "abc"}, {"x", "abc"}},
        {"an empty keyword is not recorded", {"a", ""}, {"a"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        for (const QString& keyword : row.Searches)
            SaveKeywordToHistory(keyword);
        EXPECT_EQ(LoadKeywordHistory(), row.Expected);
    }
    // Clearing must leave the history usable: a save after it becomes the only entry.
    ClearKeywordHistory();
    EXPECT_TRUE(LoadKeywordHistory().isEmpty());
    SaveKeywordToHistory(QStringLiteral("after"));
    EXPECT_EQ(LoadKeywordHistory(), QStringList{"after"});
    ReleaseSettingsStore();
}

// The stored count is clamped into 0..10, and text that is not a number reads as 0. So "-3" and
// "x" give 0, "99999999" and "11" give 10, and "4" stays 4.
TEST(KeywordHistory, ADamagedCountIsReadWithinBounds)
{
    const struct
    {
        const char* Count;
        int Expected;
    } rows[] = {{"-3", 0}, {"99999999", 10}, {"11", 10}, {"x", 0}, {"4", 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Count);
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        SettingsStore().SetSettingstring(QStringLiteral("keywordCount"), QString::fromLatin1(row.Count));
        EXPECT_EQ(KeywordHistoryCount(), row.Expected);
        EXPECT_EQ(LoadKeywordHistory().size(), row.Expected);
        // Saving never writes an entry below 0 or above 9.
        SaveKeywordToHistory(QStringLiteral("new"));
        // These are the keys that an unclamped count of -3 or 10 would name.
        EXPECT_FALSE(SettingsStore().GetSettingExists(QStringLiteral("keyword-3")));
        EXPECT_FALSE(SettingsStore().GetSettingExists(QStringLiteral("keyword10")));
        EXPECT_EQ(LoadKeywordHistory().value(0), u"new");
    }
    ReleaseSettingsStore();
}

TEST(AdvancedSearch, WordsFromTheFourFields)
{
    const struct
    {
        const char* Artist;
        const char* Title;
        const char* Album;
        int Edition;
        const char* Expected;
    } rows[] = {
        {"", "", "", 0, ""},
        {"", "", "", 1, "live edition "},
        {"Lanterns", "", "", 0, "Lanterns "},
        {"Lanterns", "Summer Rain", "Nights", 0, "Lanterns Summer Rain Nights "},
        {"", "Summer Rain", "", 1, "Summer Rain live edition "},
    };
    // Each non-empty field is followed by one space. Edition 0 adds nothing, while 1 adds the
    // given edition text, so all fields empty with edition 0 yields an empty string.
    for (const auto& row : rows)
        EXPECT_EQ(AdvancedSearchWords(QString::fromUtf8(row.Artist), QString::fromUtf8(row.Title),
                                      QString::fromUtf8(row.Album), row.Edition,
                                      row.Edition == 0 ? QStringLiteral("search all editions")
                                                       : QStringLiteral("live edition")),
                  QString::fromUtf8(row.Expected))
            << row.Artist << "/" << row.Title << "/" << row.Album << "/" << row.Edition;
}

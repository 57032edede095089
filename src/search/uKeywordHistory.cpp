/*
 * Keeps up to ten search keywords in the settings store as numbered entries plus a count. Every
 * function first reads the count through KeywordHistoryCount, so a damaged value is clamped before
 * it is used. Saving appends below the limit and shifts the entries down once the limit is
 * reached. Clearing resets only the count.
 */
#include "search/uKeywordHistory.h"

#include <algorithm>

#include "framework/KvSettings.h"

namespace
{
const QString KCountKey = QStringLiteral("keywordCount");

QString EntryKey(int n)
{
    return QStringLiteral("keyword") + QString::number(n);
}
} // namespace

int KeywordHistoryCount()
{
    return std::clamp(SettingsStore().GetSettingInteger(KCountKey), 0, KKeywordHistorySize);
}

QStringList LoadKeywordHistory()
{
    TKvSettings& store = SettingsStore();
    QStringList keywords;
    // The loop reads from the highest entry number down to 0, which puts the newest keyword first.
    for (int n = KeywordHistoryCount() - 1; n >= 0; --n)
        keywords.append(store.GetSettingString(EntryKey(n)));
    return keywords;
}

void SaveKeywordToHistory(const QString& keyword)
{
    if (keyword.isEmpty())
        return;
    TKvSettings& store = SettingsStore();
    const int count = KeywordHistoryCount();
    // Only the first count entries are compared, so stale entries beyond the count never block a
    // keyword.
    for (int n = 0; n < count; ++n)
        if (store.GetSettingString(EntryKey(n)) == keyword)
            return;
    if (count < KKeywordHistorySize) {
        store.SetSettingstring(EntryKey(count), keyword);
        store.SetSettingInteger(KCountKey, count + 1);
        return;
    }
    // Each entry moves one number down, which overwrites "keyword0", the oldest, and frees the
    // last number for the new keyword.
    for (int n = 1; n < KKeywordHistorySize; ++n)
        store.SetSettingstring(EntryKey(n - 1), store.GetSettingString(EntryKey(n)));
    store.SetSettingstring(EntryKey(KKeywordHistorySize - 1), keyword);
    // A count above ten read as ten is written back as it is now.
    store.SetSettingInteger(KCountKey, KKeywordHistorySize);
}

void ClearKeywordHistory()
{
    SettingsStore().SetSettingInteger(KCountKey, 0);
}

/*
 * Reads the service information out of the settings store into the snapshots that searching,
 * result parsing, stream resolving and the category overview need. Nothing is cached: every
 * function reads the store again when it is called, so a finished update check takes effect the
 * next time one of them runs. GetMDInfo has to succeed before a search request is built, because
 * MakeSearchRequest copies MDInfo.
 */
#include "search/uMDDef.h"

#include "framework/KvServerUrl.h"
#include "framework/KvSettings.h"
#include "search/uCenterViewPages.h"
#include "search/uCenterViewScraping.h"

namespace
{
QString Setting(const QString& name)
{
    return SettingsStore().GetSettingString(name);
}

} // namespace

bool TCurrentInfo::GetMDInfo()
{
    // MDInfo is cleared first, so a failed call leaves it empty rather than holding the previous
    // service's addresses.
    MDInfo.Clear();
    const QString searchKeyUrl = Setting(QStringLiteral("SearchKeyURL"));
    if (searchKeyUrl.isEmpty()) {
        if (OnShowMessage)
            OnShowMessage(QStringLiteral("MsgBox.InfoGetting"));
        return false;
    }
    MDInfo.Add(QStringLiteral("SearchKeyURL=") + searchKeyUrl);
    MDInfo.Add(QStringLiteral("DownloadURL=") + Setting(QStringLiteral("DownloadURL")));
    return true;
}

bool HasServiceInformation()
{
    // Both conditions must hold: a search address, and a "HomeURL" maker page that IsWebAddress
    // accepts.
    return !Setting(QStringLiteral("SearchKeyURL")).isEmpty() &&
           IsWebAddress(MakerPageURL(QStringLiteral("HomeURL"), false));
}

TResolverServiceInfo TResolverServiceInfo::FromSettings()
{
    TKvSettings& store = SettingsStore();
    TResolverServiceInfo info;
    info.WatchPattern = store.GetSettingString(QStringLiteral("WatchPattern"));
    info.WatchPattern2 = store.GetSettingString(QStringLiteral("WatchPattern2"));
    info.SplitStr = store.GetSettingString(QStringLiteral("FLVSplitStr"));
    // Any non-zero integer, not only 1, turns URL decoding on.
    info.NeedURLDecode = store.GetSettingInteger(QStringLiteral("FLVNeedDecode")) != 0;
    info.GetVideoURI = store.GetSettingString(QStringLiteral("FLVGetVideoURI"));
    info.WatchURI = store.GetSettingString(QStringLiteral("WatchURL"));
    info.GetInfoURI = store.GetSettingString(QStringLiteral("GetInfoURL"));
    info.Method = store.GetSettingInteger(QStringLiteral("GetMethod"));
    info.FLVURLFormat = store.GetSettingString(QStringLiteral("FLVURLFormat"));
    return info;
}

TResultPatterns TResultPatterns::FromSettings()
{
    // Braced values fill the struct's members in declaration order, so these keys must stay in the
    // order of TResultPatterns' fields.
    return {Setting(QStringLiteral("Pattern.entry")),       Setting(QStringLiteral("Pattern.id")),
            Setting(QStringLiteral("Pattern.title")),       Setting(QStringLiteral("Pattern.duration")),
            Setting(QStringLiteral("Pattern.popularity2")), Setting(QStringLiteral("Pattern.pages"))};
}

TKeywordPatterns TKeywordPatterns::FromSettings()
{
    // As above, the order of the keys must match TKeywordPatterns' member order.
    return {Setting(QStringLiteral("c_pattern_entry")), Setting(QStringLiteral("c_pattern_title")),
            Setting(QStringLiteral("c_pattern_artist"))};
}

void LoadCategoryList(TNameValueList& list)
{
    list.Clear();
    const QString countText = Setting(QStringLiteral("categories_count"));
    // The count line keeps the text as stored, while the loop bound is the number ReadServiceCount
    // makes of it, with 0 as its second argument.
    list.SetValue(QStringLiteral("categories_count"), countText);
    const int count = ReadServiceCount(countText, 0);
    for (int n = 0; n < count; ++n) {
        // With a count of 3, the settings "c_0_name" to "c_2_url" become the lines "0_name" to
        // "2_url" (the "c_" prefix is dropped), and CategoryPageURL looks them up by that form.
        const QString number = QString::number(n);
        // SetValue adds no line for an empty value.
        list.SetValue(number + QStringLiteral("_name"),
                      Setting(QStringLiteral("c_") + number + QStringLiteral("_name")));
        list.SetValue(number + QStringLiteral("_url"), Setting(QStringLiteral("c_") + number + QStringLiteral("_url")));
    }
}

TKeywordPageInfo KeywordPageInfoFromSettings(int categoryID, int categoryPage)
{
    TKvSettings& store = SettingsStore();
    TKeywordPageInfo info;
    info.CategoryID = categoryID;
    info.CategoryPage = categoryPage;
    // "c_pages" and "c_pagetitle" are single settings, so every category and page gets the same
    // values here.
    info.Pages = store.GetSettingInteger(QStringLiteral("c_pages"));
    info.PageTitle = store.GetSettingString(QStringLiteral("c_pagetitle"));
    return info;
}

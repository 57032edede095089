#include "framework/KvSettingChanges.h"

#include "common/MemIniFile.h"

void TKvSettingChanges::Written(const QString& section, const QString& name)
{
    const QString key = section.toLower() + u'\n' + name.toLower();
    if (FKeyIndex.contains(key))
        return;
    FKeyIndex.insert(key, FKeys.size());
    FKeys.append({section, name});
}

void TKvSettingChanges::Erased(const QString& section)
{
    FErasedSections.append(section);
}

void TKvSettingChanges::Clear()
{
    FKeyIndex.clear();
    FKeys.clear();
    FErasedSections.clear();
}

void TKvSettingChanges::LayOver(const TMemIniFile& mine, TMemIniFile& onto) const
{
    // Keys written after an erase are still in mine, so erasing first keeps them.
    for (const QString& section : FErasedSections)
        onto.EraseSection(section);
    for (const TKey& key : FKeys) {
        if (mine.ValueExists(key.Section, key.Name))
            onto.WriteString(key.Section, key.Name, mine.ReadString(key.Section, key.Name, QString()));
        else
            onto.DeleteKey(key.Section, key.Name);
    }
}

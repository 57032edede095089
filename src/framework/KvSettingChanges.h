#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class TMemIniFile;

// What one settings store changed in its user's file since it last wrote it: written keys
// and erased sections. varnelo and varnelo-cli share that file; before a store writes, its
// changes are laid over the file as the other program left it, so neither loses the other's.
class TKvSettingChanges final
{
public:
    void Written(const QString& section, const QString& name);
    void Erased(const QString& section);
    bool IsEmpty() const { return FKeys.isEmpty() && FErasedSections.isEmpty(); }
    void Clear();
    // Erases the erased sections in onto, then copies each written key's value from mine
    // (or deletes the key where mine no longer has it).
    void LayOver(const TMemIniFile& mine, TMemIniFile& onto) const;

private:
    struct TKey
    {
        QString Section;
        QString Name;
    };
    // By section and name folded to lower case, as the file matches them; in write order.
    QHash<QString, qsizetype> FKeyIndex;
    QList<TKey> FKeys;
    QStringList FErasedSections;
};

/*
 * Lists the skins of a folder by name and maps a chosen name back to its file. SkinListIn takes
 * each name from a file name with its kind suffix cut off. FindSkinFile only accepts a name from
 * that list, then searches the same folder for the file that spells it.
 */
#include "framework/KvSkins.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

namespace
{
const QString KDefault = QStringLiteral("Default");
const QString KDressed = QStringLiteral(".skn");
const QString KControlsOnly = QStringLiteral(".nsf.skn");
} // namespace

QStringList SkinListIn(const QString& folder)
{
    QStringList names;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.skn")}, QDir::Files | QDir::Readable);
    for (const QString& file : files) {
        // Only the kind is stripped: "My.Dark.skn" is the skin "My.Dark".
        QString name =
            file.chopped(file.endsWith(KControlsOnly, Qt::CaseInsensitive) ? KControlsOnly.size() : KDressed.size());
        // Of names that differ only in letter case, the first spelling the folder listing returns
        // is kept; "Default" is skipped here because it always leads the list.
        if (name.isEmpty() || name.compare(KDefault, Qt::CaseInsensitive) == 0 ||
            names.contains(name, Qt::CaseInsensitive))
            continue;
        names.append(name);
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return QStringList{KDefault} + names;
}

TSkinFileChoice FindSkinFile(const QString& folder, const QStringList& list, const QString& name)
{
    TSkinFileChoice choice;
    choice.Name = KDefault;
    const auto listed = std::find_if(list.cbegin(), list.cend(),
                                     [&name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    // A name that is not in the list, or that is "Default", returns the default choice with an
    // empty File.
    if (listed == list.cend() || listed->compare(KDefault, Qt::CaseInsensitive) == 0)
        return choice;
    // The file as it is spelled on disk: the list took the name from it.
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files);
    // ".skn" is searched before ".nsf.skn", so when both files exist the skin also dresses the
    // frames.
    for (const auto& [suffix, dressed] : {std::pair{KDressed, true}, std::pair{KControlsOnly, false}})
        for (const QString& file : files)
            if (file.compare(*listed + suffix, Qt::CaseInsensitive) == 0) {
                choice.Name = *listed;
                choice.File = dir.filePath(file);
                choice.DressFrames = dressed;
                return choice;
            }
    return choice;
}

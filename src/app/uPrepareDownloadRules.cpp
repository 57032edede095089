/*
 * Holds the dialog's rules as free functions over strings and settings. Names go through
 * MakeValidFileName and are then cut by UTF-8 byte count in CutToBytes, so SaveFileName and
 * SaveToFullPath give one spelling per file within the name limit. Recent lists are changed in
 * memory by AddRecent and kept in settings as numbered keys plus a count, both capped at
 * KMaxRecentCount.
 */
#include "app/uPrepareDownloadRules.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "common/PathFunctions.h"
#include "framework/KvSettings.h"

namespace
{
// Compared with the whole field, so the extension's four characters add to the 30-character limit:
// 34 characters pass, 35 get the hint.
constexpr int KHintFileNameLength = KMaxTitleLength + 4; // + ".mp3"
constexpr int KMaxNameBytes = 255;

// The longest start of text whose UTF-8 form fits into maxBytes.
QString CutToBytes(const QString& text, int maxBytes)
{
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate pair is one 4-byte character; a lone surrogate becomes 3 bytes.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        // Sizes follow UTF-8: below 0x80 one byte, below 0x800 two, else three; with maxBytes 3,
        // "aéb" keeps "aé", as "é" takes two bytes.
        const int size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes)
            return text.left(i);
        bytes += size;
        if (pair)
            ++i;
    }
    return text;
}
} // namespace

int BitrateOfIndex(int index)
{
    constexpr int rates[KBitrateCount] = {64, 128, 192, 320};
    return rates[ValidBitrateIndex(index)];
}

int ValidBitrateIndex(int index)
{
    return index >= 0 && index < KBitrateCount ? index : KDefaultBitrateIndex;
}

QString DownloadTitle(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("undefined") : title;
}

QString LeftChars(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    if (count >= text.size())
        return text;
    // A high surrogate as the last kept unit would split its pair, so one unit less is kept.
    return text.left(text[count - 1].isHighSurrogate() ? count - 1 : count);
}

QString StoredNameTemplate(TKvSettings& settings)
{
    return settings.GetSettingString(QStringLiteral("Settings.NameTemplate")).trimmed();
}

QString ProposedFileName(const QString& nameTemplate, const TNameFields& fields)
{
    const QString usual = QStringLiteral("%artist%-%title%");
    return ExpandNameTemplate(nameTemplate.isEmpty() ? usual : nameTemplate, fields) + QStringLiteral(".mp3");
}

bool FileNameNeedsHint(const QString& fileName)
{
    return fileName.size() > KHintFileNameLength;
}

QString SaveFileName(const QString& fileNameText, const QString& extension)
{
    const QString name = MakeValidFileName(fileNameText);
    const bool hasExtension = name.endsWith(extension, Qt::CaseInsensitive);
    const QString suffix = hasExtension ? name.right(extension.size()) : extension;
    QString stem = hasExtension ? name.chopped(extension.size()) : name;
    // The suffix keeps the case it was typed in, and its UTF-8 size comes off the 230-byte limit:
    // with ".mp3" the stem gets 226 bytes.
    stem = CutToBytes(stem, KMaxSaveFileNameBytes - static_cast<int>(suffix.toUtf8().size()));
    return (stem.isEmpty() ? QStringLiteral("undefined") : stem) + suffix;
}

QString ExpandSaveFolder(const QString& folderText)
{
    // Only "~" alone or before "/" is expanded; "~name" stays as typed.
    if (folderText == u"~" || folderText.startsWith(QLatin1String("~/")))
        return QDir::homePath() + folderText.mid(1);
    return folderText;
}

QString SaveToFullPath(const QString& folderText, const QString& fileNameText, const QString& extension)
{
    // One spelling per file, so that the list's duplicate check sees the same file.
    const QString folder = QDir::cleanPath(ExpandSaveFolder(folderText));
    QString path = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList parts = fileNameText.split(u'/');
    const QString name = parts.takeLast();
    for (const QString& part : parts) {
        const QString subfolder = CutToBytes(MakeValidFileName(part), KMaxNameBytes);
        // Parts that are empty, "." or ".." after cleaning are skipped, so no part climbs out of
        // the folder.
        if (!subfolder.isEmpty() && subfolder != u"." && subfolder != u"..")
            path += subfolder + u'/';
    }
    return path + SaveFileName(name, extension);
}

bool PrepareSaveFolder(const QString& folderText)
{
    const QString folder = ExpandSaveFolder(folderText);
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return false;
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

QStringList AddRecent(const QStringList& list, const QString& value, const QString& clearEntry)
{
    QStringList result = list;
    if (!value.isEmpty() && value != clearEntry) {
        // Removing every equal entry first moves a repeated value to the front instead of listing
        // it twice.
        result.removeAll(value);
        result.prepend(value);
    }
    return result.mid(0, KMaxRecentCount);
}

QStringList LoadRecentList(TKvSettings& settings, const QString& name)
{
    // A stored count outside 0..KMaxRecentCount is clamped, so at most ten keys are read.
    const int count = std::clamp(settings.GetSettingInteger(name + QStringLiteral("Count")), 0, KMaxRecentCount);
    QStringList list;
    for (int i = 0; i < count; ++i) {
        const QString value = settings.GetSettingString(name + QString::number(i));
        if (!value.isEmpty())
            list.append(value);
    }
    return list;
}

void SaveRecentList(TKvSettings& settings, const QString& name, const QStringList& list)
{
    const QStringList kept = list.mid(0, KMaxRecentCount);
    // Keys past the new count keep their old values, but loading stops at the count.
    settings.SetSettingInteger(name + QStringLiteral("Count"), static_cast<int>(kept.size()));
    for (int i = 0; i < kept.size(); ++i)
        settings.SetSettingstring(name + QString::number(i), kept[i]);
}

#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "app/FileNameTemplate.h"

class TKvSettings;

// The rules of the prepare-download dialog, without widgets: what it proposes, which
// folder and file it accepts, and what it remembers.

// Entries in the bitrate list: "64kps", "128kps", "192kps", "320kps".
inline constexpr int KBitrateCount = 4;
// The list position used when a stored one is out of range (128 kbit/s).
inline constexpr int KDefaultBitrateIndex = 1;
// kbit/s for a list position: 64, 128, 192 or 320; any other position gives 128, as an
// MP3 encoder takes no other rate.
int BitrateOfIndex(int index);
// A stored list position, or the default one when it names no entry.
int ValidBitrateIndex(int index);

// The title fields' limit, in characters.
inline constexpr int KMaxTitleLength = 30;
// The record's title as the dialog shows it. The page link has decoded it already, so it
// is not decoded again ("C++ Song" stays); an empty one becomes "undefined".
QString DownloadTitle(const QString& title);
// The first count characters, without splitting a surrogate pair.
QString LeftChars(const QString& text, int count);
// The user's file name template, "Settings.NameTemplate" (empty: the usual naming).
QString StoredNameTemplate(TKvSettings& settings);
// The file name proposed from the tag fields by the template (ExpandNameTemplate), with
// ".mp3"; without a template "Artist-Title.mp3", or "Title.mp3".
QString ProposedFileName(const QString& nameTemplate, const TNameFields& fields);
// Whether the file name field is long enough to warn that titles keep only 30 characters.
bool FileNameNeedsHint(const QString& fileName);

// The longest file name, in UTF-8 bytes, the dialog hands out: room is left for the
// "(n)" a repeated name gets, the ".mtd" of the temporary file and the hidden partial
// file written beside each, within the usual 255-byte limit of a name.
inline constexpr int KMaxSaveFileNameBytes = 255 - 6 - 4 - 15;
// The cleaned file name with extension: invalid characters removed, extension added
// unless the name already ends with it (any case), the stem cut to the byte limit; a
// name left empty becomes "undefined".
QString SaveFileName(const QString& fileNameText, const QString& extension);

// The save folder as typed with a leading "~" expanded to the home folder.
QString ExpandSaveFolder(const QString& folderText);
// The file to create: the cleaned folder, "/" and SaveFileName. A "/" in the file name
// makes folders below it; parts left empty, "." and ".." are dropped, so the file stays
// inside the folder.
QString SaveToFullPath(const QString& folderText, const QString& fileNameText, const QString& extension);
// Whether the typed folder can take the files: it exists, or it is absolute and was
// created with its missing parents. A relative folder is refused, as it would land
// wherever the program was started.
bool PrepareSaveFolder(const QString& folderText);

// The recent artists, albums and folders keep this many entries.
inline constexpr int KMaxRecentCount = 10;
// value put first in list (an equal entry moves), the list cut to KMaxRecentCount. An
// empty value or the clear entry leaves the list as it is, except for the cut.
QStringList AddRecent(const QStringList& list, const QString& value, const QString& clearEntry);
// The non-empty entries name + "0".. name + (count - 1), count being nameCount clamped to
// 0..KMaxRecentCount.
QStringList LoadRecentList(TKvSettings& settings, const QString& name);
// Stores the list (cut to KMaxRecentCount) as name + index and its size as nameCount.
void SaveRecentList(TKvSettings& settings, const QString& name, const QStringList& list);

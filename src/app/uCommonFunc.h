#pragma once

#include <functional>

#include <QSet>
#include <QString>

#include "download/DownloadList.h"
#include "download/LibraryHistory.h"
#include "search/uUrlInfo.h"

class TDownloadListStore;
class TKvSettings;

// The glue between the songs on result pages and the download manager, without widgets:
// task records, the temporary folder, restoring the saved list and the status text. The
// forms reach it with their dialogs as hooks.

// Whether a task's record's SavePath is exactly path.
bool IsSavePathInList(const TDownloadList& list, const QString& path);

// The path itself while no file has it and taken() says no; else the same name with "(1)",
// "(2)", ... in front, in the same folder.
QString FixFileName(const QString& path, const std::function<bool(const QString& path)>& taken);
// The save and temporary paths of a confirmed record: the save path made free against
// existing files and the list's save paths, the temporary file named after it in the
// temporary folder and made free against existing files and the list's downloads (two
// songs of one name in different folders must not share a temporary file).
void FixTaskPaths(TUrlInfo& info, const TDownloadList& list, const QString& temporaryDir);

// "TemporaryDir", or the user data folder + "Downloading", with a trailing "/"; nothing is
// created or stored.
QString DownloadTempDirOf(TKvSettings& settings);
// DownloadTempDirOf, created when missing and stored as "TemporaryDir" (so the default
// becomes an explicit setting after its first use).
QString GetDownloadTempDir(TKvSettings& settings);
// The library history of the data folder (see TLibraryHistory), shared by varnelo and varnelo-cli.
QString LibraryHistoryFile(const TKvSettings& settings);
// Its records as they stand now (none when it cannot be read; the reason goes to the log).
QList<TLibraryRecord> LibraryRecords(const TKvSettings& settings);
// Whether the name is one of the program's temporary files: a task's ".mtd" download file,
// the hidden partial file beside it or the partial file's resume record.
bool IsTemporaryTaskFile(const QString& fileName);
// The temporary files the list's unfinished tasks resume from, as clean absolute paths.
QSet<QString> ResumableTaskFiles(const TDownloadList& list);
// Removes the program's temporary files from the top level of the temporary folder (no
// subfolder, no link followed), except those named in kept; everything else there stays.
// Failures are ignored.
void ClearTemporaryDir(TKvSettings& settings, const QSet<QString>& kept);
// What an unfinished task keeps in the temporary folder (its download file, the partial file
// and its resume record); nothing for a finished one, whose download file may still feed its
// conversion (which removes it). Read before the task leaves the list, removed after it, so
// its transfer cannot write them again.
QStringList UnfinishedTaskFiles(const TDownloadItem& item);
void RemoveTaskFiles(const QStringList& files);

struct TRestoreHooks
{
    // Asks "MsgBox.ContinueLastTask" as message 24 (the engine's message box keeps the
    // "do not ask again" answer) and returns the answer; OK is 1.
    std::function<int()> AskContinue;
    // Shows the download list window.
    std::function<void()> ShowList;
};
// Loads the saved list through its store, dropping (with a log line) every task whose
// download file is not a temporary file in the temporary folder or whose record's SavePath is not
// an absolute MP3 path. When tasks are unfinished they are resumed from their partial files
// if the user agrees (asked only while message 24's remembered answer is OK) or removed
// with their files otherwise, and the list window is shown when
// "Settings.ShowListWhenAddTask" says so. The list is then saved as it stands and the
// temporary folder emptied of what no task needs.
TDownloadListLoad RestoreDownloadList(TDownloadList& list, TKvSettings& settings, TDownloadListStore& store,
                                      const TRestoreHooks& hooks);

// Tasks at work: not waiting, finished or failed (resolving a stream address counts).
int RunningTaskCount(const TDownloadList& list);
// The sum of the tasks' current speeds, in bytes per second.
double TotalSpeed(const TDownloadList& list);
// The status line about them: "Info.NoTask", "Info.OneTask" or "Info.MultiTask" with the
// number in place of "%d", then their speed together when it is known; the texts from
// appString.
QString TaskStatusText(int running, double bytesPerSecond,
                       const std::function<QString(const QString& name)>& appString);

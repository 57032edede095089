/*
 * Resolves name clashes for new download tasks, locates and creates the temporary folder, restores
 * the saved download list, and builds the status-line text from the list's states and speeds.
 * IsTemporaryTaskFile is the shared test of what counts as the program's own file. Restore
 * filtering, ClearTemporaryDir and UnfinishedTaskFiles all rely on it. RestoreDownloadList drives
 * the rest in a fixed order: load, drop tasks that fail IsRestorableTask, keep or clear unfinished
 * ones, save, then clear the folder of everything ResumableTaskFiles does not name. Paths are
 * compared as cleaned absolute paths on both sides, so the kept set and the folder listing must be
 * normalised the same way.
 */
#include "app/uCommonFunc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/DebugLog.h"
#include "download/DownloadListStore.h"
#include "download/TaskStatusText.h"
#include "framework/KvSettings.h"
#include "net/ResumeState.h"

namespace
{
// KContinueMessage is the message number whose remembered answer is read. KOK is the value both
// that answer and AskContinue's result are compared with.
constexpr int KContinueMessage = 24;
constexpr int KOK = 1;

bool IsRestorableTask(const TDownloadItem& item, const QString& temporaryDir);
} // namespace

bool IsSavePathInList(const TDownloadList& list, const QString& path)
{
    return list.TaskOfSavePath(path) != nullptr;
}

// Each candidate is built from the original name, so the prefixes never stack. Example: with
// "/m/a.mp3" and "/m/(1)a.mp3" both taken, the result is "/m/(2)a.mp3". An empty taken function
// checks only the disk.
QString FixFileName(const QString& path, const std::function<bool(const QString& path)>& taken)
{
    const QFileInfo info(path);
    QString candidate = path;
    for (int n = 1; QFileInfo::exists(candidate) || (taken && taken(candidate)); ++n)
        candidate = info.path() + QStringLiteral("/(%1)").arg(n) + info.fileName();
    return candidate;
}

void FixTaskPaths(TUrlInfo& info, const TDownloadList& list, const QString& temporaryDir)
{
    // The temporary name comes from the already freed save name, and temporaryDir is concatenated
    // as is, so it must end in "/". Example: "/t/" and "/m/(1)a.mp3" give "/t/(1)a.mp3.mtd".
    info.SavePath = FixFileName(info.SavePath, [&list](const QString& path) { return IsSavePathInList(list, path); });
    info.TempPath = FixFileName(temporaryDir + QFileInfo(info.SavePath).fileName() + QStringLiteral(".mtd"),
                                [&list](const QString& path) { return list.IsSaveFileNameExists(path); });
}

// cleanPath removes doubled or trailing separators before exactly one "/" is added, so "/d//dl/"
// becomes "/d/dl/".
QString DownloadTempDirOf(TKvSettings& settings)
{
    QString folder = settings.GetSettingString(QStringLiteral("TemporaryDir"));
    if (folder.isEmpty())
        folder = settings.UserDataPath() + QStringLiteral("Downloading");
    return QDir::cleanPath(folder) + u'/';
}

QString GetDownloadTempDir(TKvSettings& settings)
{
    QString folder = DownloadTempDirOf(settings);
    // The setting and mkpath get the folder without its trailing "/"; it is added back on return.
    folder.chop(1);
    QDir().mkpath(folder);
    settings.SetSettingstring(QStringLiteral("TemporaryDir"), folder);
    return folder + u'/';
}

QString LibraryHistoryFile(const TKvSettings& settings)
{
    return settings.UserDataPath() + QStringLiteral("libraryhistory.jsonl");
}

QList<TLibraryRecord> LibraryRecords(const TKvSettings& settings)
{
    // Reads the file afresh on each call; nothing is cached.
    return TLibraryHistory(LibraryHistoryFile(settings)).Load().Records;
}

// Examples: "a.mp3.mtd" matches. ".a.mp3.mtd.part" matches. ".a.part" does not, because it lacks
// ".mtd.".
bool IsTemporaryTaskFile(const QString& fileName)
{
    // A task's download file, or the hidden partial file written beside it and its resume
    // record.
    return fileName.endsWith(QLatin1String(".mtd")) ||
           (fileName.startsWith(u'.') &&
            (fileName.endsWith(QLatin1String(".part")) || fileName.endsWith(QLatin1String(".part.resume"))) &&
            fileName.contains(QLatin1String(".mtd.")));
}

namespace
{
QStringList TaskFiles(const TDownloadItem& item)
{
    return {item.FileName, PartialFileOf(item.FileName), ResumeStateFileOf(item.FileName)};
}
} // namespace

// Finished tasks and tasks without a file name add nothing. Each of the three names is made
// absolute and cleaned, the same form ClearTemporaryDir compares against.
QSet<QString> ResumableTaskFiles(const TDownloadList& list)
{
    QSet<QString> files;
    for (int i = 0; i < list.ItemCount(); ++i)
        if (list.Items(i)->DownloadState() != KFinished && !list.Items(i)->FileName.isEmpty())
            for (const QString& file : TaskFiles(*list.Items(i)))
                files.insert(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    return files;
}

void ClearTemporaryDir(TKvSettings& settings, const QSet<QString>& kept)
{
    // "TemporaryDir" may come from a distributor's file or name a folder the user keeps
    // other things in: only the program's own files go, from the top level, never through
    // a link.
    const QDir folder(DownloadTempDirOf(settings));
    // Hidden brings in the dot-named partial files. The listing is not recursive, and the checks
    // below skip links and anything that is not a regular file.
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!entry.isSymLink() && entry.isFile() && IsTemporaryTaskFile(entry.fileName()) &&
            !kept.contains(QDir::cleanPath(entry.absoluteFilePath())))
            QFile::remove(entry.filePath());
}

// Only names that pass IsTemporaryTaskFile are returned. A task whose file name is not a temporary
// name therefore yields none of its three files.
QStringList UnfinishedTaskFiles(const TDownloadItem& item)
{
    if (item.DownloadState() == KFinished || item.FileName.isEmpty())
        return {};
    QStringList files;
    for (const QString& file : TaskFiles(item))
        if (IsTemporaryTaskFile(QFileInfo(file).fileName()))
            files.append(file);
    return files;
}

// Missing files and failed removals are passed over silently.
void RemoveTaskFiles(const QStringList& files)
{
    for (const QString& file : files)
        QFile::remove(file);
}

namespace
{
// The folder test is an exact string comparison against temporaryDir with its trailing "/". So
// "/t/a.mtd" passes for "/t/", while "/t/sub/a.mtd" does not. The ".mp3" test ignores case.
bool IsRestorableTask(const TDownloadItem& item, const QString& temporaryDir)
{
    const QFileInfo download(item.FileName);
    const QString savePath = item.Record.SavePath;
    return download.isAbsolute() && download.absolutePath() + u'/' == temporaryDir &&
           IsTemporaryTaskFile(download.fileName()) && QFileInfo(savePath).isAbsolute() &&
           savePath.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
}
} // namespace

TDownloadListLoad RestoreDownloadList(TDownloadList& list, TKvSettings& settings, TDownloadListStore& store,
                                      const TRestoreHooks& hooks)
{
    const TDownloadListLoad load = store.Load();
    // The file comes from disk: a task that would write outside the temporary folder, or
    // convert into anything but an MP3 file, is not taken.
    const QString temporaryDir = DownloadTempDirOf(settings);
    // Returning true removes the task, after logging it.
    list.RemoveIf([&temporaryDir](const TDownloadItem& item) {
        if (IsRestorableTask(item, temporaryDir))
            return false;
        DebugLog::LogTag(QStringLiteral("DownloadList"),
                         QStringLiteral("Not restored: %1 -> %2").arg(item.FileName, item.Record.SavePath));
        return true;
    });
    bool unfinished = false;
    for (const EDownloadState state : list.States())
        unfinished = unfinished || state != KFinished;
    // AskContinue is called only when tasks are unfinished, the remembered answer is OK and a hook
    // is set. Without the hook, resume is false and unfinished tasks are cleared.
    const bool ask = settings.GetMessageShowAgainResult(KContinueMessage) == KOK && hooks.AskContinue;
    const bool resume = unfinished && ask && hooks.AskContinue() == KOK;
    // The cleared tasks no longer appear in ResumableTaskFiles, so their files go in
    // ClearTemporaryDir below.
    if (unfinished && !resume)
        list.ClearInCompleted();
    // A list that could not be read and still lies where it was is neither replaced nor
    // taken as empty: its tasks' files stay too.
    if (!load.Ok && load.KeptAs.isEmpty()) {
        // Returning here skips Save, the folder clean-up and ShowList alike.
        store.Detach();
        return load;
    }
    // The list is kept as it now stands, and what no task resumes from leaves the
    // temporary folder (a crash, or a declined restart, may have left anything there).
    store.Save();
    ClearTemporaryDir(settings, ResumableTaskFiles(list));
    // unfinished was computed before any clearing, so the window is shown even when the user
    // declined to resume.
    if (unfinished && settings.GetSettingBool(QStringLiteral("Settings.ShowListWhenAddTask")) && hooks.ShowList)
        hooks.ShowList();
    return load;
}

// Counts every state other than Ready, Finished and Failed, for example BeforeConnecting and
// Downloading.
int RunningTaskCount(const TDownloadList& list)
{
    int running = 0;
    for (const EDownloadState state : list.States())
        running += state != KReady && state != KFinished && state != KFailed ? 1 : 0;
    return running;
}

// Sums every task's speed, whatever its state.
double TotalSpeed(const TDownloadList& list)
{
    double speed = 0;
    for (int i = 0; i < list.ItemCount(); ++i)
        speed += list.Items(i)->Speed();
    return speed;
}

// Example: for 3 tasks and a MultiTask text of "%d tasks", the line reads "3 tasks", then the
// speed. No speed is added when bytesPerSecond is 0 or below.
QString TaskStatusText(int running, double bytesPerSecond, const std::function<QString(const QString& name)>& appString)
{
    QString text =
        running == 0 ? appString(QStringLiteral("Info.NoTask"))
        : running == 1
            ? appString(QStringLiteral("Info.OneTask"))
            : appString(QStringLiteral("Info.MultiTask")).replace(QStringLiteral("%d"), QString::number(running));
    if (running > 0 && bytesPerSecond > 0)
        text += u' ' + SpeedText(bytesPerSecond, -1, TProgressWords::FromLanguage(appString));
    return text;
}

/*
 * Locates the program and its data folder, and performs simple file tasks. It finds the
 * executable, picks the data folder by the presence of const.dat, makes random unused file names,
 * lists files by a wildcard mask, empties folders, writes Latin-1 text and reads creation times.
 * Folder results end with a separator added by IncludeBackslash, which GetAppDir removes again.
 */
#include "common/FileFunctions.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "common/PathFunctions.h"

QString GetAppFileName()
{
    // When applicationFilePath is empty, the link /proc/self/exe, resolved to its real path, names
    // the executable.
    const QString fromApp = QCoreApplication::applicationFilePath();
    if (!fromApp.isEmpty())
        return fromApp;
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString DataFolderOfProgram(const QString& programFolder)
{
    // A build tree keeps the data beside the programs; an installed tree keeps it under
    // share/, found relative to bin/ so that a tree unpacked anywhere works.
    const QString folder = IncludeBackslash(GetLongPath(programFolder));
    // const.dat marks the data folder. The program's own folder is checked first, then the folder
    // VARNELO_DATA_FROM_BIN leads to; if neither holds the file, the program folder is returned
    // anyway.
    if (QFileInfo::exists(folder + QStringLiteral("const.dat")))
        return folder;
    const QString installed = IncludeBackslash(GetLongPath(folder + QStringLiteral(VARNELO_DATA_FROM_BIN)));
    if (QFileInfo::exists(installed + QStringLiteral("const.dat")))
        return installed;
    return folder;
}

QString GetAppPath()
{
    // A non-empty VARNELO_PROGRAM_DIR replaces the search entirely, without any check for
    // const.dat.
    const QString overridden = qEnvironmentVariable("VARNELO_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return IncludeBackslash(GetLongPath(overridden));
    return DataFolderOfProgram(QFileInfo(GetAppFileName()).absolutePath());
}

QString GetAppDir()
{
    const QString path = GetAppPath();
    // This drops the single trailing separator that GetAppPath appends.
    return path.left(path.size() - 1);
}

QString GetTempDir()
{
    return IncludeBackslash(QDir::tempPath());
}

QString GetUniqueFileName(const QString& folder, const QString& prefix, const QString& extension)
{
    for (;;) {
        // Numbers below 0xFFFFF are written in uppercase hex; prefix "tmp", number 0x1A2B and
        // extension "mp3" give tmp1A2B.mp3. New numbers are drawn until a name does not exist.
        const quint32 number = QRandomGenerator::global()->bounded(0xFFFFFu);
        const QString name = prefix + QString::number(number, 16).toUpper() + u'.' + extension;
        const QString path = CombinePath(folder, name);
        if (!QFileInfo::exists(path))
            return path;
    }
}

void ListFiles(const QString& mask, QStringList& list, bool fullPath)
{
    const QString m = SlashToBackslash(mask);
    const qsizetype slash = m.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? m.left(slash + 1) : QString();
    const QString pattern = m.mid(slash + 1);
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList names = dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names)
        list.append(fullPath ? folder + name : name);
}

bool ClearDirectory(const QString& folder, bool recursive)
{
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Links to folders are removed like files rather than followed. Subfolders are emptied and
        // removed only when recursive is set, and are left alone otherwise.
        if (entry.isDir() && !entry.isSymLink()) {
            if (recursive) {
                ClearDirectory(entry.absoluteFilePath(), true);
                dir.rmdir(entry.fileName());
            }
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
    return true;
}

void WriteTextFile(const QString& text, const QString& fileName)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toLatin1());
}

bool GetFileCreationTime(const QString& path, QDateTime& time)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    QDateTime t = info.birthTime();
    // When the file system gives no birth time, the metadata change time takes its place, and the
    // result is returned in UTC.
    if (!t.isValid())
        t = info.metadataChangeTime();
    if (!t.isValid())
        return false;
    time = t.toUTC();
    return true;
}

bool CheckFileAccess(const QString& path)
{
    // access() tests write permission for the real user without opening the file.
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

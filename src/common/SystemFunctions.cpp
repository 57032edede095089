/*
 * Maps the stores of per-user and machine-wide values and the named folders onto plain files and
 * folders. Each location comes from an environment variable first and a fixed default second.
 * RegReadString reads one value as the text of one file below the root folder. GetShellFolder
 * hands any name it does not know to GetCommonShellFolder. CheckSingleInstance keeps a
 * process-wide list of lock files, so each lock stays held until the process ends.
 */
#include "common/SystemFunctions.h"

#include <memory>
#include <mutex>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include "common/PathFunctions.h"

namespace
{
QString FromEnvironment(const char* variable, const QString& fallback)
{
    // A variable that is set but empty counts as unset, so the fallback is used.
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}

QString HomeFolder(const char* xdgVariable, const char* underHome)
{
    // With XDG_CONFIG_HOME unset and a home of /home/u, HomeFolder("XDG_CONFIG_HOME", ".config")
    // gives /home/u/.config.
    return FromEnvironment(xdgVariable, QDir::homePath() + u'/' + QLatin1String(underHome));
}

QString RootFolder(ERegRoot root)
{
    if (root == ERegRoot::CurrentUser)
        return FromEnvironment("VARNELO_USER_REG_DIR", HomeFolder("XDG_CONFIG_HOME", ".config"));
    return FromEnvironment("VARNELO_MACHINE_REG_DIR", QStringLiteral("/etc"));
}
} // namespace

QString RegReadString(ERegRoot root, const QString& keyPath, const QString& valueName, const QString& defaultValue)
{
    const QString key = SlashToBackslash(keyPath);
    const QString value = valueName.isEmpty() ? QStringLiteral("@default") : valueName;
    // Neither part may climb out of the root folder.
    if (key.split(u'/').contains(QStringLiteral("..")) || value.contains(u'/') || value == u"..")
        return defaultValue;
    QFile file(IncludeBackslash(RootFolder(root)) + key + u'/' + value);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    // Surrounding blanks and line ends are trimmed, so a file that ends in a newline reads as its
    // text alone.
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString GetShellFolder(const QString& name)
{
    if (name.compare(u"AppData", Qt::CaseInsensitive) == 0)
        return FromEnvironment("VARNELO_APPDATA_DIR", HomeFolder("XDG_DATA_HOME", ".local/share"));
    if (name.compare(u"Desktop", Qt::CaseInsensitive) == 0)
        return FromEnvironment("VARNELO_DESKTOP_DIR",
                               QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (name.compare(u"Autostart", Qt::CaseInsensitive) == 0)
        return FromEnvironment("VARNELO_AUTOSTART_DIR",
                               HomeFolder("XDG_CONFIG_HOME", ".config") + QStringLiteral("/autostart"));
    // Any other name falls through to the machine-wide folders, which give an empty string for a
    // name they do not know either.
    return GetCommonShellFolder(name);
}

QString GetCommonShellFolder(const QString& name)
{
    if (name.compare(u"Common AppData", Qt::CaseInsensitive) == 0)
        return FromEnvironment("VARNELO_COMMON_APPDATA_DIR", QStringLiteral("/var/lib"));
    return QString();
}

bool CheckSingleInstance(const QString& name)
{
    // The lock lives in the per-user runtime folder; a lock left by a crashed process is
    // recognised as stale (its process is gone) and taken over.
    static std::mutex guard;
    static std::vector<std::unique_ptr<QLockFile>> held;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QString safeName = name;
    // Each character other than a letter, digit, dot, underscore or hyphen becomes "_", so the
    // name cannot reach another folder: "My App/1" becomes "My_App_1".
    safeName.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    auto lock = std::make_unique<QLockFile>(folder + u'/' + safeName + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    // A zero timeout makes the attempt return at once instead of waiting for the other holder.
    if (!lock->tryLock(0))
        return false;
    const std::lock_guard<std::mutex> locked(guard);
    // The file stays locked only while its object lives, so the object is kept in the static list
    // until the process ends; the mutex guards only this list.
    held.push_back(std::move(lock));
    return true;
}

#include "ScratchDataFolders.h"

#include <QDir>
#include <QFile>

void ScratchDataFolders(const QString& base)
{
    const struct
    {
        const char* Variable;
        const char* Folder;
    } folders[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"VARNELO_APPDATA_DIR", "home/.local/share"},
        {"VARNELO_COMMON_APPDATA_DIR", "machine/var-lib"},
        {"VARNELO_DESKTOP_DIR", "home/Desktop"},
        {"VARNELO_AUTOSTART_DIR", "home/.config/autostart"},
        {"VARNELO_USER_REG_DIR", "home/.config"},
        {"VARNELO_MACHINE_REG_DIR", "machine/etc"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& f : folders) {
        const QString path = base + u'/' + QString::fromLatin1(f.Folder);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(f.Variable, path.toLocal8Bit());
    }
}

#include "app/uAutoRun.h"

#include <QDir>
#include <QFile>

#include "common/AtomicFile.h"
#include "common/SystemFunctions.h"

namespace
{
// A file name of letters, digits, ".", "-" and "_" only: no path separator, no hidden
// file, nothing a desktop would refuse.
QString CleanEntryName(const QString& appName)
{
    QString name;
    for (const QChar c : appName)
        name += (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'-' || c == u'_' ? c : u'-';
    while (name.startsWith(u'-'))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("varnelo") : name;
}

// One argument of an Exec key: in double quotes with '"', '`', '$' and '\' escaped, '%'
// doubled (field codes); then the key's own escaping of '\' as a string value.
QString ExecArgument(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    quoted = u'"' + quoted + u'"';
    return quoted.replace(u'\\', QStringLiteral("\\\\"));
}

// A value on one line: line breaks would start keys of their own.
QString SingleLine(QString value)
{
    return value.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\r', QStringLiteral("\\r"));
}
} // namespace

QString AutoRunEntryPath(const QString& appName)
{
    const QString folder = GetShellFolder(QStringLiteral("Autostart"));
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(CleanEntryName(appName) + QStringLiteral(".desktop"));
}

QByteArray AutoRunEntryText(const QString& appName, const QString& program)
{
    const QString name = appName.trimmed().isEmpty() ? QStringLiteral("Varnelo") : appName;
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=%1\n"
                                  "Exec=%2\n"
                                  "X-GNOME-Autostart-enabled=true\n")
                       .arg(SingleLine(name), ExecArgument(program));
    return text.toUtf8();
}

bool SetAutoRun(bool value, const QString& appName, const QString& program, QString* error)
{
    const QString path = AutoRunEntryPath(appName);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no autostart folder");
        return false;
    }
    if (!value) {
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = QStringLiteral("cannot remove %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    TAtomicFileOptions options;
    options.CreateFolder = true;
    if (WriteFileAtomically(path, AutoRunEntryText(appName, program), options))
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(path));
    return false;
}

/*
 * Returns a file URL pointing at the first-steps section of the README found relative to appPath,
 * or the manual page when that README is missing.
 */
#include "app/uFirstSteps.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString FirstStepsAddress(const QString& appPath)
{
    const QString readme = QDir::cleanPath(appPath + QStringLiteral("/../doc/varnelo/README.md"));
    if (!QFileInfo(readme).isFile())
        return QStringLiteral("man:varnelo(1)");
    QUrl address = QUrl::fromLocalFile(readme);
    address.setFragment(QStringLiteral("first-steps"));
    return address.toString();
}

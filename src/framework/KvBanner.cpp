#include "framework/KvBanner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace
{
QString WithAppDir(QString address, const QString& appDir)
{
    return address.replace(QStringLiteral("%exepath%"), appDir, Qt::CaseInsensitive);
}
} // namespace

QString BannerCacheFile(const QString& folder, const QString& remoteURL)
{
    const QByteArray hash = QCryptographicHash::hash(remoteURL.toUtf8(), QCryptographicHash::Sha1).toHex();
    // The extension tells the browser what the copy is; only a short plain one is kept.
    const QString suffix = QFileInfo(QUrl(remoteURL).path()).suffix().toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
    const QString name = QString::fromLatin1(hash) + (plain.match(suffix).hasMatch() ? u'.' + suffix : QString());
    return QDir(folder).filePath(name);
}

TBannerChoice ChooseBanner(const QString& bannerName, const std::function<QString(const QString& name)>& setting,
                           const QString& cacheFolder, const QString& appDir)
{
    const auto value = [&](const char* suffix) {
        return setting(QStringLiteral("Banner.") + bannerName + QLatin1String(suffix));
    };
    TBannerChoice choice;
    // Without a cached copy: the first local address, else the second.
    choice.Show = WithAppDir(value(".URLA"), appDir);
    if (choice.Show.isEmpty())
        choice.Show = WithAppDir(value(".URL"), appDir);
    // The first remote banner counts alone; the second only when there is no first.
    QString remote = value(".RemoteURLA");
    if (remote.isEmpty())
        remote = value(".RemoteURL");
    if (remote.isEmpty())
        return choice;
    choice.CacheFile = BannerCacheFile(cacheFolder, remote);
    if (QFileInfo::exists(choice.CacheFile))
        choice.Show = choice.CacheFile;
    else
        choice.Remote = remote;
    return choice;
}

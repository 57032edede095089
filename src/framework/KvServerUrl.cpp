#include "framework/KvServerUrl.h"

#include <algorithm>

#include <QTime>
#include <QUrl>

#include "common/FileFunctions.h"
#include "common/PathFunctions.h"
#include "common/SystemFunctions.h"
#include "common/TextFunctions.h"
#include "common/UrlFunctions.h"
#include "framework/KvPlatformInfo.h"
#include "framework/KvSettings.h"

namespace
{
QString Setting(const QString& name)
{
    return SettingsStore().GetSettingString(name);
}

QString Enc(const QString& text)
{
    return EncodeURLTextAnsi(text);
}

// The distribution channel an installer recorded, as hex of its file name.
QString ChannelHex()
{
    const QString regPath = Setting(QStringLiteral("App.RegPath"));
    QString channel = QStringLiteral("unknow");
    if (!regPath.isEmpty())
        channel = RegReadString(ERegRoot::LocalMachine, regPath, QStringLiteral("CHL"), channel);
    channel.remove(u'"');
    // An installer's path becomes its file name.
    const qsizetype cut = std::max({channel.lastIndexOf(u'\\'), channel.lastIndexOf(u':'), channel.lastIndexOf(u'/')});
    return CharsToHex(channel.mid(cut + 1));
}
} // namespace

QString MakerPageURL(const QString& page, bool addParams)
{
    QString url = Setting(QStringLiteral("URL.") + page);
    if (!url.trimmed().isEmpty())
        url.replace(QStringLiteral("%exepath%"), GetAppDir(), Qt::CaseInsensitive);
    else
        url = Setting(QStringLiteral("URL.Redirect"));
    if (addParams && StartsWithText(url, QStringLiteral("http")))
        url = MakerRequestURL(url, page);
    return url;
}

QString MakerRequestURL(const QString& address, const QString& page)
{
    return AppendURLQuery(address, QStringLiteral("ACTION=") + Enc(page) + u'&' + InstallationQuery());
}

EServerAddressProblem CheckServerAddress(const QString& address)
{
    if (address.isEmpty())
        return EServerAddressProblem::Empty;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return EServerAddressProblem::NotWeb;
    if (!url.isValid() || url.host().isEmpty())
        return EServerAddressProblem::Invalid;
    return EServerAddressProblem::None;
}

bool IsWebAddress(const QString& address)
{
    return CheckServerAddress(address) == EServerAddressProblem::None;
}

QString InstallationQuery()
{
    TKvSettings& settings = SettingsStore();
    const QTime now = QTime::currentTime();
    QString pid = settings.GetSettingString(QStringLiteral("App.PID"));
    if (pid.isEmpty())
        pid = settings.GetSettingString(QStringLiteral("App.MagicWord"));
    const QString version =
        QStringLiteral("%1")
            .arg(VersionToInt(settings.GetSettingString(QStringLiteral("App.Ver"))), 8, 16, QChar(u'0'))
            .toUpper();
    return QStringLiteral("%1%2").arg(now.second(), 2, 10, QChar(u'0')).arg(now.msec(), 3, 10, QChar(u'0')) +
           QStringLiteral("&PID=") + Enc(pid) + QStringLiteral("&LANG=") +
           Enc(settings.GetSettingString(QStringLiteral("Language"))) + QStringLiteral("&DAY=") +
           QString::number(settings.GetRunDays()) + QStringLiteral("&RUNTIME=") + QString::number(settings.RunTimes()) +
           QStringLiteral("&VER=") + version + QStringLiteral("&SVER=") +
           QString::number(settings.GetSettingInteger(QStringLiteral("App.SubVer"))) + QStringLiteral("&WVER=") +
           Enc(OsVersionText()) + QStringLiteral("&WLANG=") + QString::number(SystemLanguageId()) +
           QStringLiteral("&CHL=") + ChannelHex();
}

/*
 * Maps the transfer proxy settings onto Qt's proxy types. System defers to Qt's default lookup,
 * None goes direct, and Manual is parsed as a URL whose scheme picks SOCKS5 or HTTP.
 * ApplyNetworkProxy turns the result into process-wide Qt state.
 */
#include "net/NetworkProxy.h"

#include <QUrl>

QNetworkProxy NetworkProxyOf(const TTransferProxy& proxy)
{
    switch (proxy.Mode) {
    case EProxyMode::System:
        return QNetworkProxy(QNetworkProxy::DefaultProxy);
    case EProxyMode::None:
        return QNetworkProxy(QNetworkProxy::NoProxy);
    case EProxyMode::Manual:
        break;
    }
    const QUrl address(QString::fromLatin1(proxy.Address));
    // An unusable manual proxy: a closed door rather than the direct way.
    if (proxy.Address.isEmpty())
        return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("0.0.0.0"), 1);
    // Any scheme starting with "socks" becomes SOCKS5; every other scheme, or none, is treated as
    // HTTP.
    const bool socks = address.scheme().startsWith(u"socks");
    return QNetworkProxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, address.host(),
                         static_cast<quint16>(address.port()), proxy.User, proxy.Password);
}

void ApplyNetworkProxy(const TTransferProxy& proxy)
{
    QNetworkProxyFactory::setUseSystemConfiguration(proxy.Mode == EProxyMode::System);
    if (proxy.Mode != EProxyMode::System)
        QNetworkProxy::setApplicationProxy(NetworkProxyOf(proxy));
}

/*
 * Reads proxy settings text and keeps the process-wide default proxy behind a mutex.
 * ParseManualProxy splits a user-written address into an Address without credentials and separate
 * User and Password fields. DefaultTransferProxy returns a copy taken under the lock, so a request
 * keeps the proxy it started with even when SetDefaultTransferProxy replaces the default later.
 */
#include "net/TransferProxy.h"

#include <mutex>

#include <QUrl>

namespace
{
std::mutex GLock;
TTransferProxy GProxy;
} // namespace

std::optional<EProxyMode> ParseProxyMode(const QString& text)
{
    // Surrounding spaces and letter case are ignored, so " Manual " gives Manual.
    const QString mode = text.trimmed().toLower();
    if (mode == u"none")
        return EProxyMode::None;
    if (mode == u"system")
        return EProxyMode::System;
    if (mode == u"manual")
        return EProxyMode::Manual;
    return std::nullopt;
}

QString ProxyModeWord(EProxyMode mode)
{
    switch (mode) {
    case EProxyMode::None:
        return QStringLiteral("none");
    case EProxyMode::Manual:
        return QStringLiteral("manual");
    case EProxyMode::System:
        // System, and any value outside the enum, reaches the shared return and gives "system".
        break;
    }
    return QStringLiteral("system");
}

std::optional<TTransferProxy> ParseManualProxy(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool knownScheme = scheme == u"http" || scheme == u"socks5" || scheme == u"socks5h";
    // libcurl's default proxy port (1080) is rarely the right one: the port must be named.
    if (!url.isValid() || !knownScheme || url.host().isEmpty() || url.port() <= 0 ||
        !(url.path().isEmpty() || url.path() == u"/") || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    TTransferProxy proxy;
    proxy.Mode = EProxyMode::Manual;
    QUrl shown;
    shown.setScheme(scheme);
    shown.setHost(url.host());
    shown.setPort(url.port());
    proxy.Address = shown.toEncoded();
    proxy.User = url.userName(QUrl::FullyDecoded);
    proxy.Password = url.password(QUrl::FullyDecoded);
    return proxy;
}

TTransferProxy DefaultTransferProxy()
{
    const std::lock_guard guard(GLock);
    return GProxy;
}

void SetDefaultTransferProxy(const TTransferProxy& proxy)
{
    const std::lock_guard guard(GLock);
    GProxy = proxy;
}

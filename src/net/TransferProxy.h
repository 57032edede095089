#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

enum class EProxyMode
{
    None,   // straight to the server, whatever the environment says
    System, // libcurl's reading of http_proxy, https_proxy, all_proxy and no_proxy
    Manual, // every request through Address
};

// The proxy a request goes through.
struct TTransferProxy
{
    EProxyMode Mode = EProxyMode::System;
    QByteArray Address; // Manual: "http://host:port", "socks5://host:port" or "socks5h://host:port"
    QString User;
    QString Password; // never written to a log
    // Manual with an unusable address: why every request fails instead of going around it.
    QString Problem;
};

// "none", "system" or "manual" (any case); nullopt for other text.
std::optional<EProxyMode> ParseProxyMode(const QString& text);
// The word ParseProxyMode reads, as "Net.ProxyMode" stores it.
QString ProxyModeWord(EProxyMode mode);
// A manual proxy from an address as the user writes it: http, socks5 or socks5h, a host
// and a port. A user and password in the address are moved into their fields, so that the
// address can be shown. nullopt when the address is not of that form.
std::optional<TTransferProxy> ParseManualProxy(const QString& address);

// The proxy a new request starts with. The program sets it from its settings at start.
TTransferProxy DefaultTransferProxy();
void SetDefaultTransferProxy(const TTransferProxy& proxy);

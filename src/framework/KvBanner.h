#pragma once

#include <functional>

#include <QString>

// Which page or picture a web banner shows, from its settings ("Banner.<name>.RemoteURLA",
// ".URLA", ".RemoteURL", ".URL") and the cached copies of remote banners.
struct TBannerChoice
{
    QString Show;   // the address or local file to show; empty shows nothing
    QString Remote; // the remote banner whose copy is still to be fetched; empty when none
    QString CacheFile;
};

// The cached copy of a remote banner in folder: a hash of the address (distinct addresses
// never share a file, and the name always fits) plus the address's file extension.
QString BannerCacheFile(const QString& folder, const QString& remoteURL);

// setting gives a setting's text; "%exepath%" in a local address becomes appDir.
TBannerChoice ChooseBanner(const QString& bannerName, const std::function<QString(const QString& name)>& setting,
                           const QString& cacheFolder, const QString& appDir);

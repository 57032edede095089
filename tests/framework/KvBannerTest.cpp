// Which address a web banner shows and where its copies go.
#include "framework/KvBanner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

namespace
{
// Each of the three addresses differs from another by one character: '.' against '_', or '='
// against '_'. A name made only by swapping punctuation for '_' would make them collide.
TEST(KvBanner, CacheNamesAreDistinctShortAndKeepTheExtension)
{
    const QString a = BannerCacheFile(QStringLiteral("/c"), QStringLiteral("http://h/b.gif?x=1"));
    const QString b = BannerCacheFile(QStringLiteral("/c"), QStringLiteral("http://h/b_gif?x=1"));
    const QString c = BannerCacheFile(QStringLiteral("/c"), QStringLiteral("http://h/b.gif?x_1"));
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_TRUE(a.startsWith(QLatin1String("/c/")));
    EXPECT_TRUE(a.endsWith(QLatin1String(".gif")));
    // A 400-character path must still give a cache file name under 64 characters.
    const QString longAddress = QStringLiteral("http://h/") + QString(400, u'x') + QStringLiteral(".png");
    EXPECT_LT(QFileInfo(BannerCacheFile(QStringLiteral("/c"), longAddress)).fileName().size(), 64);
    // A '..' in the address must not lift the copy out of the cache folder.
    EXPECT_EQ(QFileInfo(BannerCacheFile(QStringLiteral("/c"), QStringLiteral("http://h/a/../../x"))).path(),
              QStringLiteral("/c"));
}

// Later keys win over earlier ones: URLA over URL and RemoteURLA over RemoteURL.
TEST(KvBanner, TheFirstRemoteBannerWinsAndItsCopyIsShown)
{
    QTemporaryDir cache;
    QHash<QString, QString> settings;
    const auto setting = [&settings](const QString& name) { return settings.value(name); };
    const auto choose = [&] {
        return ChooseBanner(QStringLiteral("Top"), setting, cache.path(), QStringLiteral("/opt/v"));
    };

    EXPECT_EQ(choose().Show, QString()); // nothing set: nothing shown
    // %EXEPATH% expands to the program folder that is passed as the last argument of ChooseBanner.
    settings[QStringLiteral("Banner.Top.URL")] = QStringLiteral("%EXEPATH%/res/banner.html");
    EXPECT_EQ(choose().Show, QStringLiteral("/opt/v/res/banner.html"));
    settings[QStringLiteral("Banner.Top.URLA")] = QStringLiteral("http://h/local-a.html");
    EXPECT_EQ(choose().Show, QStringLiteral("http://h/local-a.html"));

    // Remote addresses do not change Show while no copy exists. Remote names the copy still to
    // fetch.
    settings[QStringLiteral("Banner.Top.RemoteURL")] = QStringLiteral("http://h/second.png");
    settings[QStringLiteral("Banner.Top.RemoteURLA")] = QStringLiteral("http://h/first.png");
    TBannerChoice choice = choose();
    EXPECT_EQ(choice.Show, QStringLiteral("http://h/local-a.html"));
    EXPECT_EQ(choice.Remote, QStringLiteral("http://h/first.png"));
    // A copy of the second one is never used while there is a first.
    QFile(BannerCacheFile(cache.path(), QStringLiteral("http://h/second.png"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(choose().Remote, QStringLiteral("http://h/first.png"));
    // Once the chosen remote's copy exists in the cache it is shown, and Remote is left empty
    // because nothing remains to fetch.
    QFile(choice.CacheFile).open(QIODevice::WriteOnly);
    choice = choose();
    EXPECT_EQ(choice.Show, choice.CacheFile);
    EXPECT_TRUE(choice.Remote.isEmpty());
}
} // namespace

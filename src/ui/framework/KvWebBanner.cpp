/*
 * Shows the banner that ChooseBanner picks from the settings and starts fetching a remote banner
 * into the user's "Banners" cache folder. Every navigation of its page is first offered to the
 * engine and then to the owner's callback. The fetch is tied to FUrlString: a new UpdateBanner and
 * the destructor both cancel it before anything else happens.
 */
#include "ui/framework/KvWebBanner.h"

#include <QDir>
#include <QWebEnginePage>

#include "common/FileFunctions.h"
#include "framework/KvBanner.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"

namespace
{
// Asks the engine, then the banner's owner, before any navigation.
class TBannerPage final : public QWebEnginePage
{
public:
    TBannerPage(TKvWebBanner* banner) : QWebEnginePage(banner), FBanner(banner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        TKvEngine* engine = TKvEngine::AppEngine();
        // A true answer means the engine has taken the address, so the page refuses it and the
        // owner's callback is not asked.
        if (engine && engine->WebBeforeNavigate2(url.toString()))
            return false;
        // With no callback set, every address the engine does not take is allowed.
        return !FBanner->OnUserBeforeNavigate2 || FBanner->OnUserBeforeNavigate2(url);
    }

private:
    TKvWebBanner* FBanner;
};
} // namespace

TKvWebBanner::TKvWebBanner(QWidget* parent) : QWebEngineView(parent)
{
    setPage(new TBannerPage(this));
}

TKvWebBanner::~TKvWebBanner()
{
    // The copy's transfer runs on; nobody is told when it ends.
    if (!FUrlString.isEmpty())
        if (TKvEngine* engine = TKvEngine::AppEngine())
            engine->DownloadtoCacheCancel(FUrlString);
}

void TKvWebBanner::UpdateBanner()
{
    const QString cache = SettingsStore().UserDataPath() + QStringLiteral("Banners");
    const TBannerChoice choice = ChooseBanner(
        FBannerName, [](const QString& name) { return SettingsStore().GetSettingString(name); }, cache, GetAppDir());
    FURL = choice.Show;
    // An absolute path is a cached file and must become a file URL; anything else, including an
    // empty choice, goes to QUrl as it is.
    const bool local = !FURL.isEmpty() && QDir::isAbsolutePath(FURL);
    setUrl(local ? QUrl::fromLocalFile(FURL) : QUrl(FURL));
    TKvEngine* engine = TKvEngine::AppEngine();
    // With nothing remote to fetch, an earlier transfer keeps running and FUrlString keeps naming
    // it.
    if (choice.Remote.isEmpty() || !engine)
        return;
    if (!FUrlString.isEmpty())
        engine->DownloadtoCacheCancel(FUrlString);
    QDir().mkpath(cache);
    engine->DownloadtoCache(choice.Remote, choice.CacheFile, nullptr);
    FUrlString = choice.Remote;
}

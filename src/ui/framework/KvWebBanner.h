#pragma once

#include <functional>

#include <QWebEngineView>

// A web banner: shows the page or picture its settings name ("Banner.<BannerName>.*", sent
// by the update server) and keeps a local copy of a remote banner, fetched in the background
// and shown from the next update (normally the next start) on.
class TKvWebBanner final : public QWebEngineView
{
    Q_OBJECT

public:
    explicit TKvWebBanner(QWidget* parent = nullptr);
    ~TKvWebBanner() override;
    Q_DISABLE_COPY_MOVE(TKvWebBanner)

    QString BannerName() const { return FBannerName; }
    void SetBannerName(const QString& name) { FBannerName = name; }
    // The address or file last shown.
    QString URL() const { return FURL; }

    void UpdateBanner();
    // Every navigation the banner's page asks for: true lets it go on. The engine's
    // "tafo:" links are refused before this is asked.
    std::function<bool(const QUrl& url)> OnUserBeforeNavigate2;

private:
    QString FBannerName;
    QString FUrlString; // the remote banner whose copy this banner is fetching
    QString FURL;
};

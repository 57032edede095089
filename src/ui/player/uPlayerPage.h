#pragma once

#include <QWebEnginePage>

// The page of the player strip: it shows the player page and nothing else.
class TPlayerPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    using QWebEnginePage::QWebEnginePage;

    // Whether the page shows the player page (commands are accepted only then).
    bool ShowsPlayer() const;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

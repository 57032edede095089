#pragma once

#include <QWebEnginePage>
#include <functional>

// The page of the centre view's three browsers: every navigation passes DecideNavigation.
// Page links the user followed are handed on from the event loop, never from inside the
// navigation check, so a dialog they open does not run inside the browser's callback.
class TCenterViewPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit TCenterViewPage(QObject* parent = nullptr);

    std::function<void(const QString& link)> OnPageLink;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // No new windows: target="_blank" and window.open would bypass the check.
    QWebEnginePage* createWindow(WebWindowType type) override;
};

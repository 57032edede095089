#pragma once

#include <functional>

#include <QWebEnginePage>

// The page of the centre view's three browsers: every navigation passes DecideNavigation.
// Page links the user followed are handed on from the event loop, never from inside the
// navigation check, so a dialog they open does not run inside the browser's callback.
//
// The browser engine reports a script's "location.href = ..." as a link click too, so a
// navigation counts as the user's only when a mouse click or a key that activates (Enter,
// Space, Ctrl+D, the context-menu key) on this page's view came before it; each such
// gesture allows one navigation.
class TCenterViewPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit TCenterViewPage(QObject* parent = nullptr);

    std::function<void(const QString& link)> OnPageLink;
    // The page holds a field of the program's own form (the welcome page), where Backspace
    // deletes a character instead of going back.
    void SetFieldShown(bool shown) { FFieldShown = shown; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // No new windows: target="_blank" and window.open would bypass the check.
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    bool FUserGesture = false;
    bool FFieldShown = false;
};

#pragma once

#include <QObject>

// Space (play or pause) and "/" (to the search box) are shortcuts of the main window without
// a modifier, so they must not be taken from a control that uses the key itself: a text
// field types them (Qt already lets those keep them), a browser page keeps "/" for its fields
// and Space while a field of it has the focus, a button or check box is pressed with Space, a
// list selects with it. The
// guard gives the key back to such a control before the shortcut sees it; it lives with its
// window.
class TPlainKeyGuard final : public QObject
{
public:
    explicit TPlainKeyGuard(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

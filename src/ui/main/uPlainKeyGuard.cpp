#include "ui/main/uPlainKeyGuard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QWebEngineView>

namespace
{
// The key goes to one of the window's browsers. The browser's own widget is only compared and
// asked through events: its class lives in the engine's library, where a sanitized build
// cannot follow it.
bool ToBrowser(const QObject* window, const QObject* watched)
{
    for (const QWebEngineView* view : window->findChildren<QWebEngineView*>()) {
        if (view == watched)
            return true;
        for (const QWidget* part : view->findChildren<QWidget*>())
            if (part == watched)
                return true;
    }
    return false;
}

bool FocusTakesKey(const QObject* window, QObject* watched, int key)
{
    // A page keeps "/" (its fields type it; Ctrl+F still reaches the search box), and Space
    // while one of its fields has the focus, which turns text input on.
    if (ToBrowser(window, watched)) {
        if (key == Qt::Key_Slash)
            return true;
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QCoreApplication::sendEvent(watched, &query);
        return query.value(Qt::ImEnabled).toBool();
    }
    return key == Qt::Key_Space &&
           (qobject_cast<const QAbstractButton*>(watched) || qobject_cast<const QAbstractItemView*>(watched));
}
} // namespace

TPlainKeyGuard::TPlainKeyGuard(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool TPlainKeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    // An accepted shortcut override sends the key to the focused control instead.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // "/" takes Shift on some layouts.
        const bool plain = (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Slash) && plain &&
            FocusTakesKey(parent(), watched, key->key()))
            event->accept();
    }
    return QObject::eventFilter(watched, event);
}

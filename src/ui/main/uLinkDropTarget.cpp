/*
 * An event filter accepts drags that carry URLs or text on the windows it watches. On a drop it
 * passes the text from DroppedText to OnDropped through the event loop. Watch must run on a window
 * for its drops to be seen.
 */
#include "ui/main/uLinkDropTarget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWebEngineView>

namespace
{
bool CarriesText(const QMimeData* data)
{
    return data && (data->hasUrls() || data->hasText());
}
} // namespace

TLinkDropTarget::TLinkDropTarget(QObject* parent) : QObject(parent) {}

void TLinkDropTarget::Watch(QWidget* window)
{
    window->setAcceptDrops(true);
    // Only views that exist at the time of the call are changed; views added later still take
    // drops themselves.
    for (QWebEngineView* view : window->findChildren<QWebEngineView*>())
        view->setAcceptDrops(false);
    window->installEventFilter(this);
}

bool TLinkDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Returning false lets the window handle other drags in its usual way.
        if (!CarriesText(drag->mimeData()))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!CarriesText(drop->mimeData()))
            return false;
        drop->acceptProposedAction();
        // The receiver may open a dialog: not while the drag source waits for the drop's end.
        QMetaObject::invokeMethod(
            this,
            [this, text = DroppedText(*drop->mimeData())] {
                if (OnDropped)
                    OnDropped(text);
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

QString DroppedText(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    // When a drop carries both, the address wins, and only the first of several addresses is used.
    if (!urls.isEmpty())
        return urls.first().toString();
    return data.text();
}

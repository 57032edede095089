#pragma once

#include <functional>

#include <QObject>
#include <QString>

class QMimeData;
class QWidget;

// Takes what is dragged onto the windows it watches (a link from a browser, or text) and
// hands the dropped text over; whether it names a video is decided by the receiver.
class TLinkDropTarget final : public QObject
{
    Q_OBJECT

public:
    explicit TLinkDropTarget(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TLinkDropTarget)

    // The window takes drops; its pages take none, so a link dropped on them reaches the
    // window instead of opening in the page.
    void Watch(QWidget* window);

    // Called from the event loop after the drop.
    std::function<void(const QString& text)> OnDropped;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The text a drop carries: its first address, else its plain text.
QString DroppedText(const QMimeData& data);

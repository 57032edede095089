/*
 * A frameless splash window sized to its picture in device-independent pixels and centred on the
 * primary screen. With no picture it is never sized, and HasPicture reports false, so the start-up
 * code does not show it. It closes itself once it loses activation.
 */
#include "ui/framework/KvSplashForm.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "common/FileFunctions.h"

TfrmKvSplashForm::TfrmKvSplashForm() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmKvSplashForm"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing only hides it; the unique_ptr holding it deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const QString file = PictureFile();
    if (!file.isEmpty())
        FPicture.load(file);
    if (FPicture.isNull())
        return;
    // deviceIndependentSize divides by the pixmap's device pixel ratio, so an 800×600 picture at
    // ratio 2 gives a 400×300 window.
    resize(FPicture.deviceIndependentSize().toSize());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Example: a 400×300 window on a 1920×1080 screen at (0,0) is placed at (760,390).
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

QString TfrmKvSplashForm::PictureFile()
{
    // The first existing file wins, so oem.splash.png takes precedence over the program's own
    // picture.
    for (const QString& name : {QStringLiteral("oem.splash.png"), QStringLiteral("res/images/splash.png")}) {
        const QString path = GetAppPath() + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

void TfrmKvSplashForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode overwrites every pixel with transparency, clearing what was drawn before;
    // SourceOver then blends the picture so its own alpha shows through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The picture is scaled to the window's rectangle.
    painter.drawPixmap(rect(), FPicture);
}

void TfrmKvSplashForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The main window came up over it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

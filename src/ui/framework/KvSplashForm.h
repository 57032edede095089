#pragma once

#include <QPixmap>
#include <QWidget>

// The start-up splash: a frameless, translucent window showing the splash picture (the
// distributor's oem.splash.png, else the program's own) with an overall opacity, centred
// on the screen. It goes when it loses the focus, when the main window is shown or when
// the start-up ends, whichever comes first.
class TfrmKvSplashForm final : public QWidget
{
    Q_OBJECT

public:
    TfrmKvSplashForm();
    Q_DISABLE_COPY_MOVE(TfrmKvSplashForm)

    // The picture shown: oem.splash.png in the program's folder, else res/images/splash.png
    // there; empty when neither exists.
    static QString PictureFile();
    bool HasPicture() const { return !FPicture.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap FPicture;
};

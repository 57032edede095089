/*
 * Sizes a dialog around an optional logo picture loaded from the program's folder.
 */
#include "ui/framework/KvLogoStrip.h"

#include <QLabel>
#include <QPixmap>

#include "common/FileFunctions.h"

QSize ShowLogoStrip(QWidget* strip, QLabel* image, const QString& picture, QSize designed, int stripHeight)
{
    const QPixmap logo(GetAppPath() + picture);
    if (logo.isNull()) {
        strip->hide();
        // Example: designed 373×325 with a 72-high strip and no picture gives 373×253; a 400×80
        // picture gives 400×333.
        return {designed.width(), designed.height() - stripHeight};
    }
    image->setPixmap(logo);
    return {logo.width(), designed.height() + logo.height() - stripHeight};
}

#pragma once

#include <QSize>
#include <QString>

class QLabel;
class QWidget;

// The logo strip at the top of a framework dialog: the picture (a file of the program's
// folder) shown in image, and the dialog's size: the picture's width, and the designed
// height with the strip exactly the picture's height. Without a picture the strip goes
// and the dialog is shorter by it.
QSize ShowLogoStrip(QWidget* strip, QLabel* image, const QString& picture, QSize designed, int stripHeight);

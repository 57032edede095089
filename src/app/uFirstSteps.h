#pragma once

#include <QString>

// Where F1 leads: the README's first steps where the installation holds the README
// (share/doc/varnelo beside the data folder share/varnelo), else the manual page.
QString FirstStepsAddress(const QString& appPath);

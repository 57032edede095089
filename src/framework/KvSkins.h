#pragma once

#include <QString>
#include <QStringList>

// The skins in a folder: "<name>.skn" dresses the windows and panels as well as the
// controls, "<name>.nsf.skn" only the controls. "Default" is the platform's own look.

// "Default" first, then each skin's name once, sorted without regard to letter case;
// a file named "default" is left out.
QStringList SkinListIn(const QString& folder);

struct TSkinFileChoice
{
    QString Name; // as the list spells it; "Default" when the name is not there
    QString File; // empty for "Default"
    bool DressFrames = false;
};
// The file of a listed skin (letter case ignored); only listed names are looked for, so a
// name from outside never becomes a path.
TSkinFileChoice FindSkinFile(const QString& folder, const QStringList& list, const QString& name);

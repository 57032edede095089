#pragma once

#include <QString>
#include <QStringList>

// What a file name template may name: "%title%", "%artist%", "%album%", "%track%".
struct TNameFields
{
    QString Title;
    QString Artist;
    QString Album;
    QString Track;
};

// The templates Options offers; the user may type any other.
QStringList NameTemplatePresets();

// The song's file name from a template, relative to the save folder and without its
// extension: "%album%/%track% %title%" gives "Gold/Waterloo" for an empty track. A "/" of
// the template makes folders; a value never does (its "/", "\" and the other characters
// MakeValidFileName drops are dropped, a value of dots alone counts as empty), and no part
// of the result is empty, "." or "..", so the name cannot leave the save folder. An empty
// field takes the separator beside it along ("%artist% - %title%" is "Title" without an
// artist, "%title% (%artist%)" too); a folder left empty is left out, and a name left
// empty becomes the title. An unknown "%word%" stays as it is.
QString ExpandNameTemplate(const QString& nameTemplate, const TNameFields& fields);

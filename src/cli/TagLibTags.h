#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// The tags of an MP3 file through TagLib, for varnelo-cli tag (the program's own compact
// writer in src/convert stays what the conversions use).

// The fields to change; a field left empty stays as it is in the file.
struct TTagChanges
{
    std::optional<QString> Title;
    std::optional<QString> Artist;
    std::optional<QString> Album;
};

// "ID3v1: ...", "ID3v1.Title: ...", "ID3v2: 2.3, N bytes", "ID3v2.Title: ...", ... in the
// order varnelo-cli tag --show prints them; empty when the file cannot be read.
QStringList DescribeTags(const QString& fileName);
// Changes the given fields in the ID3v2 tag and the ID3v1 tag (each made when missing)
// and keeps every other frame and the audio. The ID3v2 tag keeps its version; TagLib
// writes no version 2.2, so such a tag becomes 2.3, as the program writes elsewhere.
// Returns an error text, empty on success.
QString ChangeTags(const QString& fileName, const TTagChanges& changes);

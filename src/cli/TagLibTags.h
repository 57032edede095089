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
// order varnelo-cli tag --show prints them, then "ID3v2.Unreadable: ..." naming the frames
// and bytes of the tag that could not be read; empty when the file cannot be read.
QStringList DescribeTags(const QString& fileName);
// Changes the given fields in the ID3v2 tag and the ID3v1 tag (each made when missing)
// and keeps the audio. A 2.3 or 2.4 tag keeps its version and every other frame byte for
// byte, also those TagLib cannot read; TagLib writes no version 2.2, so such a tag becomes
// 2.3, as the program writes elsewhere. A tag whose size runs past the file is refused.
// Returns an error text, empty on success (on failure the file is left as it was).
QString ChangeTags(const QString& fileName, const TTagChanges& changes);

#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Pictures an MP3's tag takes as its cover: JPEG or PNG, told by their first bytes (not by
// what a server claims), and small enough not to swell the file.
constexpr qint64 KMaxCoverSize = 1024 * 1024;

// "image/jpeg" or "image/png" by the picture's first bytes; empty for anything else.
QByteArray CoverMimeType(const QByteArray& picture);
// Why the picture cannot be a cover ("not a JPEG or PNG picture", "larger than ..."); empty
// when it can.
QString CoverProblem(const QByteArray& picture);

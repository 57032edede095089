#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A skin file: one compressed file holding a Qt style sheet and its pictures.
//
//   "VSKN" | format 1 (one byte) | qCompress(entries)
//   entry: name length (u16, big-endian) | name (UTF-8) | data length (u32, big-endian) | data
//
// "style.qss" styles the controls; "frames.qss" (optional) dresses the windows and panels
// themselves. Names are plain relative paths; a style sheet reaches a picture as
// "@skin/NAME", which becomes the folder the pictures were unpacked into. An entry's name is a
// relative path of letters, digits, ".", "-", "_" and "/" without an empty, "." or ".." part.
struct TSkinContent
{
    QString ControlStyle;                    // style.qss
    QString FrameStyle;                      // frames.qss, empty when the skin has none
    QList<QPair<QString, QByteArray>> Files; // every entry but the two style sheets
};

// Reads a skin file's bytes; nothing (with error set) for anything damaged or oversized.
std::optional<TSkinContent> ReadSkinFile(const QByteArray& bytes, QString* error = nullptr);
// The bytes of a skin file holding entries ("style.qss" among them).
QByteArray WriteSkinFile(const QList<QPair<QString, QByteArray>>& entries);

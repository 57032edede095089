#pragma once

#include <QString>

// Puts a skin file on the whole application: its pictures unpacked into a folder of this
// run, its style sheet (with the window and panel part when dressFrames) set on the
// application. An empty file gives the platform's own look back. False, with the reason,
// when the file cannot be read; the look is then left as it was.
bool ApplySkinFile(const QString& file, bool dressFrames, QString* error);

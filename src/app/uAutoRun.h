#pragma once

#include <QString>

// Starting the program at log-on: an XDG autostart entry named after the application in
// the user's autostart folder.

// The entry's file: the autostart folder + the application name cleaned to a plain file
// name + ".desktop". Empty when there is no autostart folder.
QString AutoRunEntryPath(const QString& appName);
// The entry's text: a Desktop Entry that runs program (quoted as the format asks).
QByteArray AutoRunEntryText(const QString& appName, const QString& program);
// Writes the entry (folder created, file replaced atomically) or removes it; a missing
// entry is no error. False with error set when the folder or file could not be written.
bool SetAutoRun(bool value, const QString& appName, const QString& program, QString* error = nullptr);

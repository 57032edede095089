#pragma once

#include <QString>

// The version of this build (the project's version in CMakeLists.txt), e.g. "0.1.0".
QString ProgramVersion();
// The "--version" answer of a program: its name and the version on one line.
QString ProgramVersionText(const QString& programName);

#pragma once

#include <QString>

// Points every per-user and machine-wide folder of this process, and of the programs it
// starts, at private subfolders of base (made here), so a run never touches the user's own.
// Shared by the tests and the benchmarks.
void ScratchDataFolders(const QString& base);

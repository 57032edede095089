#pragma once

#include <QList>
#include <QString>

// The desktop program started as a user starts it (offscreen), with a saved list of each
// size in a scratch data folder below folder, timed to its first page and to its list being
// restored; prints the best of three runs per size and each size's start beside the empty
// one's. False when a run did not come that far.
bool PrintProgramStarts(const QString& folder, const QList<int>& taskCounts);

#pragma once

#include <QList>
#include <QString>

#include "download/LibraryHistory.h"
#include "search/uPageTexts.h"

// The hot-songs page is the site's own, so its songs cannot be marked as it is made: this script,
// run in the loaded page, puts the result pages' library mark beside the download link of every
// song row whose "xmd:" links name a video the history holds. Empty when the history holds none.
QString HotSongsMarkScript(const QList<TLibraryRecord>& records, const TAppStringFunc& appString);

#pragma once

#include <QList>

#include "download/LibraryHistory.h"
#include "search/uCenterViewPages.h"

// The result pages' marks of the songs the library history holds (see FindInLibrary).
TLibraryMarkFunc LibraryMarksOf(const QList<TLibraryRecord>& records);

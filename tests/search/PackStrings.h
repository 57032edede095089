#pragma once

#include <QString>

#include "search/uPageTexts.h"

// The "[AppRes]" words of a shipped pack (lang/NAME.lan of the program folder) over the
// built-in English pack, as the program reads them; the English pack alone for an empty
// language.
TAppStringFunc PackStrings(const QString& language);

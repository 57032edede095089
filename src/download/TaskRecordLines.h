#pragma once

#include "common/NameValueList.h"
#include "search/uUrlInfo.h"

// A task's record as the saved download list and its journal write it: one "name=value" line
// per field, "Action", "Id", "SC_Key", "Title", "Long", "SavePath", "Page", "ConvertType",
// "Popularity", "PId", "TempPath", "Artist", "Album", "Bitrate", in that order; a field whose
// text is empty gives no line.
TNameValueList TaskComment(const TUrlInfo& info);
// The record the lines hold; a missing line reads as empty text or 0, an unknown one is ignored,
// the first of a name (without regard to case) wins.
TUrlInfo UrlInfoOfComment(const TNameValueList& comment);
// The same of the lines as comma text (TNameValueList::CommaText), read in one pass.
TUrlInfo UrlInfoOfCommaText(QStringView text);

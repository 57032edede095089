#pragma once

#include "common/NameValueList.h"
#include "search/uUrlInfo.h"

// A task's record as the saved download list and its journal write it: one "name=value" line
// per field, "Action", "Id", "SC_Key", "Title", "Long", "SavePath", "Page", "ConvertType",
// "Popularity", "PId", "TempPath", "Artist", "Album", "Bitrate", in that order; a field whose
// text is empty gives no line. A part of the song adds "SpanStart" and "SpanEnd" (milliseconds)
// after them; the whole song gives neither, so earlier versions read the file as before.
TNameValueList TaskComment(const TUrlInfo& info);
// The record the lines hold; a missing line reads as empty text or 0, an unknown one is ignored,
// the first of a name (without regard to case) wins. A span that cannot be one (negative, or an
// end not after its start) reads as the whole song.
TUrlInfo UrlInfoOfComment(const TNameValueList& comment);
// The same of the lines as comma text (TNameValueList::CommaText), read in one pass.
TUrlInfo UrlInfoOfCommaText(QStringView text);

#pragma once

#include <QString>

#include "search/uCenterViewPages.h"

struct TPageFailure;
struct TPageRequest;

// The pages the centre view shows instead of a page it could not get: a failure page that
// names the request, says why in the user's words and offers "Try again", and the page for
// a result page in which the patterns found nothing. Their words come from the language
// data (appString reads "[AppRes]"); every outside value is HTML-escaped.

// What the request asked for, as plain text: "Results for "rain"", "Hot Songs", the list's
// heading.
QString PageRequestSubject(const TPageRequest& request, const TAppStringFunc& appString);

TPageBuild MakeFailureHtml(const TPageRequest& request, const TPageFailure& failure, const TAppStringFunc& appString,
                           const QString& templateFile);
TPageBuild MakeNoMatchHtml(const QString& keyword, const TAppStringFunc& appString, const QString& templateFile);

// The status line's words for the same two pages.
QString PageFailureStatus(const TPageRequest& request, const TPageFailure& failure, const TAppStringFunc& appString);
QString NoMatchStatus(const QString& keyword, const TAppStringFunc& appString);

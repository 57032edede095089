#pragma once

#include <functional>
#include <optional>

#include <QString>

struct TTransferError;

// Why a page of the centre view could not be shown, in the terms the user is told: each
// reason has its own words in the language data ("Page.Reason.*").
enum class EPageFailure
{
    UnknownHost,  // the site's name does not resolve
    NoConnection, // refused, unreachable, or no answer to connect
    Stalled,      // the answer stopped coming
    ConnectionBroke,
    NotFound,   // 404, 410
    Busy,       // 429, 5xx
    HttpError,  // any other error status
    Secure,     // certificate or TLS handshake
    Redirects,  // a redirect loop
    BadAnswer,  // an answer that is cut short, empty, too large or not what was asked for
    BadAddress, // no usable address (the service information lacks or garbles it)
    PageBuild,  // the program's own page template failed
    Other,
};

struct TPageFailure
{
    EPageFailure Reason = EPageFailure::Other;
    int HttpStatus = 0; // the site's status, where it answered with one
    QString Detail;     // the technical line (the transfer core's or the browser's)
};

// The failure of a request of the transfer core.
TPageFailure PageFailureOf(const TTransferError& error);

// The browser's error groups (as Qt WebEngine reports a failed load).
enum class EBrowserErrorDomain
{
    Internal,
    Connection,
    Certificate,
    Http,       // the HTTP protocol (Chromium's errors)
    HttpStatus, // an answer with an error status
    Dns,
    Other,
};

// The failure of a page the browser loaded itself: code is Chromium's network error (a
// negative number) or, in the HttpStatus domain, the answer's status. Nothing for a load that
// was only cut off by the next one.
std::optional<TPageFailure> BrowserPageFailure(EBrowserErrorDomain domain, int code, const QString& text);

// The reason in the user's words, from the language data; the status fills "%1".
QString PageFailureReason(const TPageFailure& failure, const std::function<QString(const QString& name)>& appString);
// What the user can do about it ("Page.Advice.*"); empty where nothing helps but trying again.
QString PageFailureAdvice(const TPageFailure& failure, const std::function<QString(const QString& name)>& appString);

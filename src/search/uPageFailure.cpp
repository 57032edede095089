/*
 * Maps two kinds of failure, those of the transfer core and those of a page the browser loaded
 * itself, onto one set of reasons the user is told about. Both paths classify an HTTP status
 * through ReasonOfStatus, so the same status gives the same reason whichever side met it.
 * PageFailureReason and PageFailureAdvice then turn a reason into words through the caller's
 * appString lookup, keeping the technical detail as a fallback.
 */
#include "search/uPageFailure.h"

#include <curl/curl.h>

#include "net/TransferError.h"

namespace
{
// Chromium's network errors the pages meet (net/base/net_error_list.h), as positive numbers.
constexpr int KNetAborted = 3; // the load was replaced by the next one
constexpr int KNetTimedOut = 7;
constexpr int KNetConnectionClosed = 100;
constexpr int KNetConnectionReset = 101;
constexpr int KNetNameNotResolved = 105;
constexpr int KNetNameResolutionFailed = 137;
constexpr int KNetTooManyRedirects = 310;

// 404 and 410 give NotFound; 429 and every status from 500 up give Busy; any other status, such as
// 403, gives HttpError.
EPageFailure ReasonOfStatus(int status)
{
    if (status == 404 || status == 410)
        return EPageFailure::NotFound;
    if (status == 429 || status >= 500)
        return EPageFailure::Busy;
    return EPageFailure::HttpError;
}

// The status defaults to 0 for failures that carry no HTTP status.
TPageFailure Failure(EPageFailure reason, const QString& detail, int status = 0)
{
    return {reason, status, detail};
}
} // namespace

TPageFailure PageFailureOf(const TTransferError& error)
{
    switch (error.Kind) {
    case ETransferError::Connect: {
        // A failure to resolve either the host or the proxy counts as an unknown name; every other
        // connect failure counts as no connection.
        const bool unknownHost =
            error.CurlCode == CURLE_COULDNT_RESOLVE_HOST || error.CurlCode == CURLE_COULDNT_RESOLVE_PROXY;
        return Failure(unknownHost ? EPageFailure::UnknownHost : EPageFailure::NoConnection, error.Text);
    }
    case ETransferError::Stalled:
        return Failure(EPageFailure::Stalled, error.Text);
    case ETransferError::Transport:
        return Failure(EPageFailure::ConnectionBroke, error.Text);
    case ETransferError::HttpStatus:
        return Failure(ReasonOfStatus(error.HttpStatus), error.Text, error.HttpStatus);
    case ETransferError::Tls:
        return Failure(EPageFailure::Secure, error.Text);
    case ETransferError::TooManyRedirects:
        return Failure(EPageFailure::Redirects, error.Text);
    // These five problems with the body or its length all become BadAnswer.
    case ETransferError::UnexpectedRange:
    case ETransferError::NoLength:
    case ETransferError::ShortBody:
    case ETransferError::Empty:
    case ETransferError::TooLarge:
        return Failure(EPageFailure::BadAnswer, error.Text);
    case ETransferError::BadAddress:
        return Failure(EPageFailure::BadAddress, error.Text);
    // These kinds leave the switch and end up as Other below.
    case ETransferError::None:
    case ETransferError::Aborted:
    case ETransferError::CannotStart:
    case ETransferError::Write:
    case ETransferError::NoStreamAddress:
        break;
    }
    return Failure(EPageFailure::Other, error.Text);
}

std::optional<TPageFailure> BrowserPageFailure(EBrowserErrorDomain domain, int code, const QString& text)
{
    // The browser's text for a status is a template of its own error page: the transfer
    // core's line says it better.
    if (domain == EBrowserErrorDomain::HttpStatus)
        return Failure(ReasonOfStatus(code), QStringLiteral("HTTP status %1").arg(code), code);
    // Both signs are accepted, so -105 and 105 both match KNetNameNotResolved.
    const int net = code < 0 ? -code : code;
    // An aborted load gives no failure in any domain, so a page replaced by the next load shows no
    // error.
    if (net == KNetAborted)
        return std::nullopt;
    // Any code in the Dns domain counts as an unknown host, as do the two name errors in any other
    // domain.
    if (domain == EBrowserErrorDomain::Dns || net == KNetNameNotResolved || net == KNetNameResolutionFailed)
        return Failure(EPageFailure::UnknownHost, text);
    if (net == KNetTimedOut)
        return Failure(EPageFailure::Stalled, text);
    if (net == KNetConnectionClosed || net == KNetConnectionReset)
        return Failure(EPageFailure::ConnectionBroke, text);
    if (net == KNetTooManyRedirects)
        return Failure(EPageFailure::Redirects, text);
    // Only codes not matched above reach this switch, which falls back on the domain: Internal and
    // Other become Other.
    switch (domain) {
    case EBrowserErrorDomain::Connection:
        return Failure(EPageFailure::NoConnection, text);
    case EBrowserErrorDomain::Certificate:
        return Failure(EPageFailure::Secure, text);
    case EBrowserErrorDomain::Http:
        return Failure(EPageFailure::BadAnswer, text);
    default:
        return Failure(EPageFailure::Other, text);
    }
}

QString PageFailureReason(const TPageFailure& failure, const std::function<QString(const QString& name)>& appString)
{
    // The table is searched linearly for the failure's reason; each reason maps to its own
    // "Page.Reason.*" name.
    static const struct
    {
        EPageFailure Reason;
        const char* Name;
    } names[] = {
        {EPageFailure::UnknownHost, "Page.Reason.UnknownHost"},
        {EPageFailure::NoConnection, "Page.Reason.NoConnection"},
        {EPageFailure::Stalled, "Page.Reason.Stalled"},
        {EPageFailure::ConnectionBroke, "Page.Reason.ConnectionBroke"},
        {EPageFailure::NotFound, "Page.Reason.NotFound"},
        {EPageFailure::Busy, "Page.Reason.Busy"},
        {EPageFailure::HttpError, "Page.Reason.HttpError"},
        {EPageFailure::Secure, "Page.Reason.Secure"},
        {EPageFailure::Redirects, "Page.Reason.Redirects"},
        {EPageFailure::BadAnswer, "Page.Reason.BadAnswer"},
        {EPageFailure::BadAddress, "Page.Reason.BadAddress"},
        {EPageFailure::PageBuild, "Page.Reason.PageBuild"},
        {EPageFailure::Other, "Page.Reason.Other"},
    };
    for (const auto& row : names)
        if (row.Reason == failure.Reason) {
            const QString words = appString(QLatin1String(row.Name));
            // A name the language data lacks gives empty words, and the technical detail is shown
            // instead.
            if (words.isEmpty())
                return failure.Detail;
            // "%1" is filled with the status: "Error %1" with 503 gives "Error 503", and a failure
            // without a status puts 0 there.
            return words.contains(QLatin1String("%1")) ? words.arg(failure.HttpStatus) : words;
        }
    // A reason missing from the table also falls back to the detail.
    return failure.Detail;
}

QString PageFailureAdvice(const TPageFailure& failure, const std::function<QString(const QString& name)>& appString)
{
    switch (failure.Reason) {
    case EPageFailure::UnknownHost:
    case EPageFailure::NoConnection:
        return appString(QStringLiteral("Page.Advice.Connection"));
    case EPageFailure::Stalled:
    case EPageFailure::ConnectionBroke:
    case EPageFailure::Busy:
    case EPageFailure::BadAnswer:
    case EPageFailure::Other:
        return appString(QStringLiteral("Page.Advice.Later"));
    case EPageFailure::NotFound:
    case EPageFailure::HttpError:
    case EPageFailure::Redirects:
    case EPageFailure::BadAddress:
        return appString(QStringLiteral("Page.Advice.ServiceInfo"));
    // Secure and PageBuild leave the switch and get the empty string below.
    case EPageFailure::Secure:
    case EPageFailure::PageBuild:
        break;
    }
    return QString();
}

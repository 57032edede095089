#pragma once

#include <QString>

// Why a request ended without its result. Every failure event of the transfer workers
// carries one, so a caller can show the user what went wrong, not only that it did.
enum class ETransferError
{
    None,
    Aborted,          // the caller stopped the request
    BadAddress,       // not an http or https address with a host
    CannotStart,      // the request could not be set up (no handle, no thread)
    Connect,          // host not found, connection refused or no answer to connect
    Stalled,          // the answer stopped coming (or came slower than the limit)
    Tls,              // the server's certificate or the TLS handshake failed
    TooManyRedirects, // a redirect loop, or more redirects than allowed
    HttpStatus,       // a final answer outside 2xx, or a 3xx without a new address
    UnexpectedRange,  // 206 partial content to a request that asked for the whole body
    NoLength,         // the answer has no Content-Length where one is needed
    ShortBody,        // fewer bytes than the Content-Length announced
    Empty,            // an empty answer where content was expected
    TooLarge,         // a text answer over the size limit
    Write,            // the file could not be written (disk full, no permission)
    Transport,        // any other network failure
    NoStreamAddress,  // the video's media-stream address could not be found
};

struct TTransferError
{
    ETransferError Kind = ETransferError::None;
    int HttpStatus = 0;        // the final status, when there was an answer
    int CurlCode = 0;          // libcurl's code, when libcurl reported the failure
    int RetryAfterSeconds = 0; // the server's Retry-After (429, 503), 0 without one
    QString Text;              // one line for the user, in plain words

    bool IsError() const { return Kind != ETransferError::None; }
};

TTransferError MakeTransferError(ETransferError kind, const QString& text, int httpStatus = 0, int curlCode = 0);

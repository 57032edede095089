#pragma once

#include <memory>

#include <curl/curl.h>

// Owners of libcurl's easy handle and header list, and the numbers every request of this
// program is made with.

struct TCurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TCurlPtr = std::unique_ptr<CURL, TCurlDeleter>;
using TCurlListPtr = std::unique_ptr<curl_slist, TCurlDeleter>;

// libcurl reads the socket in blocks of up to this size. It passes a block on to the write
// callback in pieces of at most CURL_MAX_WRITE_SIZE (16 KiB) and calls the progress callback
// after each read, so workers hand progress over to the main thread once per read block.
constexpr long KCurlReadBlock = 64 * 16384;
// Redirects are followed, but not for ever.
constexpr long KCurlMaxRedirects = 10;

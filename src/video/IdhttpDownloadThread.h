#pragma once

#include <functional>

#include <QString>

#include "common/MainThread.h"
#include "net/TransferError.h"

// One GET of a watch page with the user agent "Mozilla/4.0", over libcurl on a thread of
// its own (the resolver's third method): a TTransfer for text. It shares only the link with
// its owner: once the link is detached the request stops at its next check and neither
// handler runs. Both handlers run on the main thread.
class TIdhttpDownloadThread final
{
public:
    using TOnDoneString = std::function<void(const QString& body)>;
    using TOnFailed = std::function<void(const TTransferError& reason)>;

    static constexpr const char* KUserAgent = "Mozilla/4.0";

    // Starts the request at once. Call on the main thread.
    static void Start(const QString& url, TWorkerLinkPtr link, TOnDoneString onDoneString, TOnFailed onFailed);
};

/*
 * Performs one HTTP(S) request with a libcurl easy handle on the calling thread, collecting the
 * body as text or writing it into an atomic target file that may resume a kept partial. Run drives
 * one Perform, or a second from byte zero when a range answer was refused. Perform sets up the
 * handle and blocks in curl_easy_perform, whose write and progress callbacks feed Receive and
 * HandOverProgress. CheckAnswer judges status and length once per attempt, before the first body
 * byte is stored. Fail keeps only the first reason, and Detached is polled throughout so a
 * detached request stops.
 */
#include "net/Transfer.h"

#include <algorithm>

#include <QFileInfo>

#include "net/CurlEasy.h"
#include "net/CurlGlobal.h"
#include "net/TransferRateLimit.h"

namespace
{
// curl_slist_append returns the head of a list that now holds the old nodes, so ownership moves to
// grown. On failure it returns null, and the old list stays owned and whole.
bool AppendHeader(TCurlListPtr& list, const QString& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.toLatin1().constData());
    if (!grown)
        return false;
    (void)list.release(); // now part of grown
    list.reset(grown);
    return true;
}

// Empty text leaves the option at libcurl's default instead of sending an empty value.
void SetText(CURL* curl, CURLoption option, const QString& text)
{
    // libcurl copies option strings.
    if (!text.isEmpty())
        curl_easy_setopt(curl, option, text.toUtf8().constData());
}

// The codes listed here become ETransferError::Tls, which IsRetryable does not retry.
bool IsTlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}
} // namespace

TTransfer::TTransfer(TTransferRequest request, TWorkerLinkPtr link, TWorkerLogPtr log, TChunkReport report)
    : FRequest(std::move(request)), FLink(std::move(link)), FLog(std::move(log)), FReport(std::move(report))
{
    EnsureCurlGlobalInit();
}

TTransfer::~TTransfer() = default;

void TTransfer::Log(const QString& line) const
{
    if (FLog)
        FLog->Write(line);
}

// Returns false so callers can end with return Fail(...). The status known at that moment goes
// into the error.
bool TTransfer::Fail(ETransferError kind, const QString& text)
{
    // The first reason is the real one: what follows it is its consequence.
    if (!FError.IsError())
        FError = MakeTransferError(kind, text, FStatus);
    return false;
}

bool TTransfer::Run()
{
    const auto attempt = [this] {
        try {
            return Perform();
        } catch (const std::exception& e) {
            return Fail(ETransferError::CannotStart, QString::fromUtf8(e.what()));
        }
    };
    // A second attempt runs only when CheckAnswer or TakeRangeAnswer set FStartAgain. The flag
    // stays set, so OpenTarget skips the stored state and the retry asks for the whole body.
    bool ok = attempt();
    if (!ok && FStartAgain && !Detached()) {
        Log(QStringLiteral("Starting again from zero: ") + FError.Text);
        ForgetAnswer();
        ok = attempt();
    }
    // A detach outranks every other reason and replaces FError directly, since Fail would keep the
    // earlier reason.
    if (Detached()) {
        FError = MakeTransferError(ETransferError::Aborted, QStringLiteral("stopped"), FStatus);
        ok = false;
    }
    if (!ok) {
        // Kept bytes are worth something only with the state that says where they came from.
        if (FKeepPartial && FFile.IsOpen()) {
            FFile.Keep();
        } else {
            FFile.Discard();
            if (FRequest.Resume)
                RemoveResumeState(FRequest.FileName);
        }
        FText.clear();
        // Every false result leaves with a reason, even when no path recorded one.
        if (!FError.IsError())
            Fail(ETransferError::Transport, QStringLiteral("the request failed"));
        Log(QStringLiteral("Failed: ") + FError.Text);
    }
    return ok;
}

// Resets what one attempt learned. FStartAgain and the request stay, which is what makes the next
// attempt start from zero. Clearing the error buffer keeps an old libcurl message out of the next
// failure.
void TTransfer::ForgetAnswer()
{
    FFile.Discard();
    FText.clear();
    FContentType.clear();
    FChunks = {};
    FError = {};
    FAnswerChecked = false;
    FRangeAsked = false;
    FKeepPartial = false;
    FResumeState.reset();
    FOffset = 0;
    FStatus = 0;
    FContentLength = 0;
    FReceived = 0;
    FCurlErrorText[0] = 0;
}

// E.g. a state with Total 1000 and a 400-byte partial keeps 400 and asks for "bytes=400-". A
// partial of 1000 or more bytes, a missing state, or FStartAgain keeps nothing and starts fresh.
bool TTransfer::OpenTarget(QStringList& rangeHeaders)
{
    const TAtomicFileOptions options{.CreateFolder = true};
    if (!FRequest.Resume)
        return FFile.Open(FRequest.FileName, options);
    const QString partial = PartialFileOf(FRequest.FileName);
    const std::optional<TResumeState> state = FStartAgain ? std::nullopt : LoadResumeState(FRequest.FileName);
    const qint64 size = QFileInfo(partial).size();
    // Bytes without a state, or more than the stored total, belong to no answer we can
    // ask to go on; as many as the total leave nothing to ask for, and may still be stale.
    const qint64 keep = state && size > 0 && size < state->Total ? size : 0;
    if (!FFile.OpenPartial(FRequest.FileName, partial, keep, options))
        return false;
    // The offset is what the file reports it kept; zero means a fresh download with no Range or
    // If-Range line.
    FOffset = FFile.Kept();
    if (FOffset == 0)
        return true;
    FResumeState = state;
    FKeepPartial = true;
    FRangeAsked = true;
    // If-Range makes a server whose body has changed send the whole new body with 200 instead of
    // the rest.
    rangeHeaders << QStringLiteral("Range: bytes=%1-").arg(FOffset)
                 << QStringLiteral("If-Range: ") + QString::fromLatin1(state->Validator);
    Log(QStringLiteral("Asking for the rest from byte %1 of %2").arg(FOffset).arg(state->Total));
    return true;
}

bool TTransfer::Perform()
{
    const bool toFile = FRequest.ToFile;
    QStringList rangeHeaders;
    // Opening the target first means a file that cannot be written fails before any network
    // traffic.
    if (toFile && !OpenTarget(rangeHeaders))
        return Fail(ETransferError::Write, FFile.ErrorText());
    TCurlListPtr headers;
    bool headersOk =
        AppendHeader(headers, QStringLiteral("Accept: ") +
                                  (FRequest.AcceptTypes.isEmpty() ? QStringLiteral("*") : FRequest.AcceptTypes));
    // Accept goes first, then the caller's lines, then the range lines. After a failed append, the
    // remaining lines are skipped.
    for (const QString& line : FRequest.Headers + rangeHeaders)
        headersOk = headersOk && AppendHeader(headers, line);
    const TCurlPtr handle(curl_easy_init());
    if (!headersOk || !handle)
        return Fail(ETransferError::CannotStart, QStringLiteral("cannot set up a request"));
    FCurl = handle.get();
    CURL* c = FCurl;
    curl_easy_setopt(c, CURLOPT_URL, FRequest.URL.constData());
    // libcurl must not use signals here, since transfers run on worker threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    if (FRequest.Http10)
        curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // Only http and https are allowed, for redirect targets too, so a Location header cannot lead
    // to another scheme.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, KCurlMaxRedirects);
    // A handle makes one request: a connection kept for the next hop of a redirect may
    // already be closed by the server, which libcurl reports as a dead connection.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, KCurlReadBlock);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // The buffer is a member, so it lives as long as the handle that writes into it.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, FCurlErrorText);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(FRequest.Limits.ConnectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(FRequest.Limits.StallBytesPerSecond));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(FRequest.Limits.StallSeconds));
    // A TotalSeconds of zero sets no overall limit, leaving only the connect and stall limits.
    if (FRequest.Limits.TotalSeconds > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(FRequest.Limits.TotalSeconds));
    SetText(c, CURLOPT_USERAGENT, FRequest.Agent);
    SetText(c, CURLOPT_REFERER, FRequest.Referer);
    SetText(c, CURLOPT_USERNAME, FRequest.UserName);
    SetText(c, CURLOPT_PASSWORD, FRequest.Password);
    // This fails only for a manual proxy without an address, and Fail has already recorded why.
    if (!SetProxy(c))
        return false;
    if (!FRequest.PostBody.isEmpty()) {
        // The size is set before COPYPOSTFIELDS so libcurl copies that many bytes instead of
        // stopping at a zero byte.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(FRequest.PostBody.size()));
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, FRequest.PostBody.constData());
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TTransfer::WriteCallback);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    // Turning progress on makes libcurl call XferInfoCallback regularly, even while no data
    // arrives; that is how a detach stops a silent transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TTransfer::XferInfoCallback);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);

    const CURLcode code = curl_easy_perform(c);
    // A body that ended inside a chunk (no Content-Length, or cut short) reports that chunk.
    FChunks.End();
    HandOverProgress();
    // A detached run returns before the libcurl code is read, since Run turns it into Aborted
    // anyway.
    if (Detached())
        return false;
    if (code != CURLE_OK) {
        FailFromCurl(code);
        return false;
    }
    // An empty body never reached the write callback: look at the answer now.
    if (!FAnswerChecked && !CheckAnswer())
        return false;

    // With AllowEmpty off, zero bytes fail even after a 2xx status.
    if (FReceived == 0 && !FRequest.AllowEmpty)
        return Fail(ETransferError::Empty, QStringLiteral("the answer was empty"));
    if (!toFile)
        return true;
    // After a range answer, FReceived starts at the kept offset, so 400 kept plus 600 new must
    // equal the total of 1000.
    if (FReceived != FContentLength)
        return Fail(ETransferError::ShortBody,
                    QStringLiteral("the answer ended after %1 of %2 bytes").arg(FReceived).arg(FContentLength));
    // Commit replaces the target only now, when every byte has arrived.
    if (!FFile.Commit())
        return Fail(ETransferError::Write, FFile.ErrorText());
    // The state file goes after a successful commit, so the next download of this target starts
    // fresh.
    if (FRequest.Resume)
        RemoveResumeState(FRequest.FileName);
    return true;
}

bool TTransfer::SetProxy(CURL* c)
{
    const TTransferProxy& proxy = FRequest.Proxy;
    switch (proxy.Mode) {
    case EProxyMode::System:
        return true;
    case EProxyMode::None:
        // An empty proxy keeps libcurl from reading the proxy variables of the environment.
        curl_easy_setopt(c, CURLOPT_PROXY, "");
        return true;
    case EProxyMode::Manual:
        break;
    }
    // A manual proxy without an address fails the request instead of going direct. Problem, when
    // set, says why.
    if (proxy.Address.isEmpty())
        return Fail(ETransferError::CannotStart,
                    proxy.Problem.isEmpty() ? QStringLiteral("no proxy address is set") : proxy.Problem);
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.Address.constData());
    // An empty list: no_proxy of the environment does not take any host past the proxy.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
    SetText(c, CURLOPT_PROXYUSERNAME, proxy.User);
    SetText(c, CURLOPT_PROXYPASSWORD, proxy.Password);
    // ProxyName shows the user but never the password.
    Log(QStringLiteral("Through the proxy ") + ProxyName());
    return true;
}

// The manual proxy as a log line or a reason may show it: address and user, no password.
QString TTransfer::ProxyName() const
{
    const TTransferProxy& proxy = FRequest.Proxy;
    const QString address = QString::fromLatin1(proxy.Address);
    return proxy.User.isEmpty() ? address : QStringLiteral("%1 (user %2)").arg(address, proxy.User);
}

// What a 407 answer means.
QString TTransfer::ProxyRefusal() const
{
    // Outside manual mode there is no proxy name or user to show.
    if (FRequest.Proxy.Mode != EProxyMode::Manual)
        return QStringLiteral("the proxy asks for a user name and password");
    return FRequest.Proxy.User.isEmpty()
               ? QStringLiteral("the proxy %1 asks for a user name and password").arg(ProxyName())
               : QStringLiteral("the proxy %1 refused the user name and password").arg(ProxyName());
}

qint64 TTransfer::TotalTimeMs() const
{
    curl_off_t total = 0;
    curl_easy_getinfo(FCurl, CURLINFO_TOTAL_TIME_T, &total);
    // CURLINFO_TOTAL_TIME_T is in microseconds, so dividing by 1000 gives milliseconds.
    return static_cast<qint64>(total / 1000);
}

void TTransfer::FailFromCurl(CURLcode code)
{
    long status = 0;
    curl_easy_getinfo(FCurl, CURLINFO_RESPONSE_CODE, &status);
    // The status is read here because a failure may come before CheckAnswer ran.
    FStatus = static_cast<int>(status);
    const QString detail =
        FCurlErrorText[0] ? QString::fromUtf8(FCurlErrorText) : QString::fromUtf8(curl_easy_strerror(code));
    curl_off_t connectTime = 0;
    curl_easy_getinfo(FCurl, CURLINFO_CONNECT_TIME_T, &connectTime);
    // Like Fail, this keeps the first reason; it also stores the libcurl code.
    const auto fail = [&](ETransferError kind, const QString& text) {
        if (!FError.IsError())
            FError = MakeTransferError(kind, text, FStatus, static_cast<int>(code));
    };
    const TTransferLimits& limits = FRequest.Limits;
    // These checks run before the switch so that, with a manual proxy, a failed connection names
    // the proxy rather than the target host. A connect time of zero means no connection was made
    // before the timeout.
    const bool manualProxy = FRequest.Proxy.Mode == EProxyMode::Manual;
    // Every connection of a manual proxy's request is one to the proxy.
    if (manualProxy && (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_PROXY ||
                        (code == CURLE_OPERATION_TIMEDOUT && connectTime == 0)))
        return fail(ETransferError::Connect,
                    QStringLiteral("cannot connect to the proxy %1: %2").arg(ProxyName(), detail));
    if (code == CURLE_PROXY)
        return fail(ETransferError::Connect,
                    (manualProxy ? QStringLiteral("the proxy %1 refused the request: ").arg(ProxyName())
                                 : QStringLiteral("the proxy refused the request: ")) +
                        detail);
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return fail(ETransferError::BadAddress, QStringLiteral("not a web address: ") + detail);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return fail(ETransferError::Connect, QStringLiteral("cannot connect: ") + detail);
    case CURLE_OPERATION_TIMEDOUT:
        if (connectTime == 0)
            return fail(ETransferError::Connect,
                        QStringLiteral("no connection within %1 s").arg(limits.ConnectTimeoutSeconds));
        // E.g. with TotalSeconds 60 and 60000 ms elapsed, the overall limit fired; with less time
        // elapsed, the low-speed limit did.
        if (limits.TotalSeconds > 0 && TotalTimeMs() >= limits.TotalSeconds * 1000LL)
            return fail(ETransferError::Stalled,
                        QStringLiteral("the answer took longer than %1 s").arg(limits.TotalSeconds));
        return fail(ETransferError::Stalled, QStringLiteral("the transfer stalled (under %1 bytes/s for %2 s)")
                                                 .arg(limits.StallBytesPerSecond)
                                                 .arg(limits.StallSeconds));
    case CURLE_TOO_MANY_REDIRECTS:
        return fail(ETransferError::TooManyRedirects,
                    QStringLiteral("too many redirects (a loop, or more than %1)").arg(KCurlMaxRedirects));
    case CURLE_PARTIAL_FILE:
        return fail(ETransferError::ShortBody,
                    QStringLiteral("the answer ended after %1 of %2 bytes").arg(FReceived).arg(FContentLength));
    case CURLE_GOT_NOTHING:
        return fail(ETransferError::Transport, QStringLiteral("the server closed the connection without an answer"));
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return fail(ETransferError::Transport, QStringLiteral("the connection broke: ") + detail);
    default:
        // Any code not named above is a transport failure, which IsRetryable retries.
        if (IsTlsFailure(code))
            return fail(ETransferError::Tls, QStringLiteral("secure connection failed: ") + detail);
        return fail(ETransferError::Transport, detail);
    }
}

// The final answer's headers are complete: decide whether its body is wanted.
bool TTransfer::CheckAnswer()
{
    // Set first so that this runs once per attempt, whether from Receive or after an empty body.
    FAnswerChecked = true;
    long status = 0;
    curl_off_t length = -1;
    char* type = nullptr;
    curl_easy_getinfo(FCurl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(FCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    curl_easy_getinfo(FCurl, CURLINFO_CONTENT_TYPE, &type);
    FStatus = static_cast<int>(status);
    FContentType = type ? QByteArray(type) : QByteArray();
    // An unknown length (-1) and a length of zero both give 0.
    FContentLength = length > 0 ? static_cast<qint64>(length) : 0;
    FChunks.SetTotal(FContentLength);
    Log(QStringLiteral("HTTP status %1, Content-Length %2").arg(status).arg(length >= 0 ? length : -1));
    // An error page is not the content that was asked for, nor is a redirect that could
    // not be followed.
    if (status >= 300 && status < 400)
        return Fail(ETransferError::HttpStatus,
                    QStringLiteral("HTTP status %1 without an address to follow").arg(status));
    // A 416 to a range request means the kept bytes are useless, so Run retries once from byte
    // zero.
    if (FRangeAsked && status == 416) {
        FStartAgain = true;
        return Fail(ETransferError::HttpStatus,
                    QStringLiteral("HTTP status 416: the server has no bytes from %1").arg(FOffset));
    }
    if (status == 407)
        return Fail(ETransferError::HttpStatus, QStringLiteral("HTTP status 407: ") + ProxyRefusal());
    if (status < 200 || status > 299) {
        Fail(ETransferError::HttpStatus, QStringLiteral("HTTP status %1").arg(status));
        curl_off_t retryAfter = 0;
        // Retry-After is capped at one day so it fits an int; RetryWaitMs caps it further.
        if (curl_easy_getinfo(FCurl, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0)
            FError.RetryAfterSeconds = static_cast<int>(std::min<curl_off_t>(retryAfter, 24 * 3600));
        return false;
    }
    // A 206 is accepted only for a range this transfer asked for.
    if (status == 206 && !FRangeAsked)
        return Fail(ETransferError::UnexpectedRange,
                    QStringLiteral("HTTP status 206: part of the body, not asked for"));
    const bool toFile = FRequest.ToFile;
    // A file needs a length because Perform compares the received count with it.
    if (length < 0 && (FRequest.RequireLength || toFile))
        return Fail(ETransferError::NoLength, QStringLiteral("the answer has no Content-Length"));
    // A text answer that its header shows to be too large fails before the body arrives; Receive
    // checks again as bytes come in.
    if (!toFile && length > FRequest.Limits.MaxTextSize)
        return Fail(ETransferError::TooLarge,
                    QStringLiteral("the answer is larger than %1 bytes").arg(FRequest.Limits.MaxTextSize));
    if (FRangeAsked)
        return TakeRangeAnswer(status, length);
    if (FRequest.Resume)
        RecordFreshAnswer();
    return true;
}

bool TTransfer::TakeRangeAnswer(long status, curl_off_t length)
{
    // E.g. after a 200 answer to "Range: bytes=400-", the file is rewound and the new answer's
    // validator is stored.
    if (status != 206) {
        // The whole body instead of the rest (no ranges, or a changed validator): it
        // replaces the kept bytes.
        Log(QStringLiteral("The server sent the whole body; starting from zero"));
        FRangeAsked = false;
        FOffset = 0;
        if (!FFile.Rewind())
            return Fail(ETransferError::Write, FFile.ErrorText());
        RecordFreshAnswer();
        return true;
    }
    const QByteArray rangeText = HeaderValue("Content-Range");
    const std::optional<TContentRange> range = ParseContentRange(rangeText);
    const QByteArray validator = ValidatorOf(HeaderValue("ETag"), HeaderValue("Last-Modified"));
    const qint64 total = FResumeState->Total;
    // E.g. offset 400 and total 1000 need "bytes 400-999/1000" and a length of 600. An answer
    // without any validator is accepted; one with a different validator is not.
    const bool fits = range && range->First == FOffset && range->Last == total - 1 && range->Total == total &&
                      length == total - FOffset && (validator.isEmpty() || validator == FResumeState->Validator);
    if (!fits) {
        // The partial is not kept, since its bytes no longer match what the server offers, and Run
        // retries from zero.
        FStartAgain = true;
        FKeepPartial = false;
        return Fail(ETransferError::UnexpectedRange,
                    QStringLiteral("the server sent \"%1\" (%2 bytes) for the rest from byte %3 of %4")
                        .arg(QString::fromLatin1(rangeText.left(100)))
                        .arg(length)
                        .arg(FOffset)
                        .arg(total));
    }
    // From here on the counts cover the whole file, so progress and Perform's length check include
    // the kept bytes.
    FContentLength = total;
    FReceived = FOffset;
    FChunks.SetTotal(total);
    FChunks.StartAt(FOffset);
    return true;
}

void TTransfer::RecordFreshAnswer()
{
    const QByteArray validator = ValidatorOf(HeaderValue("ETag"), HeaderValue("Last-Modified"));
    // The state is saved before the body arrives, so a transfer cut short leaves both the partial
    // and what is needed to continue it. With no ETag, no Last-Modified or no length, nothing is
    // kept.
    FKeepPartial =
        !validator.isEmpty() && FContentLength > 0 && SaveResumeState(FRequest.FileName, {validator, FContentLength});
    if (!FKeepPartial)
        RemoveResumeState(FRequest.FileName);
}

QByteArray TTransfer::HeaderValue(const char* name) const
{
    // The name is matched without regard to case, index 0 takes its first occurrence, and a
    // missing header gives an empty value.
    curl_header* header = nullptr;
    // Request -1: the last request of a redirect chain, the one whose body comes.
    if (curl_easy_header(FCurl, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header)
        return {};
    return QByteArray(header->value);
}

size_t TTransfer::Receive(const char* data, size_t size)
{
    // Any return value other than size makes libcurl abort the transfer with a write error.
    if (Detached() || (!FAnswerChecked && !CheckAnswer()))
        return 0;
    // The wait stays inside one piece of at most 16 KiB, so the stall check still sees the
    // transfer move at its share of the limit; the link is checked while waiting.
    if (!TransferRateLimiter().Take(
            static_cast<qint64>(size), [this] { return Detached(); }, [this] { HandOverProgress(); }))
        return 0;
    if (FRequest.ToFile) {
        // A short count makes libcurl stop with a write error (a full disk, say).
        if (!FFile.Write(data, static_cast<qint64>(size))) {
            Fail(ETransferError::Write, FFile.ErrorText());
            return 0;
        }
    } else {
        // E.g. with a limit of 1 MiB and 1 MiB already held, even one more byte is refused.
        if (FText.size() + static_cast<qint64>(size) > FRequest.Limits.MaxTextSize) {
            Fail(ETransferError::TooLarge,
                 QStringLiteral("the answer is larger than %1 bytes").arg(FRequest.Limits.MaxTextSize));
            return 0;
        }
        FText.append(data, static_cast<qsizetype>(size));
    }
    // Bytes are counted only after they were stored, so FReceived never includes rejected data.
    FReceived += static_cast<qint64>(size);
    FChunks.Add(static_cast<qint64>(size));
    // The chunks of a socket read go over when libcurl calls the progress callback after
    // it; a long run of reads without that call is handed over by the block.
    if (FChunks.Pending() >= KCurlReadBlock)
        HandOverProgress();
    // A detach during the hand-over above stops the transfer at once.
    return Detached() ? 0 : size;
}

void TTransfer::HandOverProgress()
{
    // The pending chunks are taken even without a reporter, so they never pile up.
    const TChunkSpan span = FChunks.Take();
    if (FReport && !Detached())
        HandOverChunks(FLink, span, FReport);
}

size_t TTransfer::WriteCallback(char* data, size_t size, size_t count, void* self)
{
    return static_cast<TTransfer*>(self)->Receive(data, size * count);
}

int TTransfer::XferInfoCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<TTransfer*>(self);
    // libcurl calls this regularly even when nothing arrives, so chunks and a detach are noticed
    // during a stall.
    transfer->HandOverProgress();
    // A non-zero answer makes libcurl stop the transfer at once.
    return transfer->Detached() ? 1 : 0;
}

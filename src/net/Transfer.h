#pragma once

#include <functional>
#include <optional>

#include <curl/curl.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "common/AtomicFile.h"
#include "common/MainThread.h"
#include "common/TextFunctions.h"
#include "net/ChunkProgress.h"
#include "net/ResumeState.h"
#include "net/TransferError.h"
#include "net/TransferLimits.h"
#include "net/TransferProxy.h"

// One HTTP(S) request as every worker of this program makes it.
struct TTransferRequest
{
    QByteArray URL;      // a whole http or https address, already encoded
    bool Http10 = false; // request line "HTTP/1.0"
    QString AcceptTypes; // the one Accept type; empty sends "*"
    QString Agent;       // empty: no User-Agent
    QString Referer;
    QString UserName;
    QString Password;
    QByteArray PostBody; // not empty: the request is a POST with this body
    QStringList Headers; // further request header lines
    bool ToFile = false; // the body goes to FileName, else it is kept as text
    QString FileName;
    bool RequireLength = false; // an answer without Content-Length is refused
    bool AllowEmpty = false;    // an empty body is a success (an empty file, say)
    // A file target keeps its bytes when the transfer fails or stops, and the next transfer
    // to it asks only for the rest (see TResumeState).
    bool Resume = false;
    TTransferLimits Limits = DefaultTransferLimits();
    TTransferProxy Proxy = DefaultTransferProxy();
};

// The request of a component that keeps the request fields as properties of these names
// (the single downloader, a download item): HTTP/1.0, the body of a POST as Latin-1 bytes
// with the form's content type unless the component names another.
template <class TComponent>
TTransferRequest TransferRequestOf(const TComponent& c, bool toFile, const QString& postContentType = {})
{
    TTransferRequest request;
    request.Http10 = true;
    request.AcceptTypes = c.AcceptTypes;
    request.Agent = c.Agent;
    request.Referer = c.Referer;
    request.UserName = c.UserName;
    request.Password = c.Password;
    request.RequireLength = c.BinaryData;
    request.ToFile = toFile;
    request.FileName = c.FileName;
    if (!c.PostQuery.isEmpty()) {
        request.PostBody = ToAnsi(c.PostQuery);
        request.Headers << (postContentType.isEmpty()
                                ? QStringLiteral("Content-Type: application/x-www-form-urlencoded")
                                : postContentType)
                               .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    }
    return request;
}

// The transfer core under the single downloader, the download list's worker and the
// resolver's page request. Run blocks on the calling worker thread; it succeeds only for a
// final 2xx answer (206 only to its own range request) with a complete body, and explains
// every failure in Error().
//
// A file target is written through a TAtomicFile: the file keeps what it held until the
// whole body arrived. A file body is complete when it matches its Content-Length, so a file
// answer without one fails; a text body is complete when the connection closes and must
// stay under Limits.MaxTextSize. An empty body fails unless AllowEmpty is set.
//
// With Resume, the bytes of a file target that were kept go on with "Range: bytes=N-" and
// "If-Range". Only a 206 whose Content-Range starts at N and keeps the stored total (and
// validator) is appended; a 200 replaces the kept bytes; a 416 or a range that does not fit
// drops them and the whole body is asked for once more, so no file is ever spliced from two
// answers.
//
// Progress goes to the main thread per 16384-byte chunk (TChunkProgress), with the worker
// waiting; all chunks of one socket read in one hand-over. Detaching the link stops the
// transfer at its next check, and no report runs after it.
//
// Every body byte passes the process-wide speed limit (TransferRateLimiter) before it is
// kept; a transfer the limit holds back hands over its progress first, then waits.
class TTransfer final
{
public:
    // Runs on the main thread: the size of the chunk and the body bytes received at its end.
    using TChunkReport = std::function<void(qint64 chunk, qint64 readed)>;

    TTransfer(TTransferRequest request, TWorkerLinkPtr link, TWorkerLogPtr log = nullptr,
              TChunkReport report = nullptr);
    ~TTransfer();
    TTransfer(const TTransfer&) = delete;
    TTransfer& operator=(const TTransfer&) = delete;

    bool Run();

    const TTransferError& Error() const { return FError; }
    int Status() const { return FStatus; }
    // The whole length (of a resumed body too); 0 without one.
    qint64 ContentLength() const { return FContentLength; }
    // Body bytes the file target holds, the kept ones included.
    qint64 Received() const { return FReceived; }
    // Where the last answer's body started in the file target (0 unless it was resumed).
    qint64 ResumedFrom() const { return FOffset; }
    const QByteArray& Text() const { return FText; }
    const QByteArray& ContentType() const { return FContentType; }

private:
    bool Perform();
    bool SetProxy(CURL* c);
    QString ProxyName() const;
    QString ProxyRefusal() const;
    bool OpenTarget(QStringList& rangeHeaders);
    bool CheckAnswer();
    bool TakeRangeAnswer(long status, curl_off_t length);
    void RecordFreshAnswer();
    QByteArray HeaderValue(const char* name) const;
    void ForgetAnswer();
    bool Fail(ETransferError kind, const QString& text);
    void FailFromCurl(CURLcode code);
    qint64 TotalTimeMs() const;
    size_t Receive(const char* data, size_t size);
    void HandOverProgress();
    bool Detached() const { return FLink->IsDetached(); }
    void Log(const QString& line) const;
    static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
    static int XferInfoCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    const TTransferRequest FRequest;
    const TWorkerLinkPtr FLink;
    const TWorkerLogPtr FLog;
    const TChunkReport FReport;

    CURL* FCurl = nullptr; // while Perform runs
    char FCurlErrorText[CURL_ERROR_SIZE] = {};
    TAtomicFile FFile;
    QByteArray FText;
    QByteArray FContentType;
    TChunkProgress FChunks;
    TTransferError FError;
    bool FAnswerChecked = false;
    bool FRangeAsked = false;
    bool FStartAgain = false;                 // the kept bytes did not fit the answer: drop them, ask again
    bool FKeepPartial = false;                // the file target's bytes have a saved resume state
    std::optional<TResumeState> FResumeState; // what the range request was based on
    qint64 FOffset = 0;
    int FStatus = 0;
    qint64 FContentLength = 0;
    qint64 FReceived = 0;
};

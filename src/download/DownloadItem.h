#pragma once

#include <functional>
#include <memory>

#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>

#include "convert/ConversionError.h"
#include "download/DownloadTypes.h"
#include "download/TransferRate.h"
#include "net/HttpCharset.h"
#include "net/TransferError.h"
#include "search/uUrlInfo.h"

class QTimer;
class TTransferReply;
class TYoutubeFLVGet;

// A task between two tries: which try comes next, of how many, why the last one failed and
// when the next one starts.
struct TRetryWait
{
    int Try = 0; // 0: not waiting
    int Tries = 0;
    QString Reason;
    QDeadlineTimer Due;

    bool IsWaiting() const { return Try > 0; }
    // Whole seconds left, rounded up.
    qint64 SecondsLeft() const { return (Due.remainingTime() + 999) / 1000; }
};

// One download task: the address to fetch, the file to fill, the redirect step that first
// turns the address into the real stream address, its state and progress, and the
// song's record (Record). All members are used on the main thread.
class TDownloadItem final
{
public:
    // Sender is the item; url is its URL at the time of the call.
    using TOnItemProgressEvent =
        std::function<void(TDownloadItem* sender, const QString& url, qint64 totalSize, qint64 readed)>;
    using TOnItemDoneFileEvent =
        std::function<void(TDownloadItem* sender, const QString& url, const QString& fileName, qint64 fileSize)>;
    using TOnItemStateChangedEvent =
        std::function<void(TDownloadItem* sender, const QString& url, EDownloadState state)>;
    using TOnItemDoneStringEvent =
        std::function<void(TDownloadItem* sender, const QString& url, const QString& result)>;
    using TNotifyEvent = std::function<void(TDownloadItem* sender)>;
    using TOnRedirectEvent = std::function<void(TDownloadItem* sender, const QString& resultContent, QString& url,
                                                TRedirOptions& redirectOption)>;
    // Called on worker threads.
    using TOnLog = std::function<void(const QString& line)>;
    // Configures the item's resolver before each of its requests.
    using TOnBeforeFlvGet = std::function<void(TYoutubeFLVGet* sender)>;

    TDownloadItem();
    ~TDownloadItem();
    Q_DISABLE_COPY_MOVE(TDownloadItem)

    QString AcceptTypes = QStringLiteral("*/*");
    QString Agent = QStringLiteral("MultiDownloader");
    bool BinaryData = false; // a response without Content-Length is not read
    QString URL;             // first the address given, then the resolved one
    bool UseCache = false;
    QString FileName;
    QString UserName;
    QString Password;
    QString PostQuery;
    QString Referer;
    bool WaitThread = false; // Download returns only once the transfer has ended
    TUrlInfo Record;         // the song the task is for; empty for a plain file download
    // The conversion that follows the transfer, and why it failed (the medium's verdict while
    // it converts alongside).
    EConversionState Conversion = EConversionState::None;
    TConversionError ConversionError;
    QString Caption;
    EDownloadType DownloadType = KFile;
    int ProgressPercent = 0;
    TRedirOptions RedirectOptions;
    TRedirOptions OrgRedirectOptions;
    int YoutubeVideoFmt = -1;

    TOnItemProgressEvent OnProgress;
    TOnItemDoneFileEvent OnDoneFile;
    TOnItemStateChangedEvent OnStateChanged;
    TOnItemDoneStringEvent OnDoneString;
    TNotifyEvent OnError;
    TOnRedirectEvent OnRedirectEvent;
    TOnLog OnLog;
    // The task failed in a way that may pass and waits to try again (RetryWait tells).
    TNotifyEvent OnRetryWait;

    EDownloadState DownloadState() const { return FDownloadState; }
    const QString& ResultString() const { return FResultString; }
    // The address the task was added with.
    const QString& URLOrg() const { return FURLOrg; }
    void SetURLOrg(const QString& url) { FURLOrg = url; }
    // The item's stream resolver, made on first use. Stopping a resolution replaces it
    // with a fresh one.
    TYoutubeFLVGet* FLVGet();
    void SetOnBeforeFlvGet(const TOnBeforeFlvGet& handler);
    bool IsTransferring() const { return FTransfer != nullptr; }
    // Why the task failed last (Kind None while it has not failed since it started).
    const TTransferError& LastError() const { return FLastError; }
    const TRetryWait& RetryWait() const { return FRetryWait; }
    // The transfer's bytes so far and its length (0 when not known), as last reported.
    qint64 BytesReaded() const { return FBytesReaded; }
    qint64 TotalSize() const { return FTotalSize; }
    // Bytes per second of the running transfer, averaged over the last seconds, and the
    // seconds left at that speed (-1 when not known). 0 and -1 while no transfer runs.
    double Speed() const;
    qint64 SecondsLeft() const;
    // Counts the transfers the item started; where in the file the body of the current
    // transfer's answer began (0, or the bytes a resumed transfer kept).
    int TransferNumber() const { return FTransferNumber; }
    qint64 AnswerFrom() const { return FAnswerFrom; }
    // Expires when the item is destroyed (for work that outlives it on other threads).
    std::weak_ptr<const void> Lifetime() const { return FAlive; }

    // Starts the task: a text fetch when a redirect is pending, else the file transfer.
    // A start makes at most the policy's number of tries, one request at a time.
    void Download();
    // Stops the task unless it is finished: announces KAbort, then KReady.
    void Abort();
    // As Abort, announcing only KReady: the task goes back to the queue.
    void Reset();
    // Puts the task back in the queue with its address and redirect as first given.
    void ReDownload();
    // Restores a task from the saved list, without announcing anything.
    void RestoreState(EDownloadState state);

private:
    struct TResolverLink;
    // What a waiting retry does again.
    enum class ERetryStep
    {
        FileTransfer,
        TextTransfer,
        StreamAddress, // the resolver's requests for the stream address
        FromStart,     // the whole chain from the address first given (the stream address expired)
    };
    void MakeResolver();
    void RetireResolver();
    void StopResolving();
    void Stop(bool announceAbort);
    void Begin();
    bool ScheduleRetry(ERetryStep step);
    void RetryNow();
    void CancelRetry();
    void DownloadToFile();
    void DownloadToString();
    void StartTransfer(bool toFile);
    void SetDownloadState(EDownloadState state);
    void Fail(const TTransferError& error);
    void TransferEnded(bool toFile, const QString& fileName, THttpCharset charset);
    void RunRedirect();
    void ResolveStreamAddress();
    void StreamAddressGot(const QString& url);
    void ResolveFailed();
    void DetachWorker();
    void Log(const QString& line) const;

    QString FURLOrg;
    std::shared_ptr<TTransferReply> FTransfer; // the running transfer
    bool FAbort = false;
    bool FDestroyFlag = false;
    bool FResolving = false; // a stream address is being resolved for this task
    THttpCharset FHttpCharset = THttpCharset::KAnsi;
    std::shared_ptr<TYoutubeFLVGet> FFLVGet;
    std::shared_ptr<TResolverLink> FResolverLink; // shared with the resolver's handlers
    TOnBeforeFlvGet FOnBeforeFlvGet;
    EDownloadState FDownloadState = KReady;
    QString FResultString;
    TTransferError FLastError;
    int FTry = 0;             // of this start
    bool FReResolved = false; // an expired stream address was resolved again in this start
    ERetryStep FRetryStep = ERetryStep::FileTransfer;
    TRetryWait FRetryWait;
    int FTransferNumber = 0;
    qint64 FAnswerFrom = 0;
    qint64 FBytesReaded = 0;
    qint64 FTotalSize = 0;
    TTransferRate FRate;
    std::unique_ptr<QTimer> FRetryTimer;
    // Expires when the item is destroyed: steps that call out to handlers check it before
    // they touch the item again, since a handler may remove the task.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

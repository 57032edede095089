/*
 * Serves the player page's private scheme: requestStarted denies anything but GET on the player
 * host, maps a fixed set of page paths to files and routes the preview path to ServePreview. The
 * preview's audio lives in one shared TPreviewStream for the current source; the first request
 * starts a detached worker that fetches the stream and makes the audio, and further requests queue
 * on the stream. The worker posts its result to the main thread, where PreviewMade marks the
 * stream done and answers each queued job that still exists. SetPreviewSource stops and drops the
 * current stream, failing its queued jobs, before a new one is made.
 */
#include "ui/player/PlayerScheme.h"

#include <thread>

#include <QBuffer>
#include <QFile>
#include <QPointer>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "common/DebugLog.h"
#include "common/FileFunctions.h"
#include "common/MainThread.h"
#include "convert/PreviewAudio.h"
#include "net/Transfer.h"

namespace
{
const QByteArray KPlayerScheme = QByteArrayLiteral("xmp");
const QString KPlayerHost = QStringLiteral("player");
// A preview holds the whole stream in memory while its audio is made.
constexpr qint64 KMaxStreamSize = 512 * 1024 * 1024;

struct TPageFile
{
    const char* Path;
    const char* MimeType;
};
// Everything the page may load besides the preview's audio.
constexpr TPageFile KPageFiles[] = {
    {"/player.html", "text/html"},
    {"/player/player.js", "text/javascript"},
    {"/player/player.css", "text/css"},
    {"/player/qwebchannel.js", "text/javascript"},
};

void ReplyWithBytes(QWebEngineUrlRequestJob* job, const QByteArray& bytes, const QByteArray& mimeType)
{
    // A buffer of known size: the engine asks for ranges and the reply seeks in it.
    auto* buffer = new QBuffer;
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    // The buffer has no parent; it is deleted once the job is destroyed, so it lives as long as
    // the engine can still read from it.
    QObject::connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
    job->reply(mimeType, buffer);
}
} // namespace

// The audio of one preview, shared with the worker that makes it.
struct TPreviewStream
{
    // Requests must name exactly this source to be served.
    QString Source;
    // The worker's transfer and its posted result both go through this link; SetPreviewSource
    // detaches it when the stream is dropped.
    TWorkerLinkPtr Link = std::make_shared<TWorkerLink>();
    // Atomic because the worker reads it while the main thread may set it.
    std::atomic<bool> Stop{false};
    // Started and Done are touched only on the main thread: Started keeps later requests from
    // launching a second worker, and PreviewMade sets Done.
    bool Started = false;
    bool Done = false;
    TPreviewAudio Audio;
    // QPointer lets a job the engine destroyed while waiting be skipped instead of answered.
    QList<QPointer<QWebEngineUrlRequestJob>> Waiting;
};

void RegisterPlayerScheme()
{
    // schemeByName returns a scheme with an empty name when none is registered, so a second call
    // registers nothing.
    if (!QWebEngineUrlScheme::schemeByName(KPlayerScheme).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(KPlayerScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // No flags: a secure scheme would refuse the plain http streams of the site.
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl PlayerPageUrl()
{
    return QUrl(QString::fromLatin1(KPlayerScheme) + QStringLiteral("://") + KPlayerHost +
                QStringLiteral("/player.html"));
}

QUrl PreviewAudioUrl(const QString& source)
{
    QUrl url(QString::fromLatin1(KPlayerScheme) + QStringLiteral("://") + KPlayerHost + QStringLiteral("/preview"));
    QUrlQuery query;
    // The source is percent-encoded first, so a & or = inside it cannot split the query;
    // ServePreview decodes it fully.
    query.addQueryItem(QStringLiteral("src"), QString::fromLatin1(QUrl::toPercentEncoding(source)));
    url.setQuery(query);
    return url;
}

TPlayerSchemeHandler::TPlayerSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

TPlayerSchemeHandler::~TPlayerSchemeHandler()
{
    // Stops a running worker and fails jobs still waiting, as no one will answer them after the
    // handler is gone.
    SetPreviewSource(QString());
}

void TPlayerSchemeHandler::SetPreviewSource(const QString& source)
{
    // Stop tells the worker to give up making audio; queued jobs are failed as aborted, since the
    // dropped stream will not answer them.
    if (FStream) {
        FStream->Stop = true;
        FStream->Link->Detach();
        for (const QPointer<QWebEngineUrlRequestJob>& job : std::as_const(FStream->Waiting))
            if (job)
                job->fail(QWebEngineUrlRequestJob::RequestAborted);
    }
    // The worker holds its own shared pointer, so the old stream stays alive until the worker ends
    // even after this reset.
    FStream.reset();
    // An empty source leaves no stream, so every preview request is then denied.
    if (!source.isEmpty()) {
        FStream = std::make_shared<TPreviewStream>();
        FStream->Source = source;
    }
}

void TPlayerSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    // Host and method are checked before the path is looked at.
    if (url.host() != KPlayerHost || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (url.path() == u"/preview") {
        ServePreview(job);
        return;
    }
    // Only the fixed list of paths is served; any other path gets not found, so the page cannot
    // read other files from res.
    for (const TPageFile& file : KPageFiles) {
        if (url.path() != QLatin1String(file.Path))
            continue;
        // Qt's own channel script, which must match the library's protocol.
        const QString fileName = url.path() == u"/player/qwebchannel.js"
                                     ? QStringLiteral(":/qtwebchannel/qwebchannel.js")
                                     : GetAppPath() + QStringLiteral("res") + url.path();
        // The MIME type comes from the table, not from the file.
        ServeFile(job, fileName, file.MimeType);
        return;
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void TPlayerSchemeHandler::ServeFile(QWebEngineUrlRequestJob* job, const QString& fileName, const QByteArray& mimeType)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    ReplyWithBytes(job, file.readAll(), mimeType);
}

void TPlayerSchemeHandler::ServePreview(QWebEngineUrlRequestJob* job)
{
    // FullyDecoded undoes the encoding PreviewAudioUrl applied, so the value compares equal to the
    // stored source.
    const QString source = QUrlQuery(job->requestUrl()).queryItemValue(QStringLiteral("src"), QUrl::FullyDecoded);
    // A stale request from an earlier preview, or any request while no preview is set, is denied.
    if (!FStream || source != FStream->Source) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // A finished stream answers at once: the kept audio, or a failure when making it left an error
    // text.
    if (FStream->Done) {
        if (FStream->Audio.Error.isEmpty())
            ReplyWithBytes(job, FStream->Audio.Bytes, FStream->Audio.MimeType);
        else
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // Jobs wait here until PreviewMade; only the first one starts the worker.
    FStream->Waiting.append(job);
    if (!FStream->Started)
        StartPreview();
}

void TPlayerSchemeHandler::StartPreview()
{
    // Set first, so requests that arrive while the worker runs only queue.
    FStream->Started = true;
    // The worker's own copy of the shared pointer keeps the stream alive after a SetPreviewSource
    // resets FStream.
    std::shared_ptr<TPreviewStream> stream = FStream;
    TTransferRequest request;
    request.URL = FStream->Source.toUtf8();
    request.Limits.MaxTextSize = KMaxStreamSize;
    // The worker reads only its request, the stop flag and the link; the results are
    // handed over on the main thread, where this handler may already have moved on.
    std::thread([this, stream, request] {
        TTransfer transfer(request, stream->Link);
        TPreviewAudio audio;
        // A failed fetch gets a prefix, so the page and the log can tell it from a failure in
        // making the audio.
        if (transfer.Run())
            audio = MakePreviewAudio(transfer.Text(), stream->Stop);
        else
            audio.Error = QStringLiteral("The stream could not be fetched: ") + transfer.Error().Text;
        // The audio is moved into the posted call; the stream's fields are written only there, on
        // the main thread.
        PostToMainThread(stream->Link, [this, stream, audio = std::move(audio)]() mutable {
            stream->Audio = std::move(audio);
            PreviewMade(stream);
        });
    }).detach();
}

void TPlayerSchemeHandler::PreviewMade(const std::shared_ptr<TPreviewStream>& stream)
{
    // Done is set before the queued jobs are served, so ServePreview answers them instead of
    // queueing them again.
    stream->Done = true;
    // The list is taken out and cleared in one step, so no job is answered twice.
    const auto waiting = std::exchange(stream->Waiting, {});
    for (const QPointer<QWebEngineUrlRequestJob>& job : waiting)
        if (job)
            ServePreview(job);
    // Reported after the queued jobs got their failure replies, and once per stream, since Started
    // allows only one worker.
    if (!stream->Audio.Error.isEmpty()) {
        DebugLog::LogTag(QStringLiteral("Player"), stream->Source + QStringLiteral(": ") + stream->Audio.Error);
        if (OnPreviewFailed)
            OnPreviewFailed(stream->Audio.Error);
    }
}

#include "net/SingleDownloader.h"

#include <algorithm>
#include <climits>

#include "common/NameValueList.h"
#include "common/TextFunctions.h"
#include "common/UrlFunctions.h"
#include "net/CurlGlobal.h"
#include "net/FilePostGen.h"
#include "net/SingleDownloaderThread.h"

TSingleDownloader::TSingleDownloader()
{
    EnsureCurlGlobalInit();
}

TSingleDownloader::~TSingleDownloader()
{
    Abort();
}

void TSingleDownloader::GetString()
{
    Start(false);
}

void TSingleDownloader::GetFile()
{
    Start(true);
}

void TSingleDownloader::Start(bool toFile)
{
    if (FThread)
        return;
    FAbort = false;
    FLastError = {};
    TTransferRequest request = TransferRequestOf(*this, toFile, ContentType);
    request.AllowEmpty = toFile; // an empty file is a file; an empty text is no answer
    if (!StartsWithText(URL, QStringLiteral("https://")) && !UseCache)
        request.Headers << QStringLiteral("Cache-Control: no-cache") << QStringLiteral("Pragma: no-cache");

    auto state = std::make_shared<TSingleDownloadState>();
    state->Log = std::make_shared<TWorkerLog>(state->Link, OnLog);
    FThread = state;
    // The completion runs only while the request is attached (checked by the hand-over),
    // so `this` is alive whenever it runs.
    auto thread =
        std::make_unique<TSingleDownloaderThread>(URL, std::move(request), HttpCharset, OnProgress, state,
                                                  [this](const TSingleDownloadResult& result) { ThreadDone(result); });
    TSingleDownloaderThread::Start(std::move(thread));

    // The state is shared: a handler run while waiting may abort the request or even
    // destroy the component, and either ends the wait without touching it.
    if (WaitThread)
        WaitInEventLoop([state] { return state->Finished || state->Link->IsDetached(); });
}

void TSingleDownloader::ThreadDone(const TSingleDownloadResult& result)
{
    FThread->Finished = true;
    FThread.reset();
    FResult = result.Result;
    FLastError = result.Error;
    // The events come last, from copies: a handler may start the next request or destroy
    // the component.
    if (!result.Result) {
        if (const TSingleDownloaderNotify handler = OnError)
            handler(this);
    } else if (result.ToFile) {
        if (const TOnDoneFileEvent handler = OnDoneFile)
            handler(this, result.FileName, static_cast<int>(std::min<qint64>(result.FileSize, INT_MAX)));
    } else if (const TOnDoneStringEvent handler = OnDoneString) {
        handler(this, result.StringResult);
    }
}

void TSingleDownloader::Abort()
{
    if (!FThread)
        return;
    FThread->Log->Detach();
    FThread.reset();
    FResult = false;
    FAbort = true;
    FLastError = MakeTransferError(ETransferError::Aborted, QStringLiteral("stopped"));
}

void TSingleDownloader::SetPostValues(const TNameValueList& slValues)
{
    QString query;
    for (int i = 0; i < slValues.Count(); ++i) {
        if (i > 0)
            query += u'&';
        query += slValues.Names(i) + u'=' + EncodeURLTextAnsi(slValues.ValueFromIndex(i));
    }
    PostQuery = query;
}

void TSingleDownloader::SetUploadFiles(const TNameValueList& slValues, const TNameValueList* slFiles)
{
    TFilePostGen gen;
    gen.Make(slValues, slFiles);
    ContentType = gen.Headers();
    PostQuery = gen.PostData();
}

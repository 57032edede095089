/*
 * Resolves a video identifier to a stream address in one of three ways chosen by Method: a text
 * fetch of the information page or of the watch page through TSingleDownloader, or a watch-page
 * fetch on its own thread. Get copies the properties into TRequest, replaces the worker link and
 * starts the fetch. Every answer and error comes back through a posted call tied to that link, so
 * the results of an abandoned request are dropped. Answer runs the method's parsing step, and
 * Finish then reports the address, falls back from the watch page to the information page, or
 * reports the failure with LastError set.
 */
#include "video/YoutubeFLVGet.h"

#include "common/DebugLog.h"
#include "common/NameValueList.h"
#include "common/Pcre2Regex.h"
#include "common/TextFunctions.h"
#include "common/UrlFunctions.h"
#include "net/SingleDownloader.h"
#include "video/IdhttpDownloadThread.h"
#include "video/YoutubeFLVParse.h"

namespace
{
void Log(const QString& line)
{
    DebugLog::LogTag(QStringLiteral("YoutubeFLVGet"), line);
}
} // namespace

// The properties as they were when Get started: an answer is read with the settings of the
// request it answers.
struct TYoutubeFLVGet::TRequest
{
    QString ID;
    TYoutubeFLVGetMethod Method = KFromWatch;
    QString SplitStr;
    bool NeedURLDecode = true;
    QString WatchURI;
    QString GetInfoURI;
    QString GetVideoURI;
    QString WatchPattern;
    QString WatchPattern2;
    QString FLVURLFormat;
};

TYoutubeFLVGet::TYoutubeFLVGet()
    : FLVURLFormat(DefaultFLVURLFormat()), FSD(std::make_unique<TSingleDownloader>()),
      FLink(std::make_shared<TWorkerLink>()), FRequest(std::make_unique<TRequest>())
{
    // The answer is parsed in a call of its own, outside the downloader's completion step,
    // so that a handler may free this resolver.
    FSD->OnDoneString = [this](TSingleDownloader*, const QString& text) {
        PostToMainThread(FLink, [this, text] { Answer(text); });
    };
    FSD->OnError = [this](TSingleDownloader*) {
        // The address is read while FSD still holds this request's URL; the posted copy keeps that
        // text even if a later Get changes FSD.
        TTransferError error = FSD->LastError();
        error.Text = FSD->URL + QStringLiteral(": ") + error.Text;
        PostToMainThread(FLink, [this, error] { RequestFailed(error); });
    };
}

TYoutubeFLVGet::~TYoutubeFLVGet()
{
    // Detaching drops any posted Answer, RequestFailed or FailLater call and stops the own-thread
    // request at its next check, since all of them captured this pointer.
    FLink->Detach();
}

void TYoutubeFLVGet::ApplyServiceInfo(const std::function<QString(const QString& name)>& getValue)
{
    YoutubeWatchPattern = getValue(QStringLiteral("WatchPattern"));
    YoutubeWatchPattern2 = getValue(QStringLiteral("WatchPattern2"));
    SplitStr = getValue(QStringLiteral("FLVSplitStr"));
    // Any nonzero number turns decoding on; a missing or non-numeric value takes the default 0
    // passed here and gives false.
    NeedURLDecode = SafeStrToInt(getValue(QStringLiteral("FLVNeedDecode")), 0) != 0;
    YoutubeGetVideoURI = getValue(QStringLiteral("FLVGetVideoURI"));
    YoutubeWatchURI = getValue(QStringLiteral("WatchURL"));
    YoutubeGetInfoURI = getValue(QStringLiteral("GetInfoURL"));
    // The number is cast without a range check; a value outside 0 to 2 reaches Get's switch and
    // fails there as an unknown method.
    Method = static_cast<TYoutubeFLVGetMethod>(SafeStrToInt(getValue(QStringLiteral("GetMethod")), 0));
    // A missing FLVURLFormat empties the property, and StreamMapAddress treats an empty format as
    // the built-in layout.
    FLVURLFormat = getValue(QStringLiteral("FLVURLFormat"));
}

void TYoutubeFLVGet::Get()
{
    if (OnBeforeGet)
        OnBeforeGet(this);
    // Whatever the new request is, the answer of the old one is no longer wanted.
    FSD->Abort();
    // Each Get gets a fresh link, so calls posted under the old link, including a pending
    // FailLater, never run.
    FLink->Detach();
    FLink = std::make_shared<TWorkerLink>();
    FYoutubeFLVURI.clear();
    FBadResponseSent = false;
    FLastError = {};
    *FRequest = TRequest{.ID = YoutubeID,
                         .Method = Method,
                         .SplitStr = SplitStr,
                         .NeedURLDecode = NeedURLDecode,
                         .WatchURI = YoutubeWatchURI,
                         .GetInfoURI = YoutubeGetInfoURI,
                         .GetVideoURI = YoutubeGetVideoURI,
                         .WatchPattern = YoutubeWatchPattern,
                         .WatchPattern2 = YoutubeWatchPattern2,
                         .FLVURLFormat = FLVURLFormat};

    if (FRequest->ID.isEmpty())
        return FailLater(QStringLiteral("no video identifier"));
    switch (FRequest->Method) {
    case KFromGetInfo:
        return StartText(FRequest->GetInfoURI + FRequest->ID);
    case KFromWatch:
        return StartText(FRequest->WatchURI + FRequest->ID);
    case KFromWatch2:
        return StartWatch2();
    }
    FailLater(QStringLiteral("unknown method %1").arg(static_cast<int>(FRequest->Method)));
}

void TYoutubeFLVGet::StartText(const QString& url)
{
    Log(QStringLiteral("get %1").arg(url));
    FSD->URL = url;
    FSD->GetString();
}

void TYoutubeFLVGet::StartWatch2()
{
    const QString url = FRequest->WatchURI + FRequest->ID;
    Log(QStringLiteral("get %1 (own thread)").arg(url));
    TIdhttpDownloadThread::Start(
        url, FLink, [this](const QString& body) { Answer(body); },
        [this](const TTransferError& error) { RequestFailed(error); });
}

void TYoutubeFLVGet::FailLater(const QString& reason)
{
    Log(QStringLiteral("failed: %1").arg(reason));
    FLastError = MakeTransferError(ETransferError::NoStreamAddress, reason);
    PostToMainThread(FLink, [this, reason] {
        if (OnResolveFailed)
            OnResolveFailed(reason);
    });
}

void TYoutubeFLVGet::Answer(const QString& body)
{
    // A handler called below may free this resolver or start a new Get: the local link
    // tells, and nothing of this object is touched once it is detached.
    const TWorkerLinkPtr link = FLink;
    // Cleared again because a fallback request reuses this object without a new Get.
    FYoutubeFLVURI.clear();
    FBadResponseSent = false;
    QString reason;
    try {
        switch (FRequest->Method) {
        case KFromGetInfo:
            reason = GetInfoAnswer(body);
            break;
        case KFromWatch:
            reason = WatchAnswer(body);
            break;
        case KFromWatch2:
            reason = Watch2Answer(body);
            break;
        }
    } catch (const EConvertError& e) {
        // A decode error in any step becomes the failure reason instead of escaping the posted
        // call.
        reason = e.Message();
    }
    if (link->IsDetached())
        return;
    Finish(reason);
}

QString TYoutubeFLVGet::GetInfoAnswer(const QString& body)
{
    TNameValueList params;
    ParseURLParams(body, params, true);
    return TokenStep(params.Values(QStringLiteral("token")), params.Text());
}

QString TYoutubeFLVGet::WatchAnswer(const QString& body)
{
    const TPcre2Regex pattern(FRequest->WatchPattern);
    // An invalid pattern is only logged; when Match yields no value the key list is parsed from an
    // empty text, which leads to the no-token path.
    if (!pattern.IsValid())
        Log(pattern.ErrorText());
    const TNameValueList keys = ParseWatchKeyList(pattern.Match(body).value_or(QString()), FRequest->SplitStr);
    return TokenStep(WatchKeyListToken(keys, FRequest->NeedURLDecode), keys.Text());
}

QString TYoutubeFLVGet::Watch2Answer(const QString& body)
{
    const TPcre2Regex pattern(FRequest->WatchPattern2);
    if (!pattern.IsValid())
        Log(pattern.ErrorText());
    // Without a match the whole page is searched for the maps, whereas WatchAnswer is left with
    // nothing to parse.
    const TWatchMap map = ChooseWatchMap(pattern.Match(body).value_or(body));
    switch (map.Kind) {
    case TWatchMap::KNone:
        return QStringLiteral("the watch page holds no stream map");
    case TWatchMap::KPipeMap:
        FYoutubeFLVURI = PipeMapAddress(map.Map);
        return FYoutubeFLVURI.isEmpty() ? QStringLiteral("%1 has no usable entry").arg(map.Name) : QString();
    case TWatchMap::KStreamMap:
        FYoutubeFLVURI = StreamMapAddress(map.Map, FRequest->FLVURLFormat);
        return FYoutubeFLVURI.isEmpty() ? QStringLiteral("%1 has no flash video of format 5").arg(map.Name) : QString();
    }
    return {};
}

QString TYoutubeFLVGet::TokenStep(const QString& token, const QString& listText)
{
    // Example: GetVideoURI "…?video_id=", ID "abc" and token "xyz" give "…?video_id=abc&t=xyz".
    if (!token.isEmpty()) {
        FYoutubeFLVURI = TokenStreamURL(FRequest->GetVideoURI, FRequest->ID, token);
        return {};
    }
    if (OnBadResponse) {
        // Set before the call, because nothing of this object may be touched after the handler
        // returns.
        FBadResponseSent = true;
        OnBadResponse(listText); // last action: the handler may free this resolver
    }
    return QStringLiteral("the answer holds no token");
}

void TYoutubeFLVGet::Finish(const QString& reason)
{
    if (!FYoutubeFLVURI.isEmpty()) {
        const QString url = FYoutubeFLVURI;
        Log(QStringLiteral("stream address %1").arg(url));
        if (OnURIGot)
            OnURIGot(url, -1);
        return;
    }
    // The watch method never reports a failure itself: an empty result switches to the information
    // page instead.
    if (FRequest->Method == KFromWatch)
        return Fallback();
    Log(QStringLiteral("failed: %1").arg(reason));
    FLastError = MakeTransferError(ETransferError::NoStreamAddress, reason);
    // OnBadResponse already told the owner about this end.
    if (!FBadResponseSent && OnResolveFailed)
        OnResolveFailed(reason);
}

void TYoutubeFLVGet::RequestFailed(const TTransferError& error)
{
    // A failed watch-page request falls back in the same way as an answer without a token.
    if (FRequest->Method == KFromWatch)
        return Fallback();
    Log(QStringLiteral("failed: %1").arg(error.Text));
    FLastError = error;
    if (OnResolveFailed)
        OnResolveFailed(error.Text);
}

void TYoutubeFLVGet::Fallback()
{
    // The public property is changed too, so later Gets start from the information page directly.
    Method = KFromGetInfo;
    FRequest->Method = KFromGetInfo;
    // FLink is not replaced, so the fallback's answer still counts as the current request.
    StartText(FRequest->GetInfoURI + FRequest->ID);
}

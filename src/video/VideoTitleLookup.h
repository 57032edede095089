#pragma once

#include <functional>
#include <memory>

#include <QString>

class TSingleDownloader;

// The title of one video, from the site's video-information answer (the service
// information's "GetInfoURL" followed by the identifier). Used on the main thread; no
// event fires after the lookup was destroyed or started again.
class TVideoTitleLookup final
{
public:
    TVideoTitleLookup();
    ~TVideoTitleLookup();
    TVideoTitleLookup(const TVideoTitleLookup&) = delete;
    TVideoTitleLookup& operator=(const TVideoTitleLookup&) = delete;

    std::function<void(const QString& title)> OnTitle;
    // The request failed or its answer held no title.
    std::function<void(const QString& reason)> OnFailed;

    void Start(const QString& getInfoUri, const QString& id);

private:
    std::unique_ptr<TSingleDownloader> FSD;
};

// The "title" of a video-information answer ("status=ok&...&title=..."), URL-decoded
// from UTF-8, control characters made spaces; empty for a failed or malformed answer.
QString VideoInfoTitle(const QString& answer);

#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>

class TTransferReply;

// The address of a video's picture: pattern with every "%s" replaced by the identifier,
// percent-encoded so that it stays one piece of the address. Empty without a pattern or an
// identifier.
QString CoverUrl(const QString& pattern, const QString& videoId);

// A video's picture for its MP3's cover, fetched while the audio converts. The fetch keeps to
// KMaxCoverSize and gives up on a server slower than a few KiB/s or than half a minute; a
// picture that cannot be a cover, or a failed fetch, leaves the cover empty, with the reason
// in the program's log. A fetch that someone waits for (WhenDone) lives until it has ended.
// Used on the main thread.
class TCoverFetch final
{
public:
    using TOnPicture = std::function<void(const QByteArray& picture)>;

    // Starts the fetch; with an empty url there is nothing to fetch and the cover is empty.
    static std::shared_ptr<TCoverFetch> Start(const QString& url);

    // Calls then with the picture once it is there: at once when it is, else when the fetch ends.
    void WhenDone(TOnPicture then);

private:
    TCoverFetch() = default;
    void Done(const QByteArray& picture);

    std::shared_ptr<TTransferReply> FTransfer;
    bool FDone = false;
    QByteArray FPicture;
    TOnPicture FThen;
};

/*
 * Looks up a video's title. Start aborts any earlier download and requests the information address
 * followed by the encoded identifier, and the downloader's callbacks turn the answer into OnTitle
 * or OnFailed. VideoInfoTitle parses the ampersand-separated answer on its own and can be used
 * without a lookup.
 */
#include "video/VideoTitleLookup.h"

#include <QStringList>

#include "common/UrlFunctions.h"
#include "net/SingleDownloader.h"

TVideoTitleLookup::TVideoTitleLookup() : FSD(std::make_unique<TSingleDownloader>())
{
    FSD->OnDoneString = [this](TSingleDownloader*, const QString& answer) {
        const QString title = VideoInfoTitle(answer);
        if (!title.isEmpty()) {
            if (OnTitle)
                OnTitle(title);
        } else if (OnFailed) {
            OnFailed(QStringLiteral("the video information has no title"));
        }
    };
    FSD->OnError = [this](TSingleDownloader* sender) {
        if (OnFailed)
            OnFailed(sender->LastError().Text);
    };
}

TVideoTitleLookup::~TVideoTitleLookup() = default;

void TVideoTitleLookup::Start(const QString& getInfoUri, const QString& id)
{
    FSD->Abort();
    // An empty address reports the failure at once, inside Start, unlike download results, which
    // arrive later.
    if (getInfoUri.isEmpty()) {
        if (OnFailed)
            OnFailed(QStringLiteral("the service information has no video-information address"));
        return;
    }
    FSD->URL = getInfoUri + EncodeURLTextUtf8(id);
    FSD->GetString();
}

QString VideoInfoTitle(const QString& answer)
{
    QString status;
    QString title;
    for (const QString& piece : answer.trimmed().split(u'&')) {
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = piece.left(eq);
        // Only the status and title pairs are kept; a name that appears twice overwrites its
        // earlier value, so the last one wins.
        QString* target = name == u"status" ? &status : name == u"title" ? &title : nullptr;
        if (!target)
            continue;
        try {
            *target = QString::fromUtf8(DecodeURLText(piece.mid(eq + 1).toLatin1()));
        } catch (const EConvertError&) {
            // If any kept value fails to decode, the whole answer counts as having no title.
            return QString();
        }
    }
    if (status != u"ok")
        return QString();
    for (QChar& c : title)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u' ';
    return title.simplified();
}

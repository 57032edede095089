#include "app/uTaskConversion.h"

#include <QFile>

#include "app/uCommonFunc.h"
#include "app/uCoverArt.h"
#include "convert/AudioConversion.h"
#include "convert/ID3v2.h"
#include "download/MultiDownloader.h"
#include "framework/KvSettings.h"

TTaskConversion::TTaskConversion(TMultiDownloader& downloader, TOnStep onStep)
    : FDownloader(downloader), FOnStep(std::move(onStep))
{
    FDownloader.OnFinishedEvent = [this](TDownloadList*, int index, const QString& fileName, const QString&,
                                         qint64 resultLength) { DownloadFinished(index, fileName, resultLength); };
}

TTaskConversion::~TTaskConversion()
{
    FDownloader.OnFinishedEvent = nullptr;
}

void TTaskConversion::DownloadFinished(int index, const QString& fileName, qint64 resultLength)
{
    TDownloadItem* item = FDownloader.DownloadList()->Items(index);
    if (resultLength == 0 || !item) {
        FDownloader.Resume();
        return;
    }
    const TUrlInfo info = UrlInfoOfComment(item->Comment);
    const QString savePath = info.SavePath;
    const bool removeTemporary = RemoveTemporaryFiles;
    const std::shared_ptr<TCoverFetch> cover = TCoverFetch::Start(
        WithCover ? CoverUrl(SettingsStore().GetSettingString(QStringLiteral("ThumbnailURL")), info.Id) : QString());
    // The handlers find the task again by its save path (it may have been removed
    // meanwhile), and do nothing but release the encoder once this object is gone.
    const std::weak_ptr<int> alive = FAlive;
    TFFEncoder* encoder = StartAudioConversion(
        fileName, savePath, info.ConvertType, info.Bitrate, info.Long,
        [this, alive, savePath, fileName, removeTemporary, info, cover](TFFEncoder* sender, const TTerminateInfo& end) {
            if (removeTemporary)
                QFile::remove(fileName);
            if (!end.Finished || alive.expired()) {
                const QString reason = end.Exception ? end.ExceptionMsg : QStringLiteral("stopped");
                EncoderTerminated(sender, end, nullptr);
                if (!alive.expired())
                    Ended(savePath, false, reason);
                return;
            }
            // The tags are those the task had when its download ended: a task cleared from the
            // list while it converts still gets a tagged file.
            EncoderTerminated(sender, end, [this, alive, savePath, info, cover](const QString& output) {
                cover->WhenDone([this, alive, savePath, info, output](const QByteArray& picture) {
                    const bool tagged = WriteMp3Tags(output, info.Title, info.Artist, info.Album, picture);
                    if (!alive.expired())
                        Ended(savePath, tagged,
                              tagged ? QString() : QStringLiteral("cannot write the tags of ") + output);
                });
            });
        });
    if (encoder) {
        FOnStep(item, EStep::Converting, QString());
    } else {
        if (removeTemporary)
            QFile::remove(fileName);
        FOnStep(item, EStep::Failed, QStringLiteral("cannot convert ") + fileName);
    }
    FDownloader.Resume();
}

void TTaskConversion::Ended(const QString& savePath, bool written, const QString& reason)
{
    if (TDownloadItem* task = TaskOfSavePath(*FDownloader.DownloadList(), savePath))
        FOnStep(task, written ? EStep::Written : EStep::Failed, reason);
}

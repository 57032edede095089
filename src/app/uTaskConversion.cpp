#include "app/uTaskConversion.h"

#include <QFile>

#include "app/uCommonFunc.h"
#include "convert/AudioConversion.h"
#include "convert/ID3v2.h"
#include "download/MultiDownloader.h"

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
    // The handlers find the task again by its save path: it may have been removed meanwhile.
    TFFEncoder* encoder = StartAudioConversion(
        fileName, savePath, info.ConvertType, info.Bitrate, info.Long,
        [this, savePath, fileName, removeTemporary](TFFEncoder* sender, const TTerminateInfo& end) {
            if (removeTemporary)
                QFile::remove(fileName);
            if (!end.Finished) {
                const QString reason = end.Exception ? end.ExceptionMsg : QStringLiteral("stopped");
                EncoderTerminated(sender, end, nullptr);
                Ended(savePath, false, reason);
                return;
            }
            EncoderTerminated(sender, end, [this, savePath](const QString& output) {
                const TDownloadItem* task = nullptr;
                const TDownloadList& list = *FDownloader.DownloadList();
                for (int i = 0; i < list.ItemCount() && !task; ++i)
                    if (list.Items(i)->Comment.Values(QStringLiteral("SavePath")) == savePath)
                        task = list.Items(i);
                const TUrlInfo tags = task ? UrlInfoOfComment(task->Comment) : TUrlInfo();
                const bool tagged = task && WriteMp3Tags(output, tags.Title, tags.Artist, tags.Album);
                Ended(savePath, tagged, tagged ? QString() : QStringLiteral("cannot write the tags of ") + output);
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
    const TDownloadList& list = *FDownloader.DownloadList();
    for (int i = 0; i < list.ItemCount(); ++i)
        if (list.Items(i)->Comment.Values(QStringLiteral("SavePath")) == savePath) {
            FOnStep(list.Items(i), written ? EStep::Written : EStep::Failed, reason);
            return;
        }
}

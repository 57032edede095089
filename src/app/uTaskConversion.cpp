#include "app/uTaskConversion.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/uCommonFunc.h"
#include "app/uCoverArt.h"
#include "common/DebugLog.h"
#include "convert/GrowingInput.h"
#include "convert/ID3v2.h"
#include "download/DownloadList.h"
#include "framework/KvSettings.h"
#include "net/ResumeState.h"

namespace
{
void LogStreaming(const QString& file, const QString& line)
{
    DebugLog::LogTag(QStringLiteral("Convert"), file + QStringLiteral(": ") + line);
}
} // namespace

TTaskConversion::TTaskConversion(const TDownloadList& list, TOnStep onStep) : FList(list), FOnStep(std::move(onStep)) {}

TTaskConversion::~TTaskConversion()
{
    StopAll();
}

void TTaskConversion::StopAll()
{
    for (auto& [file, run] : FStreams)
        run.Source->Abandon();
    FStreams.clear();
    FQueue.StopAll();
    FConversions.clear();
}

void TTaskConversion::ReadSettings(TKvSettings& settings)
{
    Streaming = settings.GetSettingBool(QStringLiteral("Convert.Streaming"));
    ReplayGain = settings.GetSettingBool(QStringLiteral("Convert.ReplayGain"));
    EvenVolume = settings.GetSettingBool(QStringLiteral("Convert.EvenVolume"));
}

void TTaskConversion::TransferProgress(TDownloadItem* item, qint64 readed)
{
    // Progress is reported for the file transfer only (not for a redirect's page).
    if (!Streaming || !item || item->FileName.isEmpty() || item->Record.SavePath.isEmpty())
        return;
    const auto run = FStreams.find(item->FileName);
    if (run == FStreams.end()) {
        // Evening out the volume reads the whole download; a run already under way goes on.
        if (!EvenVolume)
            StartStreaming(item, readed);
        return;
    }
    TStreamRun& stream = run->second;
    if (stream.Transfer != item->TransferNumber()) {
        // A new answer: one that goes on from the kept bytes feeds the same conversion; one
        // that starts from zero (or beyond what was read) starts the conversion again.
        if (item->AnswerFrom() == 0 || item->AnswerFrom() > stream.Source->Available()) {
            LogStreaming(item->FileName, QStringLiteral("the transfer started again, so does the conversion"));
            DropStream(item->FileName);
            StartStreaming(item, readed);
            return;
        }
        stream.Transfer = item->TransferNumber();
    }
    stream.Source->Arrived(readed);
}

void TTaskConversion::TransferStateChanged(TDownloadItem* item, EDownloadState state)
{
    if (!item || (state != KFailed && state != KAbort && state != KReady))
        return;
    FNotStreamed.erase(item->FileName);
    if (FStreams.count(item->FileName) == 0)
        return;
    DropStream(item->FileName);
    FOnStep(item, EStep::StreamingEnded, {});
}

void TTaskConversion::StartStreaming(TDownloadItem* item, qint64 readed)
{
    const QString& file = item->FileName;
    if (FNotStreamed.count(file) > 0)
        return;
    // Only a conversion that runs at once can follow its transfer; a later progress asks again.
    if (!FQueue.CanStartNow())
        return;
    // A target that is no regular file (a device, a pipe) is written directly, not through a
    // partial file a conversion could read.
    if (const QFileInfo target(file); target.exists() && !target.isFile()) {
        FNotStreamed.insert(file);
        return;
    }
    const QString partial = PartialFileOf(file);
    QFile head(partial);
    if (!head.open(QIODevice::ReadOnly))
        return;
    TStreamableVerdict verdict = StreamableMedium(head.read(std::min(readed, KStreamableHeadSize)));
    if (verdict.Verdict == EStreamable::Undecided && readed >= KStreamableHeadSize)
        verdict = {EStreamable::No, QStringLiteral("no verdict from the first megabyte")};
    if (verdict.Verdict == EStreamable::Undecided)
        return;
    if (verdict.Verdict == EStreamable::No) {
        LogStreaming(file, verdict.Reason + QStringLiteral(": converted after the transfer"));
        FNotStreamed.insert(file);
        return;
    }
    // Opened now, while the partial file has its name: the transfer renames it when it ends.
    auto source = std::make_shared<TGrowingInput>(partial, item->Lifetime());
    if (!source->IsOpen()) {
        FNotStreamed.insert(file);
        return;
    }
    source->Arrived(readed);
    StartConversion(item, file, source);
    LogStreaming(file, verdict.Reason + QStringLiteral(": converted while it arrives"));
    FStreams[file] = {source, item->TransferNumber()};
    FOnStep(item, EStep::Streaming, {EConversionError::None, verdict.Reason});
}

void TTaskConversion::DropStream(const QString& file)
{
    const auto run = FStreams.find(file);
    if (run == FStreams.end())
        return;
    // Its conversion ends as a stopped one, and leaves no file.
    run->second.Source->Abandon();
    FStreams.erase(run);
}

void TTaskConversion::StreamEnded(const std::shared_ptr<TGrowingInput>& source, const QString& savePath)
{
    for (auto run = FStreams.begin(); run != FStreams.end(); ++run) {
        if (run->second.Source != source)
            continue;
        const QString file = run->first;
        FStreams.erase(run);
        TDownloadItem* task = FList.TaskOfSavePath(savePath);
        // A task that is gone, or whose input was given up, has nothing more to convert.
        if (!task || source->IsAbandoned())
            return;
        LogStreaming(file, QStringLiteral("the conversion could not follow; converted after the transfer"));
        FNotStreamed.insert(file);
        FOnStep(task, EStep::StreamingEnded, {});
        return;
    }
}

void TTaskConversion::ConvertAfterStream(const QString& savePath, const QString& fileName)
{
    TDownloadItem* task = FList.TaskOfSavePath(savePath);
    LogStreaming(fileName, QStringLiteral("the conversion alongside failed; converted again from the whole file"));
    if (task)
        StartConversion(task, fileName, nullptr);
    else if (RemoveTemporaryFiles)
        QFile::remove(fileName);
}

bool TTaskConversion::DownloadFinished(TDownloadItem* item, const QString& fileName, qint64 resultLength)
{
    FNotStreamed.erase(item->FileName);
    if (resultLength == 0 || item->Record.SavePath.isEmpty())
        return false;
    // The conversion alongside reads the last bytes and ends; the tags follow it.
    if (const auto run = FStreams.find(item->FileName); run != FStreams.end()) {
        run->second.Source->Complete(resultLength);
        FStreams.erase(run);
        FOnStep(item, EStep::Converting, {});
        return true;
    }
    StartConversion(item, fileName, nullptr);
    FOnStep(item, EStep::Converting, {});
    return true;
}

void TTaskConversion::StartConversion(TDownloadItem* item, const QString& fileName,
                                      const std::shared_ptr<TGrowingInput>& source)
{
    const TUrlInfo& info = item->Record;
    const QString savePath = info.SavePath;
    const bool removeTemporary = RemoveTemporaryFiles;
    const bool replayGain = ReplayGain;
    const std::shared_ptr<TCoverFetch> cover = TCoverFetch::Start(
        WithCover ? CoverUrl(SettingsStore().GetSettingString(QStringLiteral("ThumbnailURL")), info.Id) : QString());
    // A file name template may put the song in folders below the chosen one; a folder that
    // cannot be made fails the conversion with the reason of the file's open.
    QDir().mkpath(QFileInfo(savePath).absolutePath());
    TConversionRequest request;
    request.InputFile = fileName;
    request.OutputFile = savePath;
    request.ConvertType = info.ConvertType;
    request.Bitrate = info.Bitrate;
    request.Length = info.Long;
    request.Span = info.Span;
    request.Source = source;
    request.MeasureLoudness = replayGain;
    // A conversion alongside that began before the option was set cannot read its input twice.
    request.EvenVolume = EvenVolume && !source;
    FConversions.push_back(FQueue.Start(request));
    // The handler finds the task again by its save path (it may have been removed meanwhile).
    // It runs only while this object holds the reply.
    QObject::connect(
        FConversions.back().get(), &TConversionReply::finished,
        [this, conversion = FConversions.back().get(), savePath, fileName, removeTemporary, replayGain, info, cover,
         source] {
            const std::shared_ptr<TConversionReply> reply = TakeConversion(conversion); // dropped on return
            const TConversionError& error = reply->Result();
            // A conversion alongside that ended before its transfer leaves the file to the
            // transfer; one that failed after it leaves it to a conversion of the whole file.
            const bool beforeTransferEnd = source && source->CompleteSize() < 0;
            const bool retry = source && !beforeTransferEnd && error.IsError() && !source->IsAbandoned();
            if (removeTemporary && !beforeTransferEnd && !retry)
                QFile::remove(fileName);
            if (error.IsError()) {
                if (beforeTransferEnd)
                    StreamEnded(source, savePath);
                else if (retry)
                    ConvertAfterStream(savePath, fileName);
                else
                    Ended(savePath, error);
                return;
            }
            // The tags are those the task had when its conversion started: a task cleared from
            // the list while it converts still gets a tagged file. The waiting handler holds
            // the fetch until it has ended.
            const std::weak_ptr<int> alive = FAlive;
            const TLoudness loudness = replayGain ? reply->Loudness() : TLoudness();
            cover->WhenDone([this, alive, savePath, info, output = reply->OutputFile(), cover,
                             loudness](const QByteArray& picture) {
                const bool tagged = WriteMp3Tags(output, info.Title, info.Artist, info.Album, picture, loudness);
                if (alive.expired())
                    return;
                if (tagged)
                    Ended(savePath, {});
                else
                    Ended(savePath, {EConversionError::Tags, QStringLiteral("cannot write the tags of ") + output});
            });
        });
}

std::shared_ptr<TConversionReply> TTaskConversion::TakeConversion(const TConversionReply* conversion)
{
    const auto it = std::find_if(FConversions.begin(), FConversions.end(),
                                 [conversion](const auto& reply) { return reply.get() == conversion; });
    std::shared_ptr<TConversionReply> taken = std::move(*it);
    FConversions.erase(it);
    return taken;
}

void TTaskConversion::Ended(const QString& savePath, const TConversionError& error)
{
    if (TDownloadItem* task = FList.TaskOfSavePath(savePath))
        FOnStep(task, error.IsError() ? EStep::Failed : EStep::Written, error);
}

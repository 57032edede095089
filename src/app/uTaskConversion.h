#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QString>

#include "convert/ConversionQueue.h"
#include "download/DownloadTypes.h"

class TKvSettings;
class TDownloadItem;
class TDownloadList;
class TGrowingInput;

// What happens to a task after its download: the MP3 conversion of its temporary file and
// the tags from its record, with the video's picture as the cover. The task session owns it
// and tells it of its tasks' transfers; a task without a save path (a plain download) is not
// converted.
//
// Where the medium allows (FLV, MP4 with its index first: see StreamableMedium) the
// conversion starts while the file still arrives and reads it as it grows, so the MP3 is
// ready a moment after the last byte. A conversion alongside that cannot go on (the task stopped or failed, its
// transfer started again from zero, the medium could not be followed) is dropped; the
// finished download is then converted as it would be without it, as is one whose
// conversion alongside failed at the end.
class TTaskConversion final
{
public:
    enum class EStep
    {
        Streaming,      // the conversion runs alongside the transfer
        StreamingEnded, // the conversion alongside was dropped; the transfer goes on alone
        Converting,     // the download is complete, the conversion runs (or finishes)
        Written,        // the MP3 file is complete and tagged
        Failed,         // the conversion or the tags failed; the error tells why
    };
    // The item of the task, the step, and for Failed its error; for Streaming the medium's
    // verdict in its text.
    using TOnStep = std::function<void(TDownloadItem* item, EStep step, const TConversionError& error)>;

    // Finds tasks in list by their save paths (a task may leave it while it converts).
    TTaskConversion(const TDownloadList& list, TOnStep onStep);
    ~TTaskConversion();
    TTaskConversion(const TTaskConversion&) = delete;
    TTaskConversion& operator=(const TTaskConversion&) = delete;

    // Whether the temporary file goes once its conversion has ended (the program keeps it
    // until it exits; varnelo-cli removes it at once).
    bool RemoveTemporaryFiles = false;
    // Whether the MP3 gets the video's picture as its cover (from the setting "ThumbnailURL",
    // fetched while the audio converts).
    bool WithCover = true;
    // Whether a conversion may run alongside its transfer.
    bool Streaming = true;
    // Whether the MP3 gets the ReplayGain 2.0 track gain and peak, measured while it converts
    // (setting "Convert.ReplayGain").
    bool ReplayGain = true;
    // Whether the song is brought to the ReplayGain reference loudness before it is encoded
    // (setting "Convert.EvenVolume"). Its conversion reads the whole download, so none runs
    // alongside the transfer.
    bool EvenVolume = false;
    // Streaming, ReplayGain and EvenVolume from their settings ("Convert.*"), for the tasks
    // that start from now on.
    void ReadSettings(TKvSettings& settings);

    // The owner's report of a task's transfer: its progress, its changes of state, and its
    // end with the downloaded file. False from DownloadFinished when nothing is converted.
    void TransferProgress(TDownloadItem* item, qint64 readed);
    void TransferStateChanged(TDownloadItem* item, EDownloadState state);
    bool DownloadFinished(TDownloadItem* item, const QString& fileName, qint64 resultLength);

    // Conversions started and not finished, waiting ones included.
    int ConversionsRunning() const { return FQueue.Running(); }
    // Shutdown: stops every conversion, alongside ones included; none leaves a file or a step.
    void StopAll();

private:
    struct TStreamRun
    {
        std::shared_ptr<TGrowingInput> Source;
        int Transfer = 0; // the item's transfer whose bytes it reads
    };
    void StartConversion(TDownloadItem* item, const QString& fileName, const std::shared_ptr<TGrowingInput>& source);
    std::shared_ptr<TConversionReply> TakeConversion(const TConversionReply* conversion);
    void StartStreaming(TDownloadItem* item, qint64 readed);
    void DropStream(const QString& file);
    void StreamEnded(const std::shared_ptr<TGrowingInput>& source, const QString& savePath);
    void ConvertAfterStream(const QString& savePath, const QString& fileName);
    void Ended(const QString& savePath, const TConversionError& error);

    const TDownloadList& FList;
    TOnStep FOnStep;
    std::map<QString, TStreamRun> FStreams; // by the task's download file
    std::set<QString> FNotStreamed;         // download files decided against, until their transfer ends
    TConversionQueue FQueue;
    std::vector<std::shared_ptr<TConversionReply>> FConversions; // not finished
    // Expires with this object: a cover fetch still running must not call into it.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

#pragma once

#include <functional>
#include <memory>

#include <QString>

class TDownloadItem;
class TMultiDownloader;

// What happens to a task after its download: the MP3 conversion of its temporary file and
// the tags from its record, with the video's picture as the cover. It takes the scheduler's finished event; the main
// window and varnelo-cli get both run their tasks through it.
class TTaskConversion final
{
public:
    enum class EStep
    {
        Converting, // the download is complete, the conversion runs
        Written,    // the MP3 file is complete and tagged
        Failed,     // the conversion or the tags failed; the reason goes with it
    };
    // The item of the task, the step, and for Failed the reason.
    using TOnStep = std::function<void(TDownloadItem* item, EStep step, const QString& reason)>;

    // Takes over downloader.OnFinishedEvent.
    TTaskConversion(TMultiDownloader& downloader, TOnStep onStep);
    ~TTaskConversion();
    TTaskConversion(const TTaskConversion&) = delete;
    TTaskConversion& operator=(const TTaskConversion&) = delete;

    // Whether the temporary file goes once its conversion has ended (the program keeps it
    // until it exits; varnelo-cli removes it at once).
    bool RemoveTemporaryFiles = false;
    // Whether the MP3 gets the video's picture as its cover (from the setting "ThumbnailURL",
    // fetched while the audio converts).
    bool WithCover = true;

private:
    void DownloadFinished(int index, const QString& fileName, qint64 resultLength);
    void Ended(const QString& savePath, bool written, const QString& reason);

    TMultiDownloader& FDownloader;
    TOnStep FOnStep;
    // Expires with this object: conversions still running must not call into it.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

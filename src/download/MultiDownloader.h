#pragma once

#include <memory>

#include <QString>
#include <QtGlobal>

#include "download/DownloadItem.h"
#include "download/DownloadList.h"
#include "download/DownloadTypes.h"

// The download scheduler: owns the download list and keeps at most MaxTasks of its tasks
// at work. Whenever a place may have become free (Resume) it walks the list from the top,
// starts the waiting tasks that are within the limit and puts the surplus back to
// waiting. The list raises its handlers directly. Used on the main thread only; only OnLog is
// called from worker threads. TTaskSession drives it in the programs.
class TMultiDownloader final
{
public:
    TMultiDownloader();
    ~TMultiDownloader();
    Q_DISABLE_COPY_MOVE(TMultiDownloader)

    TDownloadList::TOnProgressEvent OnProgress;
    TDownloadList::TOnStateChangedEvent OnStateChanged;
    TDownloadList::TOnFinishedEvent OnFinishedEvent;
    TDownloadList::TOnRetryEvent OnRetryEvent;
    TDownloadItem::TNotifyEvent OnErrorEvent;
    TDownloadItem::TOnRedirectEvent OnRedirectEvent;
    TDownloadItem::TOnLog OnLog;
    // Installed as OnBeforeGet of every item's resolver (configures it before each request).
    TDownloadItem::TOnBeforeFlvGet OnBeforeFlvGet;
    int YouTubeVideoFmt = -1;

    // No bounds: 0 or less lets nothing start.
    int MaxTasks() const { return FDownloadList->MaxTasks(); }
    void SetMaxTasks(int maxTasks) { FDownloadList->SetMaxTasks(maxTasks); }

    TDownloadList* DownloadList() { return FDownloadList.get(); }
    const TDownloadList* DownloadList() const { return FDownloadList.get(); }

    // Adds a task (not started: call Resume) with the song's record. False for a
    // duplicate, which is dropped.
    bool Append(const QString& url, const QString& saveFileName, bool needRedirect, ERedirectTheme redirectTheme,
                const QString& redirectURL, const TUrlInfo& record = TUrlInfo());
    void Resume();
    void StopAll();
    // True while a task is actually at work (not waiting, finished or failed).
    bool IsDownloading() const;
    int GetUnfinishedTasksCount() const;

private:
    std::unique_ptr<TDownloadList> FDownloadList;
};

/*
 * Probes inputs and runs registered audio conversions on one worker thread per encoder, sending
 * FFmpeg's warnings to the debug log. AddTask and SetOutputFile fill the task list while no run is
 * active. Start hands a copy of that list to a new thread, and Work runs each task through
 * RunAudioJob with FStop as its stop flag. Progress and each task's end are posted to the main
 * thread through FLink. The destructor sets the stop flag, detaches FLink and joins the thread, in
 * that order.
 */
#include "convert/FFEncoder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QFileInfo>

#include "common/DebugLog.h"
#include "convert/AudioJob.h"
#include "convert/FFmpegPtr.h"

namespace
{
// Set by the first successful check; exchange lets only that one caller install the log callback,
// even when several calls run at once.
std::atomic<bool> GAVLibLoaded{false};
// Niceness of the worker thread; a higher value means a lower scheduling priority.
constexpr int KConversionNice = 10;

// FFmpeg's own messages go to the debug log channel instead of the terminal.
void LogFFmpeg(void* avcl, int level, const char* format, va_list args)
{
    // Levels above AV_LOG_WARNING are less severe (info, verbose, debug), so only warnings and
    // worse pass, and nothing is formatted while the log is off.
    if (level > AV_LOG_WARNING || !DebugLog::IsActive())
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &printPrefix);
    // trimmed drops the newline that FFmpeg ends its lines with.
    DebugLog::LogTag(QStringLiteral("FFmpeg"), QString::fromUtf8(line).trimmed());
}
} // namespace

bool TFFDecoder::LoadFile(const QString& fileName, const QString& formatName)
{
    // Cleared first, so a failed load keeps no name or format from an earlier success.
    FFileName.clear();
    FForceFormat.clear();
    FLoadError = {};
    int error = 0;
    if (!FFmpeg::OpenInput(fileName, formatName, error)) {
        FLoadError = {FFmpeg::OpenErrorKind(error), FFmpeg::ErrorText(error)};
        return false;
    }
    FFileName = fileName;
    FForceFormat = formatName;
    return true;
}

TFFEncoder::TFFEncoder() = default;

TFFEncoder::~TFFEncoder()
{
    FStop = true;
    FLink->Detach();
    if (FWorker.joinable())
        FWorker.join();
}

bool TFFEncoder::AVLibLoaded()
{
    return GAVLibLoaded.load();
}

bool TFFEncoder::LoadAVLib(const QString& path)
{
    Q_UNUSED(path) // linked into the program, not loaded from its folder
    const bool usable =
        avcodec_find_encoder_by_name("libmp3lame") != nullptr && av_guess_format("mp3", nullptr, nullptr) != nullptr;
    if (usable && !GAVLibLoaded.exchange(true))
        av_log_set_callback(LogFFmpeg);
    return usable;
}

int TFFEncoder::AddTask(const QString& fileName, const TInputOptions& options)
{
    int error = 0;
    // A growing input is not opened, as its bytes may not be there yet. While a run is active the
    // list stays as it is.
    if (FRunning || (!options.Source && !FFmpeg::OpenInput(fileName, options.ForceFormat, error)))
        return -1;
    TTask task;
    task.Input = options;
    task.Input.FileName = fileName;
    FTasks.push_back(task);
    // The first task gets index 0, the second 1.
    return static_cast<int>(FTasks.size()) - 1;
}

bool TFFEncoder::SetOutputFile(int taskIndex, const QString& fileName, const TOutputOptions& options)
{
    // Also rejects the -1 that a failed AddTask returned.
    if (FRunning || taskIndex < 0 || taskIndex >= static_cast<int>(FTasks.size()))
        return false;
    TTask& task = FTasks[static_cast<size_t>(taskIndex)];
    task.Output = options;
    task.Output.FileName = fileName;
    // A task without an output ends in Work with a Write error.
    task.HasOutput = true;
    return true;
}

bool TFFEncoder::Start(int threadCount)
{
    Q_UNUSED(threadCount)
    if (FRunning || FTasks.empty())
        return false;
    // A joinable std::thread must be joined before it is assigned a new thread, or std::terminate
    // is called.
    if (FWorker.joinable()) // an earlier run has ended
        FWorker.join();
    FStop = false;
    FRunning = true;
    // The worker gets its own copy of the tasks and never reads FTasks.
    FWorker = std::thread([this, tasks = FTasks] { Work(tasks); });
    return true;
}

void TFFEncoder::Stop()
{
    // RunAudioJob polls this flag between packets; the task's end still comes through OnTerminate.
    FStop = true;
}

void TFFEncoder::Work(const std::vector<TTask>& tasks)
{
    // Below the interface: conversions may run beside transfers for minutes. The threads the
    // job starts take this priority on.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), KConversionNice);
    for (size_t i = 0; i < tasks.size(); ++i) {
        const TTask& task = tasks[i];
        const int index = static_cast<int>(i);
        TTerminateInfo info;
        info.TaskIndex = index;
        if (!task.HasOutput) {
            info.Exception = true;
            info.ExceptionMsg = QStringLiteral("no output file");
            info.ErrorKind = EConversionError::Write;
        } else if (FStop) {
            info.ErrorKind = EConversionError::Stopped;
        } else {
            TAudioJob job;
            job.InputFile = task.Input.FileName;
            job.ForceFormat = task.Input.ForceFormat;
            job.Source = task.Input.Source;
            job.OutputFile = task.Output.FileName;
            job.FileExt = task.Output.FileExt;
            job.AudioCodec = task.Output.AudioCodec;
            job.AudioChannels = task.Output.AudioChannels;
            job.AudioSampleRate = task.Output.AudioSampleRate;
            job.AudioBitrate = task.Output.AudioBitrate;
            job.TimeStart = task.Output.TimeStart;
            job.TimeLength = task.Output.TimeLength;
            job.MeasureLoudness = task.Output.MeasureLoudness;
            job.EvenVolume = task.Output.EvenVolume;
            // Called on the worker thread; the update is posted to the main thread with its task
            // index.
            const TAudioJobResult result = RunAudioJob(job, FStop, [this, index](int64_t doneUs, int64_t totalUs) {
                PostToMainThread(FLink, [this, index, doneUs, totalUs] {
                    if (OnProgress)
                        OnProgress(this, index, doneUs, totalUs);
                });
            });
            info.Finished = result.Finished();
            // A stop is no failure: it sets neither Finished nor Exception.
            info.Exception = result.Error.IsError() && result.Error.Kind != EConversionError::Stopped;
            info.ExceptionMsg = result.Error.Text;
            info.ErrorKind = result.Error.Kind;
            info.Loudness = result.Loudness;
        }
        const bool last = i + 1 == tasks.size();
        // Cleared before the last end is posted, so its handler sees Running() false and may start
        // a new run.
        if (last)
            FRunning = false;
        // The handler may release this encoder: take a copy of it first and touch nothing after.
        PostToMainThread(FLink, [this, info] {
            // Copied because the call may destroy this encoder, and OnTerminate with it.
            const auto handler = OnTerminate;
            if (handler)
                handler(this, info);
        });
    }
}

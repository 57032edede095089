#include "convert/ConversionQueue.h"

#include <algorithm>
#include <thread>

#include "common/DebugLog.h"
#include "common/FileFunctions.h"
#include "convert/FFEncoder.h"

TConversionQueue::TConversionQueue(QObject* parent) : QObject(parent) {}

TConversionQueue::~TConversionQueue()
{
    StopAll();
}

std::shared_ptr<TConversionReply> TConversionQueue::Start(const TConversionRequest& request)
{
    const std::shared_ptr<TConversionReply> reply(new TConversionReply(this, request.OutputFile));
    FReplies.push_back(reply.get());
    if (!LibrariesUsable()) {
        reply->EndLater({EConversionError::NoEncoder, QStringLiteral("the FFmpeg libraries cannot write MP3")});
        return reply;
    }
    auto encoder = std::make_unique<TFFEncoder>();
    TInputOptions input;
    input.FileName = request.InputFile;
    input.Source = request.Source;
    // A file is probed now; a growing one is not there yet, its run finds out.
    if (!request.Source) {
        if (!encoder->Decoder().LoadFile(request.InputFile, QString())) {
            const TConversionError& error = encoder->Decoder().LoadError();
            DebugLog::LogTag(QStringLiteral("Convert"),
                             request.InputFile + QStringLiteral(": ") + ConversionErrorLine(error));
            reply->EndLater({error.Kind, QStringLiteral("cannot open the input: ") + error.Text});
            return reply;
        }
        input.ForceFormat = encoder->Decoder().ForceFormat();
    }
    const int index = encoder->AddTask(request.InputFile, input);
    if (index < 0) {
        reply->EndLater({EConversionError::NotMedia, QStringLiteral("cannot open the input as media")});
        return reply;
    }
    TOutputOptions output =
        MakeAudioOutputOptions(request.OutputFile, request.ConvertType, request.Length, request.Bitrate, request.Span);
    output.MeasureLoudness = request.MeasureLoudness;
    output.EvenVolume = request.EvenVolume;
    encoder->SetOutputFile(index, request.OutputFile, output);
    reply->TakeEncoder(std::move(encoder));
    // Downloads may end faster than songs convert: the others wait for their turn instead
    // of all holding their decoder, encoder and buffers at once.
    if (CanStartNow())
        reply->Run();
    return reply;
}

int TConversionQueue::MaxRunning()
{
    // One per processor keeps them busy; two at least, as a conversion alongside a slow
    // transfer mostly waits for its bytes.
    return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}

bool TConversionQueue::CanStartNow() const
{
    return Converting() < MaxRunning();
}

int TConversionQueue::Running() const
{
    return static_cast<int>(FReplies.size());
}

void TConversionQueue::StopAll()
{
    const std::vector<TConversionReply*> replies = std::exchange(FReplies, {});
    // All are told first, so their workers wind down side by side.
    for (TConversionReply* reply : replies)
        reply->Cancel();
    for (TConversionReply* reply : replies)
        reply->Abort();
}

bool TConversionQueue::LibrariesUsable() const
{
    if (FLibraryCheck)
        return FLibraryCheck(GetAppFileName());
    return TFFEncoder::AVLibLoaded() || TFFEncoder::LoadAVLib(GetAppFileName());
}

int TConversionQueue::Converting() const
{
    return static_cast<int>(std::count_if(FReplies.begin(), FReplies.end(), [](const TConversionReply* reply) {
        return reply->FState == TConversionReply::EState::Converting;
    }));
}

void TConversionQueue::StartWaiting()
{
    for (size_t i = 0; i < FReplies.size() && CanStartNow(); ++i)
        if (FReplies[i]->FState == TConversionReply::EState::Waiting)
            FReplies[i]->Run();
}

void TConversionQueue::Forget(TConversionReply* reply)
{
    FReplies.erase(std::remove(FReplies.begin(), FReplies.end(), reply), FReplies.end());
    StartWaiting();
}

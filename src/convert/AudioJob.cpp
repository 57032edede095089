#include "convert/AudioJob.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QFile>

#include "common/AtomicFile.h"
#include "common/DebugLog.h"
#include "convert/FFmpegPtr.h"
#include "convert/GrowingInput.h"
#include "convert/LoudnessMeter.h"
#include "convert/SampleWindow.h"

using namespace FFmpeg;

namespace
{
// A failure of a kind, with FFmpeg's text for its code where there is one.
class TJobError final : public std::runtime_error
{
public:
    TJobError(EConversionError kind, const QString& what) : std::runtime_error(what.toStdString()), Kind(kind) {}
    const EConversionError Kind;
};

class TStopped final
{};

// Most failures are of the conversion itself; those of the input and the output say so.
int Check(int ret, const char* what, EConversionError kind = EConversionError::Encode)
{
    if (ret < 0)
        throw TJobError(kind, QStringLiteral("%1: %2").arg(QLatin1String(what), ErrorText(ret)));
    return ret;
}

// The decoder's sample format when the encoder takes it (no conversion, as the ffmpeg program
// negotiates it), otherwise the encoder's first. A gain is applied to float samples only.
AVSampleFormat EncoderSampleFormat(const AVCodec* codec, AVSampleFormat decoded, bool withGain)
{
    if (withGain) {
        for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT)
                return *f;
        if (codec->sample_fmts)
            throw TJobError(EConversionError::NoEncoder,
                            QStringLiteral("the encoder takes no float samples to even out the volume"));
        return AV_SAMPLE_FMT_FLTP;
    }
    if (!codec->sample_fmts)
        return decoded != AV_SAMPLE_FMT_NONE ? decoded : AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == decoded)
            return decoded;
    return codec->sample_fmts[0];
}

void ApplyGain(AVFrame& frame, double gain)
{
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame.format));
    const int channels = frame.ch_layout.nb_channels;
    const int planes = planar ? channels : 1;
    const int perPlane = frame.nb_samples * (planar ? 1 : channels);
    const auto factor = static_cast<float>(gain);
    for (int p = 0; p < planes; ++p) {
        auto* samples = reinterpret_cast<float*>(frame.extended_data[p]);
        for (int i = 0; i < perPlane; ++i)
            samples[i] *= factor;
    }
}

enum class EMeasure
{
    Nothing,
    Input,  // the samples on their way to the encoder; nothing is encoded (MeasureOnly)
    Output, // what the encoded audio decodes to, as players will hear it
};

class TAudioTranscoder final
{
public:
    // gain: the linear factor applied to the samples before they are encoded.
    TAudioTranscoder(const TAudioJob& job, const std::atomic<bool>& stop, const TAudioJobProgress& progress,
                     EMeasure measure, double gain = 1)
        : FJob(job), FStop(stop), FProgress(progress), FMeasure(measure), FGain(gain)
    {}
    ~TAudioTranscoder()
    {
        EndEncodeLoop(true);
        EndMeterLoop(true);
        av_channel_layout_uninit(&FSwrLayout);
    }
    Q_DISABLE_COPY_MOVE(TAudioTranscoder)

    void OpenInput();
    // The encoder, whose format the decoded audio is brought to; then the file it writes.
    void OpenEncoder();
    void OpenOutput(const QString& fileName);
    void Run();
    // Decodes the whole input into the meter only (EMeasure::Input): nothing is encoded.
    void MeasureOnly();
    TLoudness Loudness() const { return FMeter ? FMeter->Result() : TLoudness(); }

private:
    void Decode();
    void SetUpResampler(const AVFrame& in);
    void ReceiveDecoded();
    void Resample(const AVFrame* in);
    void Push(uint8_t** data, int count);
    void EncodeFromFifo(bool flush);
    bool ReadFrameFromFifo(int frameSize, bool flush);
    void Encode(AVFrame* frame);
    void OpenOutputMeter();
    void MeasureEncoded(const AVPacket* packet);
    void MeterLoop();
    void EndMeterLoop(bool abort);
    void EncodeLoop();
    void EndEncodeLoop(bool abort);
    void ReportProgress(bool force);
    void CheckCompleteness() const;
    static int ReadGrowing(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekGrowing(void* opaque, int64_t offset, int whence);

    const TAudioJob& FJob;
    const std::atomic<bool>& FStop;
    const TAudioJobProgress& FProgress;
    const EMeasure FMeasure;
    const double FGain;
    std::unique_ptr<TLoudnessMeter> FMeter;
    TCodecPtr FCheckDecoder; // decodes the encoded packets for the meter (EMeasure::Output)
    TFramePtr FCheckFrame{av_frame_alloc()};
    // The meter runs beside the encoder, which only hands its packets over: measuring takes
    // about a third of the encoder's time (mostly libebur128's true peak), so on the encoding
    // thread it would slow every conversion down. A null packet ends the queue. Bounded: when
    // the meter falls behind (the processors busy with other conversions) the encoder waits
    // for it rather than holding the song's packets.
    std::mutex FMeterMutex;
    std::condition_variable FMeterWake;
    std::condition_variable FMeterRoom;
    std::deque<TPacketPtr> FMeterQueue;
    bool FMeterWaiting = false; // woken for a batch of packets, not for each one
    bool FMeterGone = false;    // the meter failed: nothing waits for it any more
    std::exception_ptr FMeterError;
    std::thread FMeterThread;

    TAvioPtr FAvio; // the reader of a growing input; outlives FInput, which uses it
    TInputPtr FInput;
    int FStreamIndex = -1;
    TCodecPtr FDecoder;
    TOutputPtr FOutput;
    AVStream* FOutStream = nullptr;
    TCodecPtr FEncoder;
    TSwrPtr FSwr; // null while the input needs no conversion
    bool FFormatKnown = false;
    AVChannelLayout FSwrLayout = {};
    int FSwrFormat = -1;
    int FSwrRate = 0;
    TFifoPtr FFifo;
    TFramePtr FDecoded{av_frame_alloc()};
    TFramePtr FConverted{av_frame_alloc()};
    TFramePtr FEncodeFrame{av_frame_alloc()};
    TPacketPtr FPacket{av_packet_alloc()};        // read from the input
    TPacketPtr FEncodedPacket{av_packet_alloc()}; // written to the output

    TSampleWindow FWindow; // the output samples of the job's part of the input
    int64_t FNextPts = 0;
    int64_t FReportedUs = -1;

    // Decoding and encoding overlap: this thread decodes into the FIFO, the encode thread
    // takes whole frames from it. FIFO and flags are shared under the mutex.
    std::mutex FMutex;
    std::condition_variable FFifoChanged;
    int FFrameSize = 1152; // samples per frame the encoder takes
    bool FInputDone = false;
    bool FAbort = false;
    bool FDecoderWaiting = false;
    std::exception_ptr FEncodeError;
    std::thread FEncodeThread;
};

int TAudioTranscoder::ReadGrowing(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<TAudioTranscoder*>(opaque);
    const qint64 read = self->FJob.Source->Read(reinterpret_cast<char*>(buffer), size, self->FStop);
    return read > 0 ? static_cast<int>(read) : read == 0 ? AVERROR_EOF : AVERROR_EXIT;
}

int64_t TAudioTranscoder::SeekGrowing(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<TAudioTranscoder*>(opaque);
    TGrowingInput& source = *self->FJob.Source;
    const qint64 size = source.CompleteSize();
    if (whence & AVSEEK_SIZE)
        return size >= 0 ? size : AVERROR(ENOSYS);
    qint64 position = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        position += source.Position();
        break;
    case SEEK_END:
        if (size < 0)
            return AVERROR(ENOSYS); // the end is not known before the transfer's
        position += size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    const qint64 moved = source.Seek(position, self->FStop);
    return moved >= 0 ? moved : AVERROR(EIO);
}

void TAudioTranscoder::OpenInput()
{
    int error = 0;
    if (FJob.Source) {
        // Not seekable to the demuxers, so none of them looks at the end before it has arrived.
        const AVInputFormat* format =
            FJob.ForceFormat.isEmpty() ? nullptr : av_find_input_format(FJob.ForceFormat.toUtf8().constData());
        FInput = OpenCallbackInput(FAvio, this, &ReadGrowing, &SeekGrowing, false, format, error);
    } else {
        FInput = FFmpeg::OpenInput(FJob.InputFile, FJob.ForceFormat, error);
    }
    if (!FInput)
        Check(error, "cannot open the input", OpenErrorKind(error));
    const int found = avformat_find_stream_info(FInput.get(), nullptr);
    Check(found, "cannot read the input's streams", OpenErrorKind(found));
    const AVCodec* codec = nullptr;
    FStreamIndex = Check(av_find_best_stream(FInput.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0),
                         "no decodable audio stream", EConversionError::NotMedia);
    for (unsigned i = 0; i < FInput->nb_streams; ++i)
        if (static_cast<int>(i) != FStreamIndex)
            FInput->streams[i]->discard = AVDISCARD_ALL;
    const AVStream* stream = FInput->streams[FStreamIndex];
    FDecoder.reset(avcodec_alloc_context3(codec));
    if (!FDecoder || !FPacket || !FEncodedPacket || !FDecoded || !FConverted || !FEncodeFrame)
        throw std::bad_alloc();
    Check(avcodec_parameters_to_context(FDecoder.get(), stream->codecpar), "decoder parameters",
          EConversionError::Read);
    FDecoder->pkt_timebase = stream->time_base;
    Check(avcodec_open2(FDecoder.get(), codec, nullptr), "cannot open the audio decoder", EConversionError::Read);
}

void TAudioTranscoder::OpenEncoder()
{
    const QByteArray ext = FJob.FileExt.toUtf8();
    const AVOutputFormat* format = av_guess_format(nullptr, ("x" + ext).constData(), nullptr);
    if (!format)
        throw TJobError(EConversionError::NoEncoder, QStringLiteral("no output format for \"%1\"").arg(FJob.FileExt));
    const AVCodec* codec = FJob.AudioCodec.isEmpty()
                               ? avcodec_find_encoder(format->audio_codec)
                               : avcodec_find_encoder_by_name(FJob.AudioCodec.toUtf8().constData());
    if (!codec)
        throw TJobError(EConversionError::NoEncoder, QStringLiteral("no audio encoder \"%1\"").arg(FJob.AudioCodec));
    FEncoder.reset(avcodec_alloc_context3(codec));
    if (!FEncoder)
        throw std::bad_alloc();
    av_channel_layout_default(&FEncoder->ch_layout, FJob.AudioChannels > 0 ? FJob.AudioChannels : 2);
    FEncoder->sample_rate = FJob.AudioSampleRate > 0 ? FJob.AudioSampleRate : 44100;
    FEncoder->sample_fmt = EncoderSampleFormat(codec, FDecoder->sample_fmt, FGain != 1);
    FEncoder->bit_rate = FJob.AudioBitrate;
    FEncoder->time_base = AVRational{1, FEncoder->sample_rate};
    if (format->flags & AVFMT_GLOBALHEADER)
        FEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(FEncoder.get(), codec, nullptr), "cannot open the audio encoder");
    if (FEncoder->frame_size > 0)
        FFrameSize = FEncoder->frame_size;
    if (FMeasure == EMeasure::Input)
        FMeter = std::make_unique<TLoudnessMeter>(FEncoder->ch_layout.nb_channels, FEncoder->sample_rate,
                                                  FEncoder->sample_fmt);
    else if (FMeasure == EMeasure::Output)
        OpenOutputMeter();

    FFifo.reset(av_audio_fifo_alloc(FEncoder->sample_fmt, FEncoder->ch_layout.nb_channels, 4096));
    if (!FFifo)
        throw std::bad_alloc();
    FWindow = TSampleWindow(
        av_rescale(qMax<int64_t>(FJob.TimeStart, 0), FEncoder->sample_rate, AV_TIME_BASE),
        FJob.TimeLength > 0 ? qMax<int64_t>(av_rescale(FJob.TimeLength, FEncoder->sample_rate, AV_TIME_BASE), 1) : 0);
}

// A lossy encoder changes the loudness (LAME at 128 kbit/s takes about half a dB off a
// tone), so the tags measure the encoded audio, decoded packet by packet as it is written.
void TAudioTranscoder::OpenOutputMeter()
{
    const AVCodec* codec = avcodec_find_decoder(FEncoder->codec_id);
    if (!codec)
        throw TJobError(EConversionError::NoEncoder, QStringLiteral("no decoder to measure the encoded audio"));
    FCheckDecoder.reset(avcodec_alloc_context3(codec));
    if (!FCheckDecoder || !FCheckFrame)
        throw std::bad_alloc();
    Check(av_channel_layout_copy(&FCheckDecoder->ch_layout, &FEncoder->ch_layout), "channel layout");
    FCheckDecoder->sample_rate = FEncoder->sample_rate;
    Check(avcodec_open2(FCheckDecoder.get(), codec, nullptr), "cannot open the decoder of the encoded audio");
}

// Null flushes the decoder at the end.
void TAudioTranscoder::MeasureEncoded(const AVPacket* packet)
{
    const int sent = avcodec_send_packet(FCheckDecoder.get(), packet);
    if (sent < 0 && sent != AVERROR_INVALIDDATA)
        Check(sent, "cannot decode the encoded audio");
    for (;;) {
        const int ret = avcodec_receive_frame(FCheckDecoder.get(), FCheckFrame.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF || ret == AVERROR_INVALIDDATA)
            return;
        Check(ret, "cannot decode the encoded audio");
        if (!FMeter)
            FMeter = std::make_unique<TLoudnessMeter>(FCheckFrame->ch_layout.nb_channels, FCheckFrame->sample_rate,
                                                      FCheckFrame->format);
        FMeter->Add(FCheckFrame->extended_data, FCheckFrame->nb_samples);
        av_frame_unref(FCheckFrame.get());
    }
}

void TAudioTranscoder::OpenOutput(const QString& fileName)
{
    const AVOutputFormat* format = av_guess_format(nullptr, ("x" + FJob.FileExt.toUtf8()).constData(), nullptr);
    AVFormatContext* context = nullptr;
    const QByteArray url = "file:" + QFile::encodeName(fileName);
    Check(avformat_alloc_output_context2(&context, format, nullptr, url.constData()), "cannot set up the output");
    FOutput.reset(context);
    FOutStream = avformat_new_stream(FOutput.get(), nullptr);
    if (!FOutStream)
        throw std::bad_alloc();
    FOutStream->time_base = FEncoder->time_base;
    Check(avcodec_parameters_from_context(FOutStream->codecpar, FEncoder.get()), "encoder parameters");

    Check(avio_open(&FOutput->pb, url.constData(), AVIO_FLAG_WRITE), "cannot create the output",
          EConversionError::Write);
    AVDictionary* options = nullptr;
    // The tags are written by us afterwards; the muxer would add an ID3v2.4 tag of its own.
    if (std::strcmp(format->name, "mp3") == 0)
        av_dict_set(&options, "id3v2_version", "0", 0);
    const int ret = avformat_write_header(FOutput.get(), &options);
    av_dict_free(&options);
    Check(ret, "cannot write the output header", EConversionError::Write);
}

void TAudioTranscoder::SetUpResampler(const AVFrame& in)
{
    AVChannelLayout layout = {};
    if (in.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, in.ch_layout.nb_channels);
    else
        Check(av_channel_layout_copy(&layout, &in.ch_layout), "channel layout");
    if (FFormatKnown && FSwrFormat == in.format && FSwrRate == in.sample_rate &&
        av_channel_layout_compare(&FSwrLayout, &layout) == 0) {
        av_channel_layout_uninit(&layout);
        return;
    }
    // The input changed its format on the way (or this is the first frame): drain what the
    // old resampler holds, then set up for the new format.
    if (FSwr)
        Resample(nullptr);
    av_channel_layout_uninit(&FSwrLayout);
    FSwrLayout = layout;
    FSwrFormat = in.format;
    FSwrRate = in.sample_rate;
    if (layout.nb_channels <= 0 || in.sample_rate <= 0 || in.format < 0)
        throw TJobError(EConversionError::Read, QStringLiteral("the audio stream has no valid format"));
    FFormatKnown = true;
    FSwr.reset();
    // Audio that already has the encoder's format goes to it as it is.
    if (in.format == FEncoder->sample_fmt && in.sample_rate == FEncoder->sample_rate &&
        av_channel_layout_compare(&layout, &FEncoder->ch_layout) == 0)
        return;
    SwrContext* swr = nullptr;
    Check(swr_alloc_set_opts2(&swr, &FEncoder->ch_layout, FEncoder->sample_fmt, FEncoder->sample_rate, &layout,
                              static_cast<AVSampleFormat>(in.format), in.sample_rate, 0, nullptr),
          "cannot set up the resampler");
    FSwr.reset(swr);
    Check(swr_init(FSwr.get()), "cannot start the resampler");
}

void TAudioTranscoder::Resample(const AVFrame* in)
{
    const int inSamples = in ? in->nb_samples : 0;
    for (;;) {
        const int capacity = swr_get_out_samples(FSwr.get(), inSamples);
        if (capacity <= 0)
            return;
        if (FConverted->nb_samples < capacity) {
            av_frame_unref(FConverted.get());
            FConverted->format = FEncoder->sample_fmt;
            FConverted->sample_rate = FEncoder->sample_rate;
            Check(av_channel_layout_copy(&FConverted->ch_layout, &FEncoder->ch_layout), "channel layout");
            FConverted->nb_samples = capacity;
            Check(av_frame_get_buffer(FConverted.get(), 0), "out of memory");
        }
        const int got = Check(swr_convert(FSwr.get(), FConverted->extended_data, capacity,
                                          in ? const_cast<const uint8_t**>(in->extended_data) : nullptr, inSamples),
                              "resampling failed");
        Push(FConverted->extended_data, got);
        // Input is taken in one call; only a drain needs several.
        if (in || got == 0)
            return;
    }
}

void TAudioTranscoder::Push(uint8_t** data, int count)
{
    const TSampleWindow::TPiece piece = FWindow.Take(count);
    const int offset = piece.Offset;
    const int keep = piece.Count;
    if (keep <= 0)
        return;
    const bool planar = av_sample_fmt_is_planar(FEncoder->sample_fmt);
    const int channels = FEncoder->ch_layout.nb_channels;
    const int step = av_get_bytes_per_sample(FEncoder->sample_fmt) * (planar ? 1 : channels);
    std::vector<void*> planes(static_cast<size_t>(planar ? channels : 1));
    for (size_t i = 0; i < planes.size(); ++i)
        planes[i] = data[i] + static_cast<ptrdiff_t>(offset) * step;
    if (FMeasure == EMeasure::Input) {
        FMeter->Add(reinterpret_cast<const uint8_t* const*>(planes.data()), keep);
        return;
    }
    std::unique_lock lock(FMutex);
    // At most about a second of audio waits for the encoder; once full, decoding resumes at
    // half a second, so the two threads do not wake each other for every frame.
    if (av_audio_fifo_size(FFifo.get()) >= FEncoder->sample_rate) {
        FDecoderWaiting = true;
        FFifoChanged.wait(lock,
                          [&] { return av_audio_fifo_size(FFifo.get()) < FEncoder->sample_rate / 2 || FEncodeError; });
        FDecoderWaiting = false;
    }
    if (FEncodeError)
        std::rethrow_exception(FEncodeError);
    const bool encoderMayWait = av_audio_fifo_size(FFifo.get()) < FFrameSize;
    if (av_audio_fifo_write(FFifo.get(), planes.data(), keep) < keep)
        throw TJobError(EConversionError::Encode, QStringLiteral("out of memory"));
    lock.unlock();
    if (encoderMayWait)
        FFifoChanged.notify_all();
}

void TAudioTranscoder::ReceiveDecoded()
{
    for (;;) {
        const int ret = avcodec_receive_frame(FDecoder.get(), FDecoded.get());
        // A damaged frame is skipped like a damaged packet.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF || ret == AVERROR_INVALIDDATA)
            return;
        Check(ret, "decoding failed", EConversionError::Read);
        SetUpResampler(*FDecoded);
        if (FSwr)
            Resample(FDecoded.get());
        else
            Push(FDecoded->extended_data, FDecoded->nb_samples);
        av_frame_unref(FDecoded.get());
        ReportProgress(false);
    }
}

// Takes the next frame from the FIFO into FEncodeFrame: a whole one, or with flush the rest.
bool TAudioTranscoder::ReadFrameFromFifo(int frameSize, bool flush)
{
    const int available = qMin(av_audio_fifo_size(FFifo.get()), frameSize);
    if (available == 0 || (available < frameSize && !flush))
        return false;
    const bool shortLast =
        FEncoder->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    av_frame_unref(FEncodeFrame.get());
    FEncodeFrame->nb_samples = shortLast ? available : frameSize;
    FEncodeFrame->format = FEncoder->sample_fmt;
    FEncodeFrame->sample_rate = FEncoder->sample_rate;
    Check(av_channel_layout_copy(&FEncodeFrame->ch_layout, &FEncoder->ch_layout), "channel layout");
    Check(av_frame_get_buffer(FEncodeFrame.get(), 0), "out of memory");
    if (available < FEncodeFrame->nb_samples) // the encoder needs whole frames: pad with silence
        av_samples_set_silence(FEncodeFrame->extended_data, 0, FEncodeFrame->nb_samples,
                               FEncoder->ch_layout.nb_channels, FEncoder->sample_fmt);
    if (av_audio_fifo_read(FFifo.get(), reinterpret_cast<void**>(FEncodeFrame->extended_data), available) < available)
        throw TJobError(EConversionError::Encode, QStringLiteral("audio buffer read failed"));
    if (FGain != 1)
        ApplyGain(*FEncodeFrame, FGain);
    FEncodeFrame->pts = FNextPts;
    FNextPts += FEncodeFrame->nb_samples;
    return true;
}

// The encode thread's body: whole frames until the input is done.
void TAudioTranscoder::EncodeLoop()
{
    try {
        for (;;) {
            std::unique_lock lock(FMutex);
            FFifoChanged.wait(lock,
                              [&] { return FAbort || FInputDone || av_audio_fifo_size(FFifo.get()) >= FFrameSize; });
            if (FAbort || !ReadFrameFromFifo(FFrameSize, false))
                return; // the rest is flushed after the input
            const bool wakeDecoder = FDecoderWaiting && av_audio_fifo_size(FFifo.get()) < FEncoder->sample_rate / 2;
            lock.unlock();
            if (wakeDecoder)
                FFifoChanged.notify_all();
            Encode(FEncodeFrame.get());
        }
    } catch (...) {
        const std::lock_guard lock(FMutex);
        FEncodeError = std::current_exception();
        FFifoChanged.notify_all();
    }
}

// Ends the encode thread: after the whole input, or at once (abort) on a failure.
void TAudioTranscoder::EndEncodeLoop(bool abort)
{
    if (!FEncodeThread.joinable())
        return;
    {
        const std::lock_guard lock(FMutex);
        FInputDone = true;
        FAbort = abort;
    }
    FFifoChanged.notify_all();
    FEncodeThread.join();
    if (FEncodeError && !abort)
        std::rethrow_exception(FEncodeError);
}

// Encodes what the FIFO holds on the calling thread; with flush also a last short frame.
void TAudioTranscoder::EncodeFromFifo(bool flush)
{
    while (ReadFrameFromFifo(FFrameSize, flush))
        Encode(FEncodeFrame.get());
}

void TAudioTranscoder::Encode(AVFrame* frame)
{
    Check(avcodec_send_frame(FEncoder.get(), frame), "encoding failed");
    for (;;) {
        const int ret = avcodec_receive_packet(FEncoder.get(), FEncodedPacket.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return;
        Check(ret, "encoding failed");
        if (FCheckDecoder) {
            TPacketPtr copy(av_packet_clone(FEncodedPacket.get()));
            if (!copy)
                throw std::bad_alloc();
            constexpr size_t KMeterBatch = 32; // packets, about a second of audio
            constexpr size_t KMeterQueueLimit = 4 * KMeterBatch;
            bool wake = false;
            {
                std::unique_lock lock(FMeterMutex);
                FMeterRoom.wait(lock, [&] { return FMeterQueue.size() < KMeterQueueLimit || FMeterGone; });
                if (!FMeterGone)
                    FMeterQueue.push_back(std::move(copy));
                wake = FMeterWaiting && FMeterQueue.size() >= KMeterBatch;
                if (wake)
                    FMeterWaiting = false;
            }
            if (wake)
                FMeterWake.notify_one();
        }
        av_packet_rescale_ts(FEncodedPacket.get(), FEncoder->time_base, FOutStream->time_base);
        FEncodedPacket->stream_index = FOutStream->index;
        Check(av_interleaved_write_frame(FOutput.get(), FEncodedPacket.get()), "cannot write the output",
              EConversionError::Write);
    }
}

void TAudioTranscoder::ReportProgress(bool force)
{
    if (!FProgress)
        return;
    const int64_t doneUs = av_rescale(FWindow.Kept(), AV_TIME_BASE, FEncoder->sample_rate);
    if (!force && doneUs - FReportedUs < AV_TIME_BASE)
        return;
    FReportedUs = doneUs;
    int64_t totalUs = FInput->duration > 0 ? FInput->duration - qMax<int64_t>(FJob.TimeStart, 0) : 0;
    if (FJob.TimeLength > 0 && (totalUs <= 0 || FJob.TimeLength < totalUs))
        totalUs = FJob.TimeLength;
    FProgress(doneUs, qMax<int64_t>(totalUs, 0));
}

// A download cut short still decodes, but its song is not complete: compare what was decoded
// with the length the container announces, or the job's part of it.
void TAudioTranscoder::CheckCompleteness() const
{
    if (FWindow.Kept() == 0 && FWindow.BeforeStart())
        throw TJobError(EConversionError::Read,
                        QStringLiteral("the input ends before the start at %1 s").arg(FJob.TimeStart / AV_TIME_BASE));
    if (FWindow.Kept() == 0)
        throw TJobError(EConversionError::Read, QStringLiteral("no audio could be decoded"));
    if (FWindow.Full())
        return;
    const AVStream* stream = FInput->streams[FStreamIndex];
    int64_t expectedUs = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        expectedUs = av_rescale_q(stream->duration, stream->time_base, AVRational{1, AV_TIME_BASE});
    else if (FInput->duration != AV_NOPTS_VALUE && FInput->duration > 0)
        expectedUs = FInput->duration;
    expectedUs -= qMax<int64_t>(FJob.TimeStart, 0);
    const int64_t decodedUs = av_rescale(FWindow.Kept(), AV_TIME_BASE, FEncoder->sample_rate);
    // A second covers the rounding of container lengths and encoder padding; more than that
    // missing is the end of the song. A part that ends well inside the song must be there
    // whole: its end was not reached.
    int64_t tolerance = AV_TIME_BASE;
    if (FJob.TimeLength > 0 && FJob.TimeLength + tolerance <= expectedUs) {
        expectedUs = FJob.TimeLength;
        tolerance = 0;
    }
    if (expectedUs > 0 && decodedUs + tolerance < expectedUs)
        throw TJobError(EConversionError::Truncated, QStringLiteral("the input ends early (%1 of %2 s)")
                                                         .arg(decodedUs / AV_TIME_BASE)
                                                         .arg(expectedUs / AV_TIME_BASE));
}

// The meter thread's body: the encoded packets as they come, then the decoder's rest.
void TAudioTranscoder::MeterLoop()
{
    try {
        for (;;) {
            TPacketPtr packet;
            {
                std::unique_lock lock(FMeterMutex);
                if (FMeterQueue.empty()) {
                    FMeterWaiting = true;
                    FMeterWake.wait(lock, [&] { return !FMeterWaiting; });
                }
                packet = std::move(FMeterQueue.front());
                FMeterQueue.pop_front();
            }
            FMeterRoom.notify_one();
            MeasureEncoded(packet.get());
            if (!packet)
                return;
        }
    } catch (...) {
        FMeterError = std::current_exception();
        const std::lock_guard lock(FMeterMutex);
        FMeterGone = true;
        FMeterQueue.clear();
    }
    FMeterRoom.notify_one();
}

// Ends the meter thread: after the last packet, or without measuring the rest (abort).
void TAudioTranscoder::EndMeterLoop(bool abort)
{
    if (!FMeterThread.joinable())
        return;
    {
        const std::lock_guard lock(FMeterMutex);
        if (abort)
            FMeterQueue.clear();
        FMeterQueue.push_back(nullptr);
        FMeterWaiting = false;
    }
    FMeterWake.notify_one();
    FMeterThread.join();
    if (FMeterError && !abort)
        std::rethrow_exception(FMeterError);
}

void TAudioTranscoder::Run()
{
    if (FCheckDecoder)
        FMeterThread = std::thread([this] { MeterLoop(); });
    FEncodeThread = std::thread([this] { EncodeLoop(); });
    try {
        Decode();
    } catch (...) {
        EndEncodeLoop(true);
        throw;
    }
    EndEncodeLoop(false);
    CheckCompleteness();
    EncodeFromFifo(true);
    Encode(nullptr);
    EndMeterLoop(false);
    Check(av_write_trailer(FOutput.get()), "cannot finish the output", EConversionError::Write);
    Check(avio_closep(&FOutput->pb), "cannot write the output", EConversionError::Write);
    ReportProgress(true);
}

void TAudioTranscoder::MeasureOnly()
{
    Decode();
    CheckCompleteness();
}

void TAudioTranscoder::Decode()
{
    while (!FWindow.Full()) {
        if (FStop.load())
            throw TStopped();
        const int ret = av_read_frame(FInput.get(), FPacket.get());
        if (ret == AVERROR_EOF)
            break;
        if (ret == AVERROR(EAGAIN))
            continue;
        Check(ret, "cannot read the input", EConversionError::Read);
        if (FPacket->stream_index != FStreamIndex) {
            av_packet_unref(FPacket.get());
            continue;
        }
        int sent = avcodec_send_packet(FDecoder.get(), FPacket.get());
        if (sent == AVERROR(EAGAIN)) { // frames left behind by a damaged packet come first
            ReceiveDecoded();
            sent = avcodec_send_packet(FDecoder.get(), FPacket.get());
        }
        av_packet_unref(FPacket.get());
        // A damaged packet is skipped, as players do; what is missing shows in the length check.
        if (sent != AVERROR_INVALIDDATA)
            Check(sent, "decoding failed", EConversionError::Read);
        ReceiveDecoded();
    }
    if (!FWindow.Full()) {
        Check(avcodec_send_packet(FDecoder.get(), nullptr), "decoding failed", EConversionError::Read);
        ReceiveDecoded();
    } else if (FJob.Source) {
        // A growing input is read to its end all the same: the run ends after its transfer.
        int ret = 0;
        while ((ret = av_read_frame(FInput.get(), FPacket.get())) >= 0) {
            av_packet_unref(FPacket.get());
            if (FStop.load())
                throw TStopped();
        }
        if (ret != AVERROR_EOF)
            Check(ret, "cannot read the input", EConversionError::Read);
    }
    if (FSwr)
        Resample(nullptr);
}
} // namespace

TAudioJobResult RunAudioJob(const TAudioJob& job, const std::atomic<bool>& stop, const TAudioJobProgress& progress)
{
    TAudioJobResult result;
    TAtomicFile output;
    try {
        double gain = 1;
        if (job.EvenVolume) {
            if (job.Source)
                throw TJobError(EConversionError::Encode,
                                QStringLiteral("the volume is evened out only from a whole file"));
            const TAudioJobProgress silent; // the pass reports no progress of its own
            TAudioTranscoder pass(job, stop, silent, EMeasure::Input);
            pass.OpenInput();
            pass.OpenEncoder();
            pass.MeasureOnly();
            gain = EvenVolumeGain(pass.Loudness());
        }
        TAudioTranscoder transcoder(job, stop, progress, job.MeasureLoudness ? EMeasure::Output : EMeasure::Nothing,
                                    gain);
        transcoder.OpenInput();
        transcoder.OpenEncoder();
        // Written beside the output and renamed over it only when the run finished.
        if (!output.Open(job.OutputFile))
            throw TJobError(EConversionError::Write, output.ErrorText());
        transcoder.OpenOutput(output.WritePath());
        transcoder.Run();
        result.Loudness = transcoder.Loudness();
        // A growing input must have arrived whole: its transfer completed, not abandoned.
        // A stop that came after the last packet still keeps the file from its name.
        if (stop.load() || (job.Source && (job.Source->IsAbandoned() || job.Source->CompleteSize() < 0)))
            throw TStopped();
        if (!output.Commit())
            throw TJobError(EConversionError::Write, output.ErrorText());
        return result;
    } catch (const TStopped&) {
        result.Error.Kind = EConversionError::Stopped;
    } catch (const TJobError& e) {
        result.Error = {e.Kind, QString::fromStdString(e.what())};
    } catch (const std::exception& e) {
        result.Error = {EConversionError::Encode, QString::fromStdString(e.what())};
    }
    // A growing input whose transfer failed or stopped ends its conversion as a stop does,
    // and so does a stop that came while a read waited.
    if (stop.load() || (job.Source && job.Source->IsAbandoned()))
        result.Error = {EConversionError::Stopped, QString()};
    output.Discard();
    DebugLog::LogTag(
        QStringLiteral("Convert"),
        QStringLiteral("%1 -> %2: %3").arg(job.InputFile, job.OutputFile, ConversionErrorLine(result.Error)));
    return result;
}

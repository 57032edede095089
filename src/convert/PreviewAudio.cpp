/*
 * Builds preview audio from media held in memory. TMemoryReader lets libavformat read and seek the
 * QByteArray, and MakePreviewAudio picks the best audio stream. An MP3 stream's packets are joined
 * unchanged. Any other stream is decoded, and Drain passes each frame to TPcmWriter, which
 * resamples to 16-bit interleaved PCM of at most two channels; Finish puts a WAV header in front.
 * Each failure returns a TPreviewAudio holding only an error text.
 */
#include "convert/PreviewAudio.h"

#include <algorithm>
#include <cstring>

#include <QtEndian>

#include "convert/FFmpegPtr.h"

namespace
{
using namespace FFmpeg;

// The media bytes as libavformat reads them: a seekable file in memory.
struct TMemoryReader
{
    // A reference: the media must outlive the reader, as it does inside MakePreviewAudio.
    const QByteArray& Media;
    int64_t Position = 0;

    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<TMemoryReader*>(opaque);
        const int64_t left = self->Media.size() - self->Position;
        // Past the end libavformat gets AVERROR_EOF rather than 0.
        if (left <= 0)
            return AVERROR_EOF;
        const int count = int(std::min<int64_t>(left, size));
        std::memcpy(buffer, self->Media.constData() + self->Position, size_t(count));
        self->Position += count;
        return count;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<TMemoryReader*>(opaque);
        const int64_t size = self->Media.size();
        // AVSEEK_FORCE is a flag and is masked off; AVSEEK_SIZE asks only for the length and moves
        // nothing.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += self->Position;
            break;
        case SEEK_END:
            offset += size;
            break;
        default:
            return AVERROR(EINVAL);
        }
        // The target may equal size, the end, but may not lie beyond it or before 0.
        if (offset < 0 || offset > size)
            return AVERROR(EINVAL);
        self->Position = offset;
        return offset;
    }
};

TPreviewAudio Failure(const QString& text)
{
    return {{}, {}, text};
}

// The 44-byte header of a PCM WAV file of dataSize bytes.
QByteArray WavHeader(int sampleRate, int channels, uint32_t dataSize)
{
    QByteArray header(44, '\0');
    char* h = header.data();
    const auto put32 = [h](int at, uint32_t value) { qToLittleEndian<quint32>(value, h + at); };
    const auto put16 = [h](int at, uint16_t value) { qToLittleEndian<quint16>(value, h + at); };
    std::memcpy(h, "RIFF", 4);
    // The RIFF size counts what follows its own 8 bytes: 36 more header bytes plus the data.
    put32(4, 36 + dataSize);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1); // PCM
    put16(22, uint16_t(channels));
    put32(24, uint32_t(sampleRate));
    // Byte rate and block align for 16-bit samples: 44100 Hz stereo gives 176400 and 4.
    put32(28, uint32_t(sampleRate * channels * 2));
    put16(32, uint16_t(channels * 2));
    put16(34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(40, dataSize);
    return header;
}

class TPcmWriter
{
public:
    bool Open(AVCodecContext& decoder)
    {
        // More than two channels are mixed down to stereo by the resampler; the rate is kept, and
        // only the sample format changes to S16.
        FChannels = std::min(decoder.ch_layout.nb_channels, 2);
        FRate = decoder.sample_rate;
        AVChannelLayout out = {};
        av_channel_layout_default(&out, FChannels);
        SwrContext* swr = nullptr;
        const int error = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, FRate, &decoder.ch_layout,
                                              decoder.sample_fmt, decoder.sample_rate, 0, nullptr);
        // FSwr holds the context before swr_init runs, so a failing init leaves nothing unowned.
        FSwr.reset(swr);
        return error >= 0 && swr_init(swr) >= 0;
    }

    bool Add(const AVFrame* frame)
    {
        // room includes samples the resampler still buffers, and a null frame flushes them; no
        // output at all is not an error.
        const int room = swr_get_out_samples(FSwr.get(), frame ? frame->nb_samples : 0);
        if (room <= 0)
            return room == 0;
        const qsizetype at = FPcm.size();
        // The buffer grows by the most that can come out, then shrinks below to what swr_convert
        // wrote.
        FPcm.resize(at + qsizetype(room) * FChannels * 2);
        auto* out = reinterpret_cast<uint8_t*>(FPcm.data() + at);
        const int done =
            swr_convert(FSwr.get(), &out, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                        frame ? frame->nb_samples : 0);
        if (done < 0)
            return false;
        FPcm.resize(at + qsizetype(done) * FChannels * 2);
        return true;
    }

    QByteArray Finish() const { return WavHeader(FRate, FChannels, uint32_t(FPcm.size())) + FPcm; }

private:
    TSwrPtr FSwr;
    QByteArray FPcm;
    int FChannels = 2;
    int FRate = 44100;
};

bool Drain(AVCodecContext* decoder, AVFrame* frame, TPcmWriter& writer)
{
    for (;;) {
        const int error = avcodec_receive_frame(decoder, frame);
        // EAGAIN means the decoder wants the next packet and EOF that it is flushed out; both end
        // this drain normally.
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0 || !writer.Add(frame))
            return false;
        av_frame_unref(frame);
    }
}
} // namespace

TPreviewAudio MakePreviewAudio(const QByteArray& media, const std::atomic<bool>& stop)
{
    TMemoryReader reader{media};
    TAvioPtr avio;
    int error = 0;
    TInputPtr input;
    try {
        input = OpenCallbackInput(avio, &reader, &TMemoryReader::Read, &TMemoryReader::Seek, true, nullptr, error);
    } catch (const std::bad_alloc&) {
        return Failure(QStringLiteral("Out of memory"));
    }
    if (!input)
        return Failure(QStringLiteral("Not a media stream: ") + ErrorText(error));
    AVFormatContext* context = input.get();
    if ((error = avformat_find_stream_info(context, nullptr)) < 0)
        return Failure(QStringLiteral("Unreadable stream: ") + ErrorText(error));
    const AVCodec* codec = nullptr;
    const int audio = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (audio < 0)
        return Failure(QStringLiteral("The stream has no sound"));
    const AVCodecParameters* parameters = context->streams[audio]->codecpar;

    TPacketPtr packet(av_packet_alloc());
    if (parameters->codec_id == AV_CODEC_ID_MP3) {
        // MP3 frames need no decoding: the engine plays them as they are.
        TPreviewAudio result{{}, QByteArrayLiteral("audio/mpeg"), {}};
        // Only packets of the chosen stream are kept; the others, such as video, are unreferenced
        // and dropped.
        while (!stop && av_read_frame(context, packet.get()) >= 0) {
            if (packet->stream_index == audio)
                result.Bytes.append(reinterpret_cast<const char*>(packet->data), packet->size);
            av_packet_unref(packet.get());
        }
        if (stop)
            return Failure(QStringLiteral("Stopped"));
        return result.Bytes.isEmpty() ? Failure(QStringLiteral("The stream has no sound")) : result;
    }

    if (!codec)
        return Failure(QStringLiteral("No decoder for the stream's sound"));
    TCodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0)
        return Failure(QStringLiteral("No decoder for the stream's sound"));
    // Gives the decoder the stream's time base for the packets' timestamps.
    decoder->pkt_timebase = context->streams[audio]->time_base;
    if ((error = avcodec_open2(decoder.get(), codec, nullptr)) < 0)
        return Failure(QStringLiteral("No decoder for the stream's sound: ") + ErrorText(error));
    TPcmWriter writer;
    if (!writer.Open(*decoder))
        return Failure(QStringLiteral("Cannot convert the stream's sound"));
    TFramePtr frame(av_frame_alloc());
    while (!stop && av_read_frame(context, packet.get()) >= 0) {
        const bool ours = packet->stream_index == audio;
        // A damaged packet is skipped, as a player would.
        if (ours && avcodec_send_packet(decoder.get(), packet.get()) >= 0 && !Drain(decoder.get(), frame.get(), writer))
            return Failure(QStringLiteral("Cannot convert the stream's sound"));
        av_packet_unref(packet.get());
    }
    if (stop)
        return Failure(QStringLiteral("Stopped"));
    // At the end of input a null packet flushes the decoder, Drain collects its last frames, and
    // Add(nullptr) flushes the resampler.
    avcodec_send_packet(decoder.get(), nullptr);
    if (!Drain(decoder.get(), frame.get(), writer) || !writer.Add(nullptr))
        return Failure(QStringLiteral("Cannot convert the stream's sound"));
    TPreviewAudio result{writer.Finish(), QByteArrayLiteral("audio/wav"), {}};
    // 44 bytes is the header alone, so the stream decoded to no samples.
    if (result.Bytes.size() <= 44)
        return Failure(QStringLiteral("The stream has no sound"));
    return result;
}

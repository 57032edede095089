#pragma once

// Owning handles for the FFmpeg objects of a conversion. Only the conversion's .cpp files
// include this; the public headers stay free of FFmpeg.

#include <memory>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QByteArray>
#include <QFile>
#include <QString>

#include "convert/ConversionError.h"

namespace FFmpeg
{
struct TInputCloser
{
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct TOutputCloser
{
    void operator()(AVFormatContext* c) const
    {
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct TAvioFree
{
    void operator()(AVIOContext* c) const
    {
        av_freep(&c->buffer);
        avio_context_free(&c);
    }
};
struct TCodecFree
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TFrameFree
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct TPacketFree
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct TSwrFree
{
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct TFifoFree
{
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct TDictFree
{
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

using TInputPtr = std::unique_ptr<AVFormatContext, TInputCloser>;
using TOutputPtr = std::unique_ptr<AVFormatContext, TOutputCloser>;
using TAvioPtr = std::unique_ptr<AVIOContext, TAvioFree>;
using TCodecPtr = std::unique_ptr<AVCodecContext, TCodecFree>;
using TFramePtr = std::unique_ptr<AVFrame, TFrameFree>;
using TPacketPtr = std::unique_ptr<AVPacket, TPacketFree>;
using TSwrPtr = std::unique_ptr<SwrContext, TSwrFree>;
using TFifoPtr = std::unique_ptr<AVAudioFifo, TFifoFree>;

// FFmpeg's text for an error code (av_err2str does not compile as C++).
inline QString ErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

// What a failure to open or probe an input says: data no demuxer or decoder takes is no
// media; anything else (missing, no permission, an I/O error) is a failed read.
inline EConversionError OpenErrorKind(int error)
{
    switch (error) {
    case AVERROR_INVALIDDATA:
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_STREAM_NOT_FOUND:
        return EConversionError::NotMedia;
    default:
        return EConversionError::Read;
    }
}

// Opens a media file and reads its header; null on failure (error receives the code).
inline TInputPtr OpenInput(const QString& fileName, const QString& forceFormat, int& error)
{
    // Through the "file:" protocol, so a name like "pipe:1" or "http://..." stays a file name.
    const QByteArray url = "file:" + QFile::encodeName(fileName);
    const AVInputFormat* format = nullptr;
    if (!forceFormat.isEmpty())
        format = av_find_input_format(forceFormat.toUtf8().constData());
    AVFormatContext* context = nullptr;
    error = avformat_open_input(&context, url.constData(), format, nullptr);
    return TInputPtr(error < 0 ? nullptr : context);
}

// Opens media read through callbacks (opaque goes to them) and reads its header. avio
// receives the reading context, which must outlive the returned input. Without seekable the
// demuxers do not look for the end, but seek still serves moves back. Null on failure
// (error receives the code); throws std::bad_alloc when memory runs out.
inline TInputPtr OpenCallbackInput(TAvioPtr& avio, void* opaque, int (*read)(void*, uint8_t*, int),
                                   int64_t (*seek)(void*, int64_t, int), bool seekable, const AVInputFormat* format,
                                   int& error)
{
    constexpr int KBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(KBufferSize));
    if (!buffer)
        throw std::bad_alloc();
    avio.reset(avio_alloc_context(buffer, KBufferSize, 0, opaque, read, nullptr, seek));
    if (!avio) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    if (!seekable)
        avio->seekable = 0;
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        throw std::bad_alloc();
    context->pb = avio.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    error = avformat_open_input(&context, nullptr, format, nullptr); // frees context on failure
    return TInputPtr(error < 0 ? nullptr : context);
}
} // namespace FFmpeg

#pragma once

#include <atomic>

#include <QByteArray>
#include <QString>

// Audio of a media file that the browser engine can play and seek, for a preview of a stream
// the engine cannot read itself (FLV): an MP3 track is copied as it is, any other codec is
// decoded to 16-bit PCM in a WAV file. Video is dropped. The whole file is produced at once,
// so its size is known and every range request is answered from it.
struct TPreviewAudio
{
    QByteArray Bytes;
    QByteArray MimeType; // "audio/mpeg" or "audio/wav"
    QString Error;       // why there is no audio; empty on success
};

// Reads media from memory. The stop flag is polled between packets.
TPreviewAudio MakePreviewAudio(const QByteArray& media, const std::atomic<bool>& stop);

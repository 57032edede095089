/*
 * Tests MakePreviewAudio on the shared media files. Sources with sound must give bytes of the
 * expected MIME type, and ffprobe must read those bytes back with the expected codec, rate and
 * channel count and a duration close to the source's. Sources without usable sound, and a call
 * whose stop flag is already set, must give an error text and no bytes.
 */
#include "convert/PreviewAudio.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "MediaFixtures.h"

using namespace MediaFixtures;

namespace
{
// Returns an empty array when the file cannot be opened, including for the empty path Media()
// returns when ffmpeg failed.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(PreviewAudio, MakesAudioThePeerReadsAtFullLength)
{
    const struct
    {
        const char* Name;
        EMedia Media;
        const char* MimeType;
        const char* Codec; // as ffprobe names it
        int SampleRate;
        int Channels;
    } rows[] = {
        {"the MP3 track of an FLV is copied", KFlv, "audio/mpeg", "mp3", 22050, 1},
        {"a long FLV without video", KLongFlv, "audio/mpeg", "mp3", 22050, 1},
        {"AAC is decoded to PCM", KMp4, "audio/wav", "pcm_s16le", 48000, 2},
        {"AAC with its index in front", KMp4FastStart, "audio/wav", "pcm_s16le", 48000, 2},
    };
    QTemporaryDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString source = Media(row.Media);
        ASSERT_FALSE(source.isEmpty());
        // The flag stays false, so the conversion runs to its end.
        const std::atomic<bool> stop{false};
        const TPreviewAudio audio = MakePreviewAudio(ReadAll(source), stop);
        ASSERT_TRUE(audio.Error.isEmpty()) << audio.Error.toStdString();
        EXPECT_EQ(audio.MimeType, row.MimeType);

        // Every row reuses one file name; opening with Truncate drops the previous row's bytes.
        const QString written = dir.filePath(QStringLiteral("preview"));
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(audio.Bytes);
        file.close();
        const TAudioInfo made = Probe(written);
        const TAudioInfo original = Probe(source);
        EXPECT_EQ(made.Codec, row.Codec);
        EXPECT_EQ(made.SampleRate, row.SampleRate);
        EXPECT_EQ(made.Channels, row.Channels);
        // The 0.2 s tolerance is measured against the source's container duration as ffprobe
        // reports it.
        EXPECT_NEAR(made.Duration, original.Duration, 0.2);
        EXPECT_TRUE(DecodesCleanly(written));
    }
}

TEST(PreviewAudio, RefusesWhatHasNoSound)
{
    const EMedia rows[] = {KVideoOnly, KGarbage, KEmpty, KBrokenHeader};
    for (const EMedia media : rows) {
        // The enum's integer value labels the failing row.
        SCOPED_TRACE(int(media));
        const std::atomic<bool> stop{false};
        const TPreviewAudio audio = MakePreviewAudio(ReadAll(Media(media)), stop);
        EXPECT_FALSE(audio.Error.isEmpty());
        EXPECT_TRUE(audio.Bytes.isEmpty());
    }
}

TEST(PreviewAudio, TheStopFlagEndsItWithoutAudio)
{
    // The flag is already set before the call, so the stop must be honoured even when it is raised
    // before any work starts.
    const std::atomic<bool> stop{true};
    const TPreviewAudio audio = MakePreviewAudio(ReadAll(Media(KLongFlv)), stop);
    EXPECT_FALSE(audio.Error.isEmpty());
    EXPECT_TRUE(audio.Bytes.isEmpty());
}

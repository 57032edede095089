/*
 * Drives TFFEncoder and RunAudioJob directly, within this process, to turn FLV and MP4 fixtures
 * into MP3 files. Convert carries out the call order one run needs: load the libraries, load the
 * input through Decoder, AddTask, SetOutputFile, set OnTerminate, Start, and then wait for the
 * callback. The tests check the probed output, that runs repeat byte for byte, that failed,
 * stopped or released runs leave no file and keep an older one, and that two encoders can run side
 * by side.
 */
#include "convert/FFEncoder.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "MediaFixtures.h"
#include "TestSupport.h"
#include "convert/AudioJob.h"
#include "convert/ConversionRequest.h"

using namespace MediaFixtures;
using namespace TestSupport;

namespace
{
// Runs one conversion with its own encoder; the result is empty when the input was refused.
std::optional<TTerminateInfo> Convert(const QString& input, const QString& output, int bitrate, int length)
{
    // Every conversion calls LoadAVLib with an empty path, so repeated loading has to succeed.
    EXPECT_TRUE(TFFEncoder::LoadAVLib(QString()));
    TFFEncoder encoder;
    encoder.Decoder().LoadFile(input, QString());
    TInputOptions options;
    // The task options take their file name from the decoder rather than from the input argument.
    options.FileName = encoder.Decoder().FileName();
    const int index = encoder.AddTask(input, options);
    // When AddTask refuses the input it returns a negative index, and the empty optional lets
    // callers tell this refusal apart from a run that failed.
    if (index < 0)
        return std::nullopt;
    EXPECT_TRUE(encoder.SetOutputFile(index, output, MakeAudioOutputOptions(output, ".mp3", length, bitrate)));
    std::optional<TTerminateInfo> result;
    // The callback writes to result by reference from the encoder's notification, and WaitUntil
    // polls until it has been set.
    encoder.OnTerminate = [&](TFFEncoder* sender, const TTerminateInfo& info) {
        EXPECT_EQ(sender, &encoder);
        result = info;
    };
    EXPECT_TRUE(encoder.Start(0));
    EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }, 120000));
    return result;
}

// Files in the folder besides the expected ones: leftovers of an unfinished run.
QStringList Entries(const QString& folder)
{
    // Hidden files are included so that a hidden temporary file left by an unfinished run still
    // counts. NoDotAndDotDot keeps "." and ".." out of the list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(FFEncoderTest, ConvertsFlvAndMp4ToMp3)
{
    struct Row
    {
        const char* Name;
        EMedia Input;
        int Bitrate;
        int Length;
        long long ExpectBitRate;
        double ExpectDuration;
    };
    // A length of 0 converts the whole 4 s song, and so does a length of 60, which is longer than
    // the song. A requested 512 is accepted but comes out at 320000.
    const Row rows[] = {
        {"FLV at 128", KFlv, 128, 0, 128000, 4.0},
        {"MP4 at 192", KMp4, 192, 0, 192000, 4.0},
        {"MP4 with the index in front at 64", KMp4FastStart, 64, 0, 64000, 4.0},
        {"MP4 at 320 limited to 2 s", KMp4, 320, 2, 320000, 2.0},
        {"FLV limited to 1 s", KFlv, 128, 1, 128000, 1.0},
        {"length longer than the song", KFlv, 128, 60, 128000, 4.0},
        {"512 is accepted (LAME's highest is 320)", KMp4, 512, 0, 320000, 4.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString input = Media(row.Input);
        ASSERT_FALSE(input.isEmpty());
        QTemporaryDir folder;
        const QString output = folder.filePath("song.mp3");
        const auto result = Convert(input, output, row.Bitrate, row.Length);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->Finished) << result->ExceptionMsg.toStdString();
        EXPECT_FALSE(result->Exception);
        EXPECT_EQ(result->TaskIndex, 0);
        EXPECT_EQ(Entries(folder.path()), QStringList{"song.mp3"});

        const TAudioInfo info = Probe(output);
        EXPECT_EQ(info.Format, "mp3");
        EXPECT_EQ(info.Codec, "mp3");
        EXPECT_EQ(info.SampleRate, 44100);
        EXPECT_EQ(info.Channels, 2);
        EXPECT_EQ(info.BitRate, row.ExpectBitRate);
        EXPECT_NEAR(info.Duration, row.ExpectDuration, 0.15);
        EXPECT_TRUE(DecodesCleanly(output));
        // The tags are ours to write: the muxer adds no ID3v2 tag of its own.
        EXPECT_FALSE(ReadFile(output).startsWith("ID3"));
    }
}

// Decoding and encoding run on two threads: a race between them shows as differing output.
TEST(FFEncoderTest, SameInputGivesTheSameBytes)
{
    QTemporaryDir folder;
    QByteArray first;
    // Three runs are compared with the first one. Run 0 compares against itself, and runs 1 and 2
    // must match it.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const QString output = folder.filePath(QStringLiteral("run%1.mp3").arg(run));
        const auto result = Convert(Media(KMp4), output, 128, 0);
        ASSERT_TRUE(result && result->Finished);
        const QByteArray bytes = ReadFile(output);
        if (run == 0)
            first = bytes;
        // Comparing the sizes first gives a readable failure message before the byte comparison,
        // which only reports true or false.
        EXPECT_EQ(bytes.size(), first.size());
        EXPECT_TRUE(bytes == first);
    }
}

TEST(FFEncoderTest, BrokenAndTruncatedInputsLeaveNoFile)
{
    struct Row
    {
        const char* Name;
        EMedia Input;
    };
    const Row rows[] = {
        {"FLV cut in half", KTruncatedFlv},
        {"FLV cut at 95 per cent: the end of the song is missing", KNearlyWholeFlv},
        {"MP4 cut in half, index lost", KTruncatedMp4},
        {"MP4 cut in half, index in front", KTruncatedFastStart},
        {"video without audio", KVideoOnly},
        {"random bytes", KGarbage},
        {"empty file", KEmpty},
        {"FLV header and random bytes", KBrokenHeader},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString input = Media(row.Input);
        ASSERT_FALSE(input.isEmpty());
        QTemporaryDir folder;
        const QString output = folder.filePath("song.mp3");
        // An older file of that name is neither replaced nor damaged by a failed run.
        ASSERT_TRUE(WriteFile(folder.filePath("older.mp3"), "older"));
        const auto result = Convert(input, output, 128, 0);
        // Some inputs are refused already at AddTask and never run. Either way the folder must
        // afterwards hold only older.mp3, with no song.mp3 and no part file.
        if (result) {
            EXPECT_FALSE(result->Finished);
            EXPECT_TRUE(result->Exception);
            EXPECT_FALSE(result->ExceptionMsg.isEmpty());
        }
        EXPECT_EQ(Entries(folder.path()), QStringList{"older.mp3"});
    }
}

TEST(FFEncoderTest, FailedRunKeepsAnOlderFileOfTheSameName)
{
    QTemporaryDir folder;
    const QString output = folder.filePath("song.mp3");
    ASSERT_TRUE(WriteFile(output, "the user's older file"));
    const auto result = Convert(Media(KTruncatedFlv), output, 128, 0);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->Finished);
    // The failed run must neither truncate nor replace the existing file of the same name.
    EXPECT_EQ(ReadFile(output), "the user's older file");
    EXPECT_EQ(Entries(folder.path()), QStringList{"song.mp3"});
}

TEST(FFEncoderTest, StoppedJobLeavesNoFile)
{
    QTemporaryDir folder;
    TAudioJob job;
    job.InputFile = Media(KMp4);
    job.OutputFile = folder.filePath("song.mp3");
    job.FileExt = ".mp3";
    job.AudioCodec = "libmp3lame";
    std::atomic<bool> stop{false};
    int reports = 0;
    // Integer division by 100000 turns the total into tenths of a second, so 40 accepts any total
    // from 4,000,000 to 4,099,999 µs. Setting stop on the first report is why exactly one report
    // is expected.
    const TAudioJobResult result = RunAudioJob(job, stop, [&](int64_t, int64_t totalUs) {
        EXPECT_EQ(totalUs / 100000, 40);
        ++reports;
        stop = true;
    });
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(result.Finished());
    EXPECT_EQ(result.Error.Kind, EConversionError::Stopped);
    EXPECT_TRUE(Entries(folder.path()).isEmpty());
}

TEST(FFEncoderTest, ReleasingARunningEncoderRaisesNoEvent)
{
    ASSERT_TRUE(TFFEncoder::LoadAVLib(QString()));
    QTemporaryDir folder;
    bool raised = false;
    {
        // The encoder is destroyed at the end of this block while its run is probably still going.
        // After that, ProcessEventsFor gives any queued notification time to arrive.
        auto encoder = std::make_unique<TFFEncoder>();
        const int index = encoder->AddTask(Media(KMp4), {});
        ASSERT_EQ(index, 0);
        const QString output = folder.filePath("song.mp3");
        encoder->SetOutputFile(index, output, MakeAudioOutputOptions(output, "mp3", 0, 128));
        encoder->OnTerminate = [&](TFFEncoder*, const TTerminateInfo&) { raised = true; };
        encoder->OnProgress = [&](TFFEncoder*, int, int64_t, int64_t) { raised = true; };
        ASSERT_TRUE(encoder->Start(0));
        // While the first run is active, a second Start is refused and returns false.
        EXPECT_FALSE(encoder->Start(0)); // one run at a time
    }
    ProcessEventsFor(200);
    EXPECT_FALSE(raised);
    // Either the run was stopped (nothing left) or it had finished before: never a part file.
    for (const QString& name : Entries(folder.path()))
        EXPECT_EQ(name, "song.mp3");
}

TEST(FFEncoderTest, TwoEncodersRunAtOnce)
{
    ASSERT_TRUE(TFFEncoder::LoadAVLib(QString()));
    QTemporaryDir folder;
    TFFEncoder first;
    TFFEncoder second;
    int finished = 0;
    int progress = 0;
    for (TFFEncoder* encoder : {&first, &second}) {
        const QString output = folder.filePath(encoder == &first ? "a.mp3" : "b.mp3");
        const int index = encoder->AddTask(encoder == &first ? Media(KMp4) : Media(KFlv), {});
        ASSERT_EQ(index, 0);
        encoder->SetOutputFile(index, output, MakeAudioOutputOptions(output, "mp3", 0, 128));
        // Finished is a bool, so each successful run adds 1 to the count, and the wait ends when
        // both encoders have reported success.
        encoder->OnTerminate = [&](TFFEncoder*, const TTerminateInfo& info) { finished += info.Finished; };
        encoder->OnProgress = [&](TFFEncoder*, int, int64_t, int64_t) { ++progress; };
    }
    ASSERT_TRUE(first.Start(0));
    ASSERT_TRUE(second.Start(0));
    ASSERT_TRUE(WaitUntil([&] { return finished == 2; }));
    EXPECT_GT(progress, 0);
    EXPECT_NEAR(Probe(folder.filePath("a.mp3")).Duration, 4.0, 0.15);
    EXPECT_NEAR(Probe(folder.filePath("b.mp3")).Duration, 4.0, 0.15);
}

TEST(FFEncoderTest, TaskWithoutOutputOrInputIsRefused)
{
    ASSERT_TRUE(TFFEncoder::LoadAVLib(QString()));
    TFFEncoder encoder;
    // The input does not exist, so both LoadFile and AddTask refuse it. With no task, Start fails,
    // and SetOutputFile fails for index 0.
    EXPECT_FALSE(encoder.Decoder().LoadFile("/nonexistent/file.flv", QString()));
    EXPECT_EQ(encoder.AddTask("/nonexistent/file.flv", {}), -1);
    EXPECT_FALSE(encoder.Start(0));
    EXPECT_FALSE(encoder.SetOutputFile(0, "x.mp3", {}));
    ASSERT_EQ(encoder.AddTask(Media(KFlv), {}), 0);
    std::optional<TTerminateInfo> result;
    encoder.OnTerminate = [&](TFFEncoder*, const TTerminateInfo& info) { result = info; };
    // A valid task without an output file still starts, but it ends with an exception instead of
    // finishing.
    ASSERT_TRUE(encoder.Start(0));
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->Finished);
    EXPECT_TRUE(result->Exception);
}
} // namespace

/*
 * These tests cover the audio side of conversion: the output options built for a type, length,
 * bitrate and song part, TSampleWindow, the words for each error kind, and TConversionQueue run on
 * fixture media. Each Start returns a shared reply that reports progress and later finishes from
 * the event loop. The queue runs at most MaxRunning conversions while later ones wait in the order
 * they came. A failed, cancelled, dropped or stopped conversion leaves no output and no part file.
 * The fixture connects each reply's signals to record finish order, the finishing thread, the
 * running count and which replies progressed.
 */
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include "MediaFixtures.h"
#include "Mp3ReadBack.h"
#include "TestSupport.h"
#include "convert/ConversionQueue.h"
#include "convert/ID3v2.h"
#include "convert/SampleWindow.h"

using namespace MediaFixtures;
using namespace TestSupport;

namespace
{
using TReplyPtr = std::shared_ptr<TConversionReply>;

TEST(MakeAudioOutputOptions, FieldsForTheConversionType)
{
    struct Row
    {
        const char* Name;
        QString Type;
        int Length;
        int Bitrate;
        QString Ext;
        QString Codec;
        int64_t Bits;
        int64_t TimeLength;
    };
    const Row rows[] = {
        {"320 kbit/s, 75 minutes beyond 32 bits", ".mp3", 4500, 320, ".mp3", "libmp3lame", 320000, 4500000000LL},
        {"type without the dot", "mp3", 200, 128, ".mp3", "libmp3lame", 128000, 200000000},
        {"length 0 means the whole input", ".mp3", 0, 192, ".mp3", "libmp3lame", 192000, 0},
        {"negative length too", ".mp3", -5, 64, ".mp3", "libmp3lame", 64000, 0},
        {"aac", "aac", 10, 128, ".aac", "libfaac", 128000, 10000000},
        {"case is exact", ".MP3", 10, 128, ".MP3", "", 128000, 10000000},
        {"other type: the container's encoder", "ogg", 10, 128, ".ogg", "", 128000, 10000000},
    };
    // Length in seconds and bitrate in kbit/s become microseconds and bit/s. 4500 s gives
    // 4,500,000,000 µs, beyond 32 bits, so TimeLength must be 64-bit. The type gains a leading
    // dot, and only lower-case mp3 and aac name an encoder; anything else leaves the codec empty.
    // A length of 0 or below gives TimeLength 0, meaning the whole input.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TOutputOptions o = MakeAudioOutputOptions("/music/a.mp3", row.Type, row.Length, row.Bitrate);
        EXPECT_EQ(o.FileName, "/music/a.mp3");
        EXPECT_EQ(o.FileExt, row.Ext);
        EXPECT_EQ(o.AudioCodec, row.Codec);
        EXPECT_EQ(o.AudioBitrate, row.Bits);
        EXPECT_EQ(o.TimeLength, row.TimeLength);
        // These fields are fixed for every audio row: video off, two channels, 44100 Hz.
        EXPECT_TRUE(o.DisableVideo);
        EXPECT_EQ(o.AudioChannels, 2);
        EXPECT_EQ(o.AudioSampleRate, 44100);
        EXPECT_EQ(o.VideoBitrate, 200000);
        EXPECT_EQ(o.TimeStart, 0);
    }
}

TEST(MakeAudioOutputOptions, PartOfTheSongSkipsItsStartAndEndsAtItsEndOrTheLength)
{
    struct Row
    {
        const char* Name;
        int Length;
        TSongSpan Span;
        int64_t TimeStart;
        int64_t TimeLength;
    };
    const Row rows[] = {
        {"start only: up to the length", 200, {30000, 0}, 30000000, 170000000},
        {"start only, length unknown: to the input's end", 0, {30000, 0}, 30000000, 0},
        {"end only", 200, {0, 130000}, 0, 130000000},
        {"both, to the millisecond", 200, {30250, 130500}, 30250000, 100250000},
        {"end beyond the length wins: the length is the site's word", 100, {0, 130000}, 0, 130000000},
        {"start beyond the length: to the input's end", 20, {30000, 0}, 30000000, 0},
    };
    // The span is in ms and the options in µs. In the "both" row, 30250 ms gives a start of
    // 30,250,000 µs and (130500 − 30250) ms gives a length of 100,250,000 µs. A start-only part
    // runs up to the length, 200 s − 30 s = 170 s. An unknown length, or a start beyond it, gives
    // TimeLength 0, and an end beyond the length is kept.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TOutputOptions o = MakeAudioOutputOptions("/music/a.mp3", ".mp3", row.Length, 128, row.Span);
        EXPECT_EQ(o.TimeStart, row.TimeStart);
        EXPECT_EQ(o.TimeLength, row.TimeLength);
    }
}

TEST(SampleWindow, KeepsExactlyTheSamplesOfThePartAcrossChunks)
{
    struct Row
    {
        const char* Name;
        int64_t Start;
        int64_t Limit;
        std::vector<int> Chunks;
        std::vector<std::pair<int, int>> Pieces; // offset, count per chunk
    };
    const Row rows[] = {
        {"everything", 0, 0, {1152, 1152}, {{0, 1152}, {0, 1152}}},
        {"start inside the second chunk", 1500, 0, {1152, 1152, 1152}, {{1152, 0}, {348, 804}, {0, 1152}}},
        {"start on a chunk's edge", 1152, 0, {1152, 1152}, {{1152, 0}, {0, 1152}}},
        {"limit inside a chunk", 0, 1000, {1152, 1152}, {{0, 1000}, {0, 0}}},
        {"both in one chunk", 100, 50, {1152, 1152}, {{100, 50}, {0, 0}}},
        {"both across chunks", 1000, 400, {1152, 1152, 1152}, {{1000, 152}, {0, 248}, {0, 0}}},
        {"empty chunks change nothing", 10, 5, {0, 20, 0}, {{0, 0}, {10, 5}, {0, 0}}},
    };
    // Start and Limit count samples, and a Limit of 0 means no limit. Each Take gets the next
    // chunk's size and returns the part to keep. With start 1500 over 1152-sample chunks, the
    // window keeps nothing of the first chunk, then offset 348 and count 804 of the second, then
    // all of the third. With start 1000 and limit 400 it keeps 152 and then 248.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TSampleWindow window(row.Start, row.Limit);
        int64_t kept = 0;
        for (size_t i = 0; i < row.Chunks.size(); ++i) {
            const TSampleWindow::TPiece piece = window.Take(row.Chunks[i]);
            EXPECT_EQ(std::make_pair(piece.Offset, piece.Count), row.Pieces[i]) << "chunk " << i;
            kept += piece.Count;
        }
        EXPECT_EQ(window.Kept(), kept);
        // Full is only true when a limit was set and exactly that many samples were kept.
        EXPECT_EQ(window.Full(), row.Limit > 0 && kept == row.Limit);
    }
    // A start past every sample taken so far leaves the window before its start with nothing kept.
    TSampleWindow beyond(5000, 0);
    beyond.Take(1152);
    EXPECT_TRUE(beyond.BeforeStart());
    EXPECT_EQ(beyond.Kept(), 0);
}

TEST(ConversionErrorWord, EachKindHasItsOwnWord)
{
    const EConversionError kinds[] = {
        EConversionError::None,     EConversionError::Stopped,   EConversionError::NoEncoder,
        EConversionError::NotMedia, EConversionError::Read,      EConversionError::Encode,
        EConversionError::Write,    EConversionError::Truncated, EConversionError::Tags,
    };
    QStringList words;
    for (const EConversionError kind : kinds)
        words << ConversionErrorWord(kind);
    // Each kind must map to its own word so a reported error names one kind. The line form is
    // "word: text", or the word alone when the text is empty.
    EXPECT_EQ(words.size(), QSet<QString>(words.begin(), words.end()).size()) << words.join(", ").toStdString();
    EXPECT_EQ(ConversionErrorWord(EConversionError::NotMedia), "not media");
    EXPECT_EQ(ConversionErrorLine({EConversionError::Truncated, "the input ends early"}),
              "truncated: the input ends early");
    EXPECT_EQ(ConversionErrorLine({EConversionError::Stopped, QString()}), "stopped");
}

// A queue and what its replies tell.
class AudioConversionTest : public ::testing::Test
{
protected:
    // Start builds a request, starts it on the queue and connects the reply's signals. The lambdas
    // capture the raw pointer and not the shared pointer, so the connection does not keep the
    // reply alive; a test below drops a reply to stop its conversion.
    TReplyPtr Start(const QString& input, const QString& output, const QString& type = ".mp3",
                    const TSongSpan& span = {})
    {
        TConversionRequest request;
        request.InputFile = input;
        request.OutputFile = output;
        request.ConvertType = type;
        request.Span = span;
        TReplyPtr reply = FQueue.Start(request);
        TConversionReply* raw = reply.get();
        QObject::connect(raw, &TConversionReply::finished, [this, raw] {
            // This records whether the finish arrived on the application's thread, the order of
            // finishes, and how many conversions the queue still counts as running at that moment.
            FOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            FFinished.push_back(raw);
            FRunningAtFinish = FQueue.Running();
        });
        // The progress values are ignored; only the fact that a reply progressed at least once is
        // kept.
        QObject::connect(raw, &TConversionReply::progress, [this, raw](qint64, qint64) { FProgressed.insert(raw); });
        return reply;
    }

    bool WaitFinished(const TReplyPtr& reply, int limitMs = 120000)
    {
        // WaitFinished polls IsFinished for up to limitMs, two minutes by default.
        return WaitUntil([&] { return reply->IsFinished(); }, limitMs);
    }

    QTemporaryDir FDir;
    TConversionQueue FQueue;
    // FFinished holds replies in the order their finished signals arrived, and FProgressed holds
    // replies that reported progress. FRunningAtFinish stays -1 until a finish is seen.
    std::vector<const TConversionReply*> FFinished;
    std::set<const TConversionReply*> FProgressed;
    bool FOnMainThread = false;
    int FRunningAtFinish = -1;
};

TEST_F(AudioConversionTest, FinishedConversionIsACompleteMp3ToldOnTheMainThread)
{
    const QString output = FDir.filePath("song.mp3");
    const TReplyPtr reply = Start(Media(KMp4), output);
    // A started conversion counts as running straight away, before it reports anything.
    EXPECT_EQ(FQueue.Running(), 1);
    ASSERT_TRUE(WaitFinished(reply));
    EXPECT_EQ(reply->Result().Kind, EConversionError::None) << reply->Result().Text.toStdString();
    EXPECT_EQ(reply->OutputFile(), output);
    EXPECT_EQ(FFinished.size(), 1u);
    EXPECT_TRUE(FOnMainThread);
    // By the time the finished signal is sent, Running no longer counts this conversion.
    EXPECT_EQ(FRunningAtFinish, 0);
    EXPECT_TRUE(FProgressed.count(reply.get()));
    EXPECT_TRUE(DecodesCleanly(output));
    EXPECT_NEAR(Probe(output).Duration, 4.0, 0.15);
    // The tags are the task's to write: the muxer adds none of its own.
    TID3v2 v2;
    ASSERT_TRUE(v2.ReadFromFile(output));
    EXPECT_FALSE(v2.Exists());
    // Hidden files are listed too, so a part file left beside the output would fail the check.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.mp3"});
}

// A part of a song is cut where the decoded samples are, not at the input's packets (an MP3
// frame of the FLV is 52 ms, an AAC frame of the MP4 21 ms): ffprobe's decoded samples of the
// MP3 file last as long as the part, and a part without an end runs to the input's last sample.
TEST_F(AudioConversionTest, PartOfASongKeepsExactlyThatSpan)
{
    const struct
    {
        const char* Name;
        MediaFixtures::EMedia Input;
        TSongSpan Span;
    } rows[] = {
        {"start only", KLongFlv, {5330, 0}},         {"end only", KLongFlv, {0, 7470}},
        {"both", KLongFlv, {10250, 20610}},          {"both, AAC in MP4", KMp4, {1110, 3290}},
        {"start only, AAC in MP4", KMp4, {2345, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const double inputSeconds = DecodedSecondsOf(Media(row.Input));
        // The parts taken from KMp4 end by 3.29 s, so the input must decode to more than 3.5 s for
        // them to lie inside it.
        ASSERT_GT(inputSeconds, 3.5);
        // For a part without an end, the input's own decoded length marks its end. The 30 ms
        // tolerance is smaller than the FLV's 52 ms frame, so a cut made at packet edges would
        // miss it.
        const double seconds =
            (row.Span.EndMs > 0 ? row.Span.EndMs / 1000.0 : inputSeconds) - row.Span.StartMs / 1000.0;
        const QString output = FDir.filePath("part.mp3");
        const TReplyPtr reply = Start(Media(row.Input), output, ".mp3", row.Span);
        ASSERT_TRUE(WaitFinished(reply));
        ASSERT_EQ(reply->Result().Kind, EConversionError::None) << reply->Result().Text.toStdString();
        EXPECT_TRUE(DecodesCleanly(output));
        EXPECT_NEAR(DecodedSecondsOf(output), seconds, 0.030);
    }
}

// The length check weighs what was decoded against the part: a part that ends inside the song
// must arrive whole, and one beyond what arrived is told as such.
TEST_F(AudioConversionTest, PartOfACutShortSongIsCheckedAgainstThePart)
{
    const struct
    {
        const char* Name;
        TSongSpan Span;
        EConversionError Kind;
    } rows[] = {
        // The FLV announces 30 s, about 28.5 s arrived.
        {"part within what arrived", {5000, 20000}, EConversionError::None},
        {"end inside the song but beyond what arrived", {20000, 28900}, EConversionError::Truncated},
        {"start only, the rest cut short", {25000, 0}, EConversionError::Truncated},
        {"start beyond what arrived", {29500, 0}, EConversionError::Read},
    };
    // The result is Truncated when the part's end, or the input's end for a part without one, lies
    // beyond what was decoded. It is Read when not even the start was reached, and only a success
    // leaves the output file.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QTemporaryDir folder;
        const TReplyPtr reply = Start(Media(KNearlyWholeFlv), folder.filePath("part.mp3"), ".mp3", row.Span);
        ASSERT_TRUE(WaitFinished(reply));
        EXPECT_EQ(ConversionErrorWord(reply->Result().Kind), ConversionErrorWord(row.Kind))
            << reply->Result().Text.toStdString();
        EXPECT_EQ(QFileInfo::exists(folder.filePath("part.mp3")), row.Kind == EConversionError::None);
    }
}

// Every way a conversion fails reaches the caller with its kind and a reason, always from the
// event loop, and leaves no file under the output's name nor a part file beside it.
TEST_F(AudioConversionTest, FailuresCarryTheirKind)
{
    struct Row
    {
        const char* Name;
        QString Input;
        QString Output;       // inside the row's folder
        QString FileInFolder; // made first: an older file, or a file where a folder should be
        QString Type;
        bool Cancel;
        EConversionError Kind;
    };
    const Row rows[] = {
        {"random bytes", Media(KGarbage), "song.mp3", "", ".mp3", false, EConversionError::NotMedia},
        {"empty file", Media(KEmpty), "song.mp3", "", ".mp3", false, EConversionError::NotMedia},
        {"video without audio", Media(KVideoOnly), "song.mp3", "", ".mp3", false, EConversionError::NotMedia},
        // A container that is recognised but whose streams cannot be read is damaged.
        {"FLV header and random bytes", Media(KBrokenHeader), "song.mp3", "", ".mp3", false, EConversionError::Read},
        // Cut before its index, an MP4 cannot be told from data that is no media.
        {"MP4 cut in half, index lost", Media(KTruncatedMp4), "song.mp3", "", ".mp3", false,
         EConversionError::NotMedia},
        {"input missing", FDir.filePath("missing.flv"), "song.mp3", "", ".mp3", false, EConversionError::Read},
        {"FLV cut in half", Media(KTruncatedFlv), "song.mp3", "song.mp3", ".mp3", false, EConversionError::Truncated},
        {"FLV cut at 95 per cent", Media(KNearlyWholeFlv), "song.mp3", "", ".mp3", false, EConversionError::Truncated},
        {"MP4 cut in half, index in front", Media(KTruncatedFastStart), "song.mp3", "", ".mp3", false,
         EConversionError::Truncated},
        {"output folder missing", Media(KFlv), "gone/song.mp3", "", ".mp3", false, EConversionError::Write},
        {"output folder is a file", Media(KFlv), "file/song.mp3", "file", ".mp3", false, EConversionError::Write},
        {"no container for the type", Media(KFlv), "song.xyz", "", ".xyz", false, EConversionError::NoEncoder},
        {"cancelled while it converts", Media(KLongFlv), "song.mp3", "", ".mp3", true, EConversionError::Stopped},
    };
    // Each row gets a fresh folder. FileInFolder is either an older file with the output's name
    // that must survive, or a file sitting where the output's folder should be.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_FALSE(row.Input.isEmpty());
        QTemporaryDir folder;
        if (!row.FileInFolder.isEmpty()) {
            ASSERT_TRUE(WriteFile(folder.filePath(row.FileInFolder), "older"));
        }
        // The listing taken before Start is compared afterwards, so a failure adds nothing, not
        // even a hidden part file.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        const TReplyPtr reply = Start(row.Input, folder.filePath(row.Output), row.Type);
        // Neither Start nor Cancel finishes a reply within the call, even for failures found at
        // once; the finish always comes later from the event loop.
        EXPECT_FALSE(reply->IsFinished());
        if (row.Cancel)
            reply->Cancel();
        EXPECT_FALSE(reply->IsFinished()) << "finished inside a call";
        ASSERT_TRUE(WaitFinished(reply));
        EXPECT_EQ(ConversionErrorWord(reply->Result().Kind), ConversionErrorWord(row.Kind))
            << reply->Result().Text.toStdString();
        // A stopped conversion may have empty text, while every other kind must carry a reason.
        if (row.Kind != EConversionError::Stopped) {
            EXPECT_FALSE(reply->Result().Text.isEmpty());
        }
        EXPECT_EQ(FQueue.Running(), 0);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
        // Where the older file has the output's name, it keeps its content after the failure.
        if (!row.FileInFolder.isEmpty() && row.FileInFolder == row.Output) {
            EXPECT_EQ(ReadFile(folder.filePath(row.Output)), "older");
        }
    }
}

TEST_F(AudioConversionTest, LibrariesThatCannotWriteMp3EndEveryStartAsNoEncoder)
{
    int checks = 0;
    bool usable = false;
    // The check is counted and answers with the current value of usable; false must end the start
    // as NoEncoder without creating the output.
    FQueue.SetLibraryCheck([&](const QString&) {
        ++checks;
        return usable;
    });
    const TReplyPtr failed = Start(Media(KFlv), FDir.filePath("song.mp3"));
    ASSERT_TRUE(WaitFinished(failed));
    EXPECT_EQ(failed->Result().Kind, EConversionError::NoEncoder);
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath("song.mp3")));
    // The next start looks again.
    usable = true;
    const TReplyPtr next = Start(Media(KFlv), FDir.filePath("song.mp3"));
    ASSERT_TRUE(WaitFinished(next));
    EXPECT_EQ(next->Result().Kind, EConversionError::None) << next->Result().Text.toStdString();
    // Each start runs the check once and does not reuse the earlier answer, which is why the
    // second start succeeds.
    EXPECT_EQ(checks, 2);
}

// More conversions than run at once: the others wait for their turn, and every one ends
// with its MP3 and its signal.
TEST_F(AudioConversionTest, ConversionsBeyondTheLimitWaitForTheirTurnAndAllFinish)
{
    // Two more than the limit, so two conversions must wait for a place.
    const int count = TConversionQueue::MaxRunning() + 2;
    std::vector<TReplyPtr> replies;
    QStringList outputs;
    for (int i = 0; i < count; ++i) {
        outputs << FDir.filePath(QStringLiteral("song%1.mp3").arg(i));
        replies.push_back(Start(Media(KFlv), outputs.last()));
    }
    // Running counts waiting conversions as well, so all of them count right after starting, and
    // CanStartNow is false once the limit is reached.
    EXPECT_EQ(FQueue.Running(), count);
    EXPECT_FALSE(FQueue.CanStartNow());
    // The 240 s limit allows for the conversions running in turns.
    ASSERT_TRUE(WaitUntil([&] { return static_cast<int>(FFinished.size()) == count; }, 240000));
    EXPECT_EQ(FQueue.Running(), 0);
    EXPECT_TRUE(FQueue.CanStartNow());
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(replies[i]->Result().Kind, EConversionError::None) << replies[i]->Result().Text.toStdString();
        EXPECT_TRUE(DecodesCleanly(outputs[i])) << outputs[i].toStdString();
    }
}

// The first that waits is the first to run when a place comes free; the one after it goes on
// waiting while every place is taken by long songs.
TEST_F(AudioConversionTest, WaitingConversionsStartInTheirOrder)
{
    const int limit = TConversionQueue::MaxRunning();
    std::vector<TReplyPtr> running;
    for (int i = 0; i < limit; ++i)
        running.push_back(Start(Media(KLongFlv), FDir.filePath(QStringLiteral("run%1.mp3").arg(i))));
    // Long songs fill every place, so first and second both wait, in that order.
    const TReplyPtr first = Start(Media(KLongFlv), FDir.filePath("first.mp3"));
    const TReplyPtr second = Start(Media(KLongFlv), FDir.filePath("second.mp3"));
    EXPECT_FALSE(FQueue.CanStartNow());

    // A waiting one that is cancelled gives up its place in the line.
    const TReplyPtr cancelled = Start(Media(KFlv), FDir.filePath("cancelled.mp3"));
    // A waiting conversion that is cancelled finishes as Stopped without taking a place from those
    // running.
    cancelled->Cancel();
    ASSERT_TRUE(WaitFinished(cancelled));
    EXPECT_EQ(cancelled->Result().Kind, EConversionError::Stopped);

    running.front()->Cancel();
    ASSERT_TRUE(WaitFinished(running.front()));
    // Cancelling one running conversion frees a place. The first progress from first shows that it
    // started, while second stays waiting.
    ASSERT_TRUE(WaitUntil([&] { return FProgressed.count(first.get()) > 0; }, 120000));
    EXPECT_FALSE(first->IsFinished());
    EXPECT_FALSE(FProgressed.count(second.get()));
    EXPECT_FALSE(FQueue.CanStartNow());
    // limit − 1 running plus first and second waiting gives limit + 1.
    EXPECT_EQ(FQueue.Running(), limit + 1);

    // Dropping a reply stops its conversion and frees its place for the next.
    running.erase(running.begin() + 1);
    EXPECT_EQ(FQueue.Running(), limit);
    ASSERT_TRUE(WaitUntil([&] { return FProgressed.count(second.get()) > 0; }, 120000));
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath("run1.mp3")));
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath("cancelled.mp3")));
}

TEST_F(AudioConversionTest, ShutdownStopsEveryConversionAndTellsNoMore)
{
    std::vector<TReplyPtr> replies{Start(Media(KMp4), FDir.filePath("song.mp3")),
                                   Start(Media(KFlv), FDir.filePath("two.mp3"))};
    // Up to the limit, and one beyond it that waits for a turn which never comes.
    for (int i = 2; i < TConversionQueue::MaxRunning() + 1; ++i)
        replies.push_back(Start(Media(KFlv), FDir.filePath(QStringLiteral("waiting%1.mp3").arg(i))));
    // And one that failed and has not told it yet.
    replies.push_back(Start(Media(KGarbage), FDir.filePath("garbage.mp3")));
    // StopAll finishes every reply within the call: running, waiting, and the garbage one whose
    // failure is not yet told.
    FQueue.StopAll();
    EXPECT_EQ(FQueue.Running(), 0);
    for (const TReplyPtr& reply : replies)
        EXPECT_TRUE(reply->IsFinished());
    // After 200 ms of event processing no finished signal may have arrived, because a stop tells
    // nothing afterwards.
    ProcessEventsFor(200);
    EXPECT_TRUE(FFinished.empty());
    // A run that ended before the stop may have left its finished file, never a part file.
    for (const QString& name : QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(name == "song.mp3" || name == "two.mp3" || name.startsWith("waiting")) << name.toStdString();
}
} // namespace

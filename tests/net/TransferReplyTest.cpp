// TTransferReply against the demo site over loopback: every way a transfer can end raises
// finished exactly once, from the event loop, with its kind.
#include "net/TransferReply.h"

#include <memory>

#include <QDir>
#include <QTemporaryDir>

#include "DemoSiteFixture.h"
#include "RefusingPort.h"
#include "TestSupport.h"

using TestSupport::DemoSiteUrl;
using TestSupport::ProcessEventsFor;
using TestSupport::ReadFile;
using TestSupport::WaitUntil;

namespace
{
// What the test does to a reply once it has started: wait for its end, or, inside the first
// progress handler, cancel it or drop the test's only shared_ptr to it.
enum class EAct
{
    Wait,
    CancelAtFirstProgress,
    DropAtFirstProgress,
};

// What a reply raised, and whether finished came while a call into the reply ran.
struct TRecorder
{
    int Progress = 0;
    int Finished = 0;
    // Adds the finished count at each progress, so it becomes nonzero as soon as progress follows
    // finished; e.g. one finished and then two progress signals give 2.
    int ProgressAfterFinished = 0;
    bool FinishedInsideCall = false;
    // Set by the test around each call into the reply. A finished raised while it is true was
    // emitted from inside that call, not from the event loop.
    bool InCall = false;

    // Connects only after Start has returned, so a finished raised inside Start is never counted
    // and the wait for it fails.
    void Attach(TTransferReply& reply)
    {
        QObject::connect(&reply, &TTransferReply::progress, [this](qint64, qint64) {
            ++Progress;
            ProgressAfterFinished += Finished;
        });
        QObject::connect(&reply, &TTransferReply::finished, [this] {
            ++Finished;
            FinishedInsideCall = FinishedInsideCall || InCall;
        });
    }
};

// Loopback at the port the refusing listener reports; its row expects the kind Connect.
QByteArray RefusedUrl(const TRefusingPort& port)
{
    return QStringLiteral("http://127.0.0.1:%1/bytes/100").arg(port.Port()).toLatin1();
}

TEST(TransferReply, EveryEndFinishesOnceWithItsKind)
{
    const TRefusingPort refusing;
    // A zero port leaves the "refused" row with no real target.
    ASSERT_NE(refusing.Port(), 0);
    struct TRow
    {
        const char* Name;
        QByteArray Url;
        // When true the body goes to FileName and Text stays empty.
        bool ToFile;
        EAct Act;
        ETransferError Kind;
        int Status;   // checked unless 0
        qint64 Bytes; // a success's body length
    };
    using E = ETransferError;
    const auto site = [](const char* path) { return DemoSiteUrl(QString::fromLatin1(path)).toLatin1(); };
    const TRow rows[] = {
        {"text", site("/bytes/70000"), false, EAct::Wait, E::None, 200, 70000},
        {"file", site("/bytes/300000"), true, EAct::Wait, E::None, 200, 300000},
        {"404", site("/bytes/1000?fault=404"), false, EAct::Wait, E::HttpStatus, 404, 0},
        {"refused", RefusedUrl(refusing), false, EAct::Wait, E::Connect, 0, 0},
        {"stall", site("/bytes/100000?fault=stallbody:30"), true, EAct::Wait, E::Stalled, 200, 0},
        {"cancel", site("/bytes/400000?fault=drip:20"), true, EAct::CancelAtFirstProgress, E::Aborted, 200, 0},
        // Dropped: never finishes, so it has no kind.
        {"drop", site("/bytes/400000?fault=drip:20"), true, EAct::DropAtFirstProgress, E::None, 0, 0},
    };
    for (const TRow& row : rows) {
        // A fresh folder for each row, so the emptiness check sees only this row's file.
        QTemporaryDir dir;
        TTransferRequest request;
        request.URL = row.Url;
        request.ToFile = row.ToFile;
        request.FileName = dir.filePath(QStringLiteral("out.bin"));
        // With these limits, a body that stays below 64 bytes per second for one second ends as
        // Stalled, as the "stall" row expects.
        request.Limits.StallSeconds = 1;
        request.Limits.StallBytesPerSecond = 64;

        TRecorder r;
        // Covers Start and Attach, the two calls during which finished must not be raised.
        r.InCall = true;
        std::shared_ptr<TTransferReply> reply = TTransferReply::Start(request);
        r.Attach(*reply);
        r.InCall = false;
        if (row.Act != EAct::Wait) {
            // This handler is connected after the recorder's, so the first progress is counted
            // before the reply is cancelled or dropped.
            QObject::connect(reply.get(), &TTransferReply::progress, [&] {
                r.InCall = true;
                if (row.Act == EAct::CancelAtFirstProgress)
                    reply->Cancel();
                else
                    reply.reset();
                r.InCall = false;
            });
        }

        if (row.Act == EAct::DropAtFirstProgress) {
            // A dropped reply never finishes, so the wait is for the handler to have cleared the
            // pointer.
            ASSERT_TRUE(WaitUntil([&] { return reply == nullptr; })) << row.Name;
        } else {
            ASSERT_TRUE(WaitUntil([&] { return r.Finished > 0; })) << row.Name;
        }
        // A worker that was stopped ends by itself and takes its unfinished file with it.
        ASSERT_TRUE(WaitUntil([] { return TTransferReply::RunningWorkers() == 0; })) << row.Name;
        // Lets late queued signals arrive, so a second finished or a later progress would still be
        // counted.
        ProcessEventsFor(50);
        // Only a success the test waited for keeps a body; every other end must leave neither text
        // nor file.
        const bool whole = row.Act == EAct::Wait && row.Kind == E::None;
        // Hidden entries count too, so a partial or temporary file of a failed, stalled or stopped
        // transfer fails the row.
        if (row.ToFile && !whole) {
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
                << row.Name;
        }
        EXPECT_EQ(r.Finished, row.Act == EAct::DropAtFirstProgress ? 0 : 1) << row.Name;
        EXPECT_FALSE(r.FinishedInsideCall) << row.Name;
        EXPECT_EQ(r.ProgressAfterFinished, 0) << row.Name;
        if (row.Act != EAct::Wait) {
            // After a cancel or drop, no further progress may follow the one that triggered it.
            EXPECT_EQ(r.Progress, 1) << row.Name;
        }
        // The dropped row has no reply left to inspect.
        if (!reply)
            continue;

        EXPECT_TRUE(reply->IsFinished()) << row.Name;
        EXPECT_EQ(reply->Result().Kind, row.Kind) << row.Name << ": " << reply->Result().Text.toStdString();
        // A result's Text is filled exactly when it is an error.
        EXPECT_EQ(reply->Result().IsError(), !reply->Result().Text.isEmpty()) << row.Name;
        if (row.Status != 0) {
            EXPECT_EQ(reply->Status(), row.Status) << row.Name;
        }
        if (!whole) {
            EXPECT_TRUE(reply->Text().isEmpty()) << row.Name;
            continue;
        }
        EXPECT_GT(r.Progress, 0) << row.Name;
        // For a whole body, received bytes, the announced length and the demo bytes all agree, and
        // nothing was resumed.
        EXPECT_EQ(reply->Received(), row.Bytes) << row.Name;
        EXPECT_EQ(reply->ContentLength(), row.Bytes) << row.Name;
        EXPECT_EQ(reply->ResumedFrom(), 0) << row.Name;
        const QByteArray body = row.ToFile ? ReadFile(request.FileName) : reply->Text();
        EXPECT_TRUE(body == DemoBytes(0, row.Bytes)) << row.Name;
    }
}

TEST(TransferReply, ARefusedRequestFinishesFromTheEventLoop)
{
    // Failed builds a reply that has already ended with this error, without any transfer.
    const TTransferError error = MakeTransferError(ETransferError::BadAddress, QStringLiteral("no host"));
    TRecorder r;
    r.InCall = true;
    const std::shared_ptr<TTransferReply> reply = TTransferReply::Failed(error);
    r.Attach(*reply);
    // Cancel on it must neither add a second finished nor change the kind.
    reply->Cancel(); // its end is on its way already
    r.InCall = false;
    ASSERT_TRUE(WaitUntil([&] { return r.Finished > 0; }));
    // Gives a duplicate finished time to arrive before the count is checked.
    ProcessEventsFor(20);
    EXPECT_EQ(r.Finished, 1);
    EXPECT_FALSE(r.FinishedInsideCall);
    EXPECT_EQ(reply->Result().Kind, ETransferError::BadAddress);
    EXPECT_EQ(reply->Result().Text, error.Text);
}
} // namespace

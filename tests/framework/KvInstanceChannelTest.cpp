/*
 * Drives the single-instance channel end to end. A TKvInstanceServer listens under a name made
 * unique per test, and SendInstanceRequest calls ask it for answers. The server answers from the
 * test thread's event loop, so each client runs on a worker thread through std::async. The test
 * then polls the future with TestSupport::WaitUntil instead of blocking on it, which leaves this
 * thread free to answer. Handlers are function members set before Listen, and the fixture's fields
 * let a test change an answer or count calls between requests.
 */
#include "framework/KvInstanceChannel.h"

#include <future>
#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QLocalSocket>
#include <QUuid>

#include "TestSupport.h"

namespace
{
// The client blocks until the answer arrives, so it runs on its own thread while the
// server answers from this thread's event loop.
std::optional<int> Ask(const QString& name, const QString& request, const QString& data = QString())
{
    // Capturing by value gives the worker thread its own copies of the strings.
    auto answer = std::async(std::launch::async, [=] { return SendInstanceRequest(name, request, data); });
    EXPECT_TRUE(
        TestSupport::WaitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // The future is already ready here, so get() returns at once. It holds nullopt when no server
    // answered.
    return answer.get();
}

class TInstanceChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh UUID in the name keeps concurrent or leftover runs off each other's socket.
        FName = InstanceChannelName(QStringLiteral("TfrmMain"), QUuid::createUuid().toString());
        FServer.Handlers.OnGetAppID = [] { return 4242; };
        FServer.Handlers.OnIfBusy = [this] { return FBusy; };
        FServer.Handlers.OnCloseApp = [this] { ++FCloseCalls; };
        FServer.Handlers.OnCmdParam = [this](const QString& text) { FReceived.append(text); };
        // ASSERT stops the test here if the name could not be taken, so no request is sent to a
        // missing server.
        ASSERT_TRUE(FServer.Listen(FName));
    }

    QString FName;
    TKvInstanceServer FServer;
    int FBusy = 1;
    int FCloseCalls = 0;
    QStringList FReceived;
};

TEST_F(TInstanceChannelTest, EachRequestGetsItsHandlersAnswer)
{
    EXPECT_EQ(Ask(FName, KvRequest::GetAppID), 4242);
    EXPECT_EQ(Ask(FName, KvRequest::IfBusy), 1);
    FBusy = 0;
    EXPECT_EQ(Ask(FName, KvRequest::IfBusy), 0);
    // Unassigned handlers and unknown requests answer 0.
    EXPECT_EQ(Ask(FName, KvRequest::BringtoFront), 0);
    EXPECT_EQ(Ask(FName, QStringLiteral("Kv Nonsense")), 0);
    EXPECT_EQ(FCloseCalls, 0);
    // CloseApp runs its handler but still answers 0, like any request without a value.
    EXPECT_EQ(Ask(FName, KvRequest::CloseApp), 0);
    EXPECT_EQ(FCloseCalls, 1);
}

TEST_F(TInstanceChannelTest, HandedOverTextArrivesWhole)
{
    // The texts are a non-ASCII path, an empty string, text with line breaks and a request word
    // inside, and a 20000-character string. FCloseCalls staying 0 shows the embedded request word
    // is not read as a command.
    const QStringList texts = {
        QStringLiteral("/home/user/Music/Song \u00e4\u4e2d.mp3"),
        QString(),
        QStringLiteral("two\nlines\r\nand Kv CloseApp"),
        QString(20000, u'x'),
    };
    for (const QString& text : texts)
        EXPECT_EQ(Ask(FName, KvRequest::CopyData, text), 0);
    // The answer may come back before the handler has seen the text, so wait until every text has
    // been collected.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return FReceived.size() == texts.size(); }));
    EXPECT_EQ(FReceived, texts);
    EXPECT_EQ(FCloseCalls, 0);
}

TEST_F(TInstanceChannelTest, BrokenClientsAreDroppedAndTheServerGoesOn)
{
    const QByteArray garbage[] = {
        QByteArray("\xFF\xFF\xFF\xFF"
                   "too long"), // claims 4 GiB
        QByteArray("\x00\x00"), // cut short, then gone
        QByteArray("\x00\x00\x00\x05"
                   "\xFF\xFE\x00\x01\x80"), // not UTF-8
    };
    for (const QByteArray& bytes : garbage) {
        // Raw QLocalSocket writes bypass SendInstanceRequest, so any bytes at all can reach the
        // server.
        auto sent = std::async(std::launch::async, [&] {
            QLocalSocket socket;
            socket.connectToServer(FName);
            if (!socket.waitForConnected(5000))
                return false;
            socket.write(bytes);
            socket.waitForBytesWritten(5000);
            // Waits briefly for a reply. The socket is then destroyed at the end of the lambda,
            // closing the connection in mid-frame.
            socket.waitForReadyRead(500);
            return true;
        });
        ASSERT_TRUE(TestSupport::WaitUntil(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_TRUE(sent.get());
    }
    // After all three broken clients, the server must still answer a well-formed request.
    EXPECT_EQ(Ask(FName, KvRequest::GetAppID), 4242);
}

TEST(KvInstanceChannelTest, NobodyListeningGivesNoAnswer)
{
    const QString name = InstanceChannelName(QStringLiteral("TfrmMain"), QUuid::createUuid().toString());
    // With no server listening the result is nullopt rather than 0, so a caller can tell "no
    // answer" from an answer of 0.
    EXPECT_EQ(SendInstanceRequest(name, KvRequest::GetAppID, QString(), 2000), std::nullopt);
}

TEST(KvInstanceChannelTest, ListenLeavesALiveCopyAloneAndTakesOverADeadOnesSocket)
{
    const QString name = InstanceChannelName(QStringLiteral("TfrmMain"), QUuid::createUuid().toString());
    {
        TKvInstanceServer first;
        first.Handlers.OnGetAppID = [] { return 1; };
        ASSERT_TRUE(first.Listen(name));
        // Another copy (here another thread) finds the name answered and keeps off it.
        auto second = std::async(std::launch::async, [&] { return TKvInstanceServer().Listen(name); });
        ASSERT_TRUE(TestSupport::WaitUntil(
            [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        // Listen fails instead of taking over a name that a live server still answers.
        EXPECT_FALSE(second.get());
        EXPECT_EQ(Ask(name, KvRequest::GetAppID), 1);
    }
    // A file left at the socket's place, as by a copy that was killed.
    const QString path = QDir::tempPath() + u'/' + name;
    ASSERT_TRUE(TestSupport::WriteFile(path, QByteArray()));
    TKvInstanceServer server;
    server.Handlers.OnGetAppID = [] { return 2; };
    // Unlike the live case above, a leftover file that nobody answers does not stop Listen, and
    // the new server gets the requests.
    EXPECT_TRUE(server.Listen(name));
    EXPECT_EQ(Ask(name, KvRequest::GetAppID), 2);
}
} // namespace

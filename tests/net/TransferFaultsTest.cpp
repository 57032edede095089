// What a hostile or unlucky server does to a request: silence before or inside the
// answer, a trickle, an endless body, a redirect without an address, a part that was not
// asked for. Every one ends, as a failure with its reason, and a file target keeps what it
// held.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "net/SingleDownloader.h"
#include "net/TransferLimits.h"

using TestSupport::DemoSiteUrl;
using TestSupport::ReadFile;
using TestSupport::WaitUntil;

namespace
{
// Short limits, so that a stall ends in about a second.
class TransferFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSaved = DefaultTransferLimits();
        TTransferLimits quick = FSaved;
        quick.StallSeconds = 1;
        quick.StallBytesPerSecond = 64;
        quick.MaxTextSize = 1024 * 1024;
        SetDefaultTransferLimits(quick);
    }
    void TearDown() override { SetDefaultTransferLimits(FSaved); }

private:
    TTransferLimits FSaved;
};

TEST_F(TransferFaults, EndAsFailuresWithTheirReasons)
{
    struct TRow
    {
        const char* Path;
        ETransferError Reason;
        const char* InText;
    };
    using E = ETransferError;
    const TRow rows[] = {
        {"/bytes/100000?fault=stall:30", E::Stalled, "stalled"},
        {"/bytes/100000?fault=stallbody:30", E::Stalled, "stalled"},
        {"/bytes/100000?fault=trickle:200", E::Stalled, "stalled"},
        {"/bytes/100000?fault=endless", E::TooLarge, "larger than"},
        {"/bytes/100000?fault=nolocation", E::HttpStatus, "302"},
        {"/bytes/100000?fault=partial", E::UnexpectedRange, "206"},
    };
    for (const TRow& row : rows) {
        for (const bool toFile : {false, true}) {
            const std::string name = std::string(row.Path) + (toFile ? " file" : " text");
            if (toFile && row.Reason == E::TooLarge)
                continue; // files have no size limit; the endless file is cut at 1 GiB by the site
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("kept.bin"));
            ASSERT_TRUE(TestSupport::WriteFile(target, "what was there"));
            TSingleDownloader sd;
            int errors = 0;
            int done = 0;
            sd.OnError = [&](TSingleDownloader*) { ++errors; };
            sd.OnDoneString = [&](TSingleDownloader*, const QString&) { ++done; };
            sd.OnDoneFile = [&](TSingleDownloader*, const QString&, int) { ++done; };
            sd.URL = DemoSiteUrl(QString::fromLatin1(row.Path));
            sd.FileName = target;
            toFile ? sd.GetFile() : sd.GetString();
            ASSERT_TRUE(WaitUntil([&] { return errors + done > 0; })) << name;
            EXPECT_EQ(errors, 1) << name;
            EXPECT_EQ(sd.LastError().Kind, row.Reason) << name << ": " << sd.LastError().Text.toStdString();
            EXPECT_TRUE(sd.LastError().Text.contains(QLatin1String(row.InText)))
                << name << ": " << sd.LastError().Text.toStdString();
            EXPECT_EQ(ReadFile(target), QByteArray("what was there")) << name;
        }
    }
}

TEST_F(TransferFaults, NoConnectionIsAConnectFailure)
{
    // A port bound but not listening: connections to it are refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);

    TSingleDownloader sd;
    bool failed = false;
    sd.OnError = [&](TSingleDownloader*) { failed = true; };
    sd.URL = QStringLiteral("http://127.0.0.1:%1/x").arg(ntohs(address.sin_port));
    sd.GetString();
    ASSERT_TRUE(WaitUntil([&] { return failed; }));
    ::close(fd);
    EXPECT_EQ(sd.LastError().Kind, ETransferError::Connect) << sd.LastError().Text.toStdString();
}

TEST_F(TransferFaults, AbortIsTheReasonOfAnAbortedRequest)
{
    TSingleDownloader sd;
    sd.URL = DemoSiteUrl(QStringLiteral("/bytes/100000?fault=drip:5"));
    sd.GetString();
    sd.Abort();
    EXPECT_EQ(sd.LastError().Kind, ETransferError::Aborted);
}
} // namespace

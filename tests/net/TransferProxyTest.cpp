// Requests through a proxy: the demo proxy in front of the demo site counts what came
// through it, the site counts everything.
#include "net/TransferProxy.h"

#include <cstdlib>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DemoProxy.h"
#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "net/NetworkProxy.h"
#include "net/Transfer.h"

using TestSupport::DemoSite;
using TestSupport::DemoSiteUrl;

namespace
{
// The proxy variables libcurl reads, set for one test and put back afterwards.
class TProxyEnvironment final
{
public:
    explicit TProxyEnvironment(const QByteArray& httpProxy)
    {
        for (const char* name : KNames) {
            FSaved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qunsetenv(name);
        }
        qputenv("http_proxy", httpProxy);
    }
    ~TProxyEnvironment()
    {
        for (const auto& [name, value] : FSaved)
            value ? qputenv(name, *value) : qunsetenv(name);
    }
    Q_DISABLE_COPY_MOVE(TProxyEnvironment)

private:
    static constexpr const char* KNames[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                             "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
    std::vector<std::pair<const char*, std::optional<QByteArray>>> FSaved;
};

// A loopback port with nothing listening: connections to it are refused.
int RefusingPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

TTransferProxy ManualProxy(const std::string& address)
{
    return ParseManualProxy(QString::fromStdString(address)).value_or(TTransferProxy{});
}
} // namespace

TEST(TransferProxy, AddressesAreHttpOrSocksWithHostAndPort)
{
    const struct
    {
        const char* Text;
        const char* Address; // nullptr: refused
        const char* User;
        const char* Password;
    } rows[] = {
        {"http://127.0.0.1:3128", "http://127.0.0.1:3128", "", ""},
        {" HTTP://proxy.example:8080/ ", "http://proxy.example:8080", "", ""},
        {"socks5://[::1]:1080", "socks5://[::1]:1080", "", ""},
        {"socks5h://gate:9050", "socks5h://gate:9050", "", ""},
        {"http://ann:p%40ss%3Aword@gate:3128", "http://gate:3128", "ann", "p@ss:word"},
        {"http://gate", nullptr, "", ""},
        {"https://gate:443", nullptr, "", ""},
        {"ftp://gate:21", nullptr, "", ""},
        {"gate:3128", nullptr, "", ""},
        {"http://gate:3128/path", nullptr, "", ""},
        {"http://:3128", nullptr, "", ""},
        {"", nullptr, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        const std::optional<TTransferProxy> proxy = ParseManualProxy(QString::fromUtf8(row.Text));
        ASSERT_EQ(proxy.has_value(), row.Address != nullptr);
        if (!proxy)
            continue;
        EXPECT_EQ(proxy->Mode, EProxyMode::Manual);
        EXPECT_EQ(proxy->Address, QByteArray(row.Address));
        EXPECT_EQ(proxy->User, QString::fromUtf8(row.User));
        EXPECT_EQ(proxy->Password, QString::fromUtf8(row.Password));
    }
    EXPECT_EQ(ParseProxyMode(QStringLiteral(" None ")), EProxyMode::None);
    EXPECT_EQ(ParseProxyMode(QStringLiteral("system")), EProxyMode::System);
    EXPECT_EQ(ParseProxyMode(QStringLiteral("manual")), EProxyMode::Manual);
    EXPECT_EQ(ParseProxyMode(QStringLiteral("auto")), std::nullopt);
    for (const EProxyMode mode : {EProxyMode::None, EProxyMode::System, EProxyMode::Manual})
        EXPECT_EQ(ParseProxyMode(ProxyModeWord(mode)), mode) << ProxyModeWord(mode).toStdString();
}

// Each mode against an environment whose http_proxy names the demo proxy: only "none"
// goes around it, and a manual proxy takes every request even with no_proxy naming the host.
TEST(TransferProxy, EachModeTakesItsWayToTheSite)
{
    TDemoProxy proxy(DemoSite().Port());
    ASSERT_TRUE(proxy.Start());
    const int refusing = RefusingPort();
    ASSERT_NE(refusing, 0);
    const std::string refusingAddress = "http://127.0.0.1:" + std::to_string(refusing);
    const QByteArray environmentProxy = QByteArray::fromStdString(proxy.Address());
    TTransferProxy noProxy;
    noProxy.Mode = EProxyMode::None;
    TTransferProxy unusable;
    unusable.Mode = EProxyMode::Manual;
    unusable.Problem = QStringLiteral("the proxy address \"gate\" is not usable");
    const struct
    {
        const char* Name;
        TTransferProxy Proxy;
        QByteArray NoProxy; // the environment's no_proxy
        int Forwarded;      // requests the demo proxy passed on
        ETransferError Kind;
        QString ReasonHas;
    } rows[] = {
        {"none", noProxy, {}, 0, ETransferError::None, {}},
        {"system", TTransferProxy{}, {}, 1, ETransferError::None, {}},
        {"system with no_proxy", TTransferProxy{}, "127.0.0.1", 0, ETransferError::None, {}},
        {"manual", ManualProxy(proxy.Address()), "127.0.0.1", 1, ETransferError::None, {}},
        {"manual, refusing",
         ManualProxy(refusingAddress),
         {},
         0,
         ETransferError::Connect,
         QStringLiteral("cannot connect to the proxy ") + QString::fromStdString(refusingAddress)},
        {"manual, unusable address", unusable, {}, 0, ETransferError::CannotStart, unusable.Problem},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TProxyEnvironment environment(environmentProxy);
        if (!row.NoProxy.isEmpty())
            qputenv("no_proxy", row.NoProxy);
        proxy.ResetCounters();
        DemoSite().ResetCounters();
        TTransferRequest request;
        request.URL = DemoSiteUrl(QStringLiteral("/bytes/5000")).toLatin1();
        request.Proxy = row.Proxy;
        TTransfer transfer(request, std::make_shared<TWorkerLink>());
        EXPECT_EQ(transfer.Run(), row.Kind == ETransferError::None) << transfer.Error().Text.toStdString();
        EXPECT_EQ(transfer.Error().Kind, row.Kind);
        EXPECT_TRUE(transfer.Error().Text.contains(row.ReasonHas)) << transfer.Error().Text.toStdString();
        EXPECT_EQ(proxy.Forwarded(), row.Forwarded);
        EXPECT_EQ(DemoSite().TotalRequests(), row.Kind == ETransferError::None ? 1 : 0);
    }
}

// The user reaches the proxy, the password too, but no log line holds it.
TEST(TransferProxy, ThePasswordGoesToTheProxyAndNeverToTheLog)
{
    TDemoProxy proxy(DemoSite().Port());
    ASSERT_TRUE(proxy.Start());
    const QString password = QStringLiteral("s3cret-Pr0xy-word");
    const int refusing = RefusingPort();
    for (const std::string& address : {proxy.Address(), "http://127.0.0.1:" + std::to_string(refusing)}) {
        SCOPED_TRACE(address);
        TTransferRequest request;
        request.URL = DemoSiteUrl(QStringLiteral("/bytes/100?fault=404")).toLatin1();
        request.Proxy = ManualProxy(address);
        request.Proxy.User = QStringLiteral("ann");
        request.Proxy.Password = password;
        QStringList lines;
        const TWorkerLinkPtr link = std::make_shared<TWorkerLink>();
        TTransfer transfer(request, link,
                           std::make_shared<TWorkerLog>(link, [&lines](const QString& line) { lines << line; }));
        EXPECT_FALSE(transfer.Run());
        lines << transfer.Error().Text;
        const QString all = lines.join(u'\n');
        EXPECT_TRUE(all.contains(QString::fromStdString(address) + QStringLiteral(" (user ann)"))) << all.toStdString();
        EXPECT_FALSE(all.contains(password)) << all.toStdString();
        EXPECT_FALSE(all.contains(QString::fromLatin1(password.toUtf8().toBase64()))) << all.toStdString();
    }
    EXPECT_EQ(proxy.LastAuthorization(),
              "Basic " + QStringLiteral("ann:%1").arg(password).toUtf8().toBase64().toStdString());
}

// Qt's users of the network (the preview's browser engine) take the same proxy.
TEST(TransferProxy, QtTakesTheSameProxy)
{
    TTransferProxy none;
    none.Mode = EProxyMode::None;
    TTransferProxy http = ManualProxy("http://gate:3128");
    http.User = QStringLiteral("ann");
    http.Password = QStringLiteral("pw");
    TTransferProxy unusable;
    unusable.Mode = EProxyMode::Manual;
    const struct
    {
        const char* Name;
        TTransferProxy Proxy;
        QNetworkProxy::ProxyType Type;
        const char* Host;
        int Port;
    } rows[] = {
        {"system", TTransferProxy{}, QNetworkProxy::DefaultProxy, "", 0},
        {"none", none, QNetworkProxy::NoProxy, "", 0},
        {"http", http, QNetworkProxy::HttpProxy, "gate", 3128},
        {"socks5", ManualProxy("socks5://[::1]:1080"), QNetworkProxy::Socks5Proxy, "::1", 1080},
        {"unusable: nowhere rather than around it", unusable, QNetworkProxy::HttpProxy, "0.0.0.0", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QNetworkProxy qt = NetworkProxyOf(row.Proxy);
        EXPECT_EQ(qt.type(), row.Type);
        if (row.Port == 0)
            continue;
        EXPECT_EQ(qt.hostName(), QString::fromLatin1(row.Host));
        EXPECT_EQ(qt.port(), row.Port);
        EXPECT_EQ(qt.user(), row.Proxy.User);
        EXPECT_EQ(qt.password(), row.Proxy.Password);
    }
}

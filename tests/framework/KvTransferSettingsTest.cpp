// The speed limit and the proxy every request starts with, read from the settings.
#include "framework/KvTransferSettings.h"

#include "SettingsFixture.h"
#include "common/NameValueList.h"
#include "framework/KvSettings.h"
#include "net/TransferProxy.h"
#include "net/TransferRateLimit.h"

class KvTransferSettings : public TSettingsFixture
{
protected:
    // The rate limit and default proxy are set through free functions rather than on the fixture,
    // so they outlive a test; resetting them to 0 and an empty proxy keeps one test's values from
    // leaking into the next.
    void TearDown() override
    {
        SetTransferRateLimit(0);
        SetDefaultTransferProxy({});
        TSettingsFixture::TearDown();
    }
};

TEST_F(KvTransferSettings, LimitAndProxyComeFromTheSettings)
{
    // Rate is in bytes per second, so "Net.LimitRate=200" expects 200 * 1024 = 204800. Problem
    // only says whether some problem text is expected, not its wording.
    const struct
    {
        const char* Name;
        QStringList Settings;
        qint64 Rate;
        EProxyMode Mode;
        QByteArray Address;
        QString User;
        QString Password;
        bool Problem;
    } rows[] = {
        {"nothing set", {}, 0, EProxyMode::System, {}, {}, {}, false},
        {"a limit in KiB/s", {"Net.LimitRate=200"}, 200 * 1024, EProxyMode::System, {}, {}, {}, false},
        {"no limit", {"Net.LimitRate=0"}, 0, EProxyMode::System, {}, {}, {}, false},
        {"a limit that is no number", {"Net.LimitRate=fast"}, 0, EProxyMode::System, {}, {}, {}, false},
        {"no proxy", {"Net.ProxyMode=None"}, 0, EProxyMode::None, {}, {}, {}, false},
        {"an unknown mode is the system's", {"Net.ProxyMode=auto"}, 0, EProxyMode::System, {}, {}, {}, false},
        {"manual with user and password",
         {"Net.ProxyMode=manual", "Net.Proxy=socks5://gate:1080", "Net.ProxyUser=ann", "Net.ProxyPassword=pw"},
         0,
         EProxyMode::Manual,
         "socks5://gate:1080",
         "ann",
         "pw",
         false},
        {"a user in the address wins",
         {"Net.ProxyMode=manual", "Net.Proxy=http://bob:x@gate:3128", "Net.ProxyUser=ann", "Net.ProxyPassword=pw"},
         0,
         EProxyMode::Manual,
         "http://gate:3128",
         "bob",
         "x",
         false},
        {"manual without a usable address fails instead of going around it",
         {"Net.ProxyMode=manual", "Net.Proxy=gate"},
         0,
         EProxyMode::Manual,
         {},
         {},
         {},
         true},
        {"an address without the manual mode is not used",
         {"Net.Proxy=http://gate:3128"},
         0,
         EProxyMode::System,
         {},
         {},
         {},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TNameValueList values;
        for (const QString& line : row.Settings)
            values.Add(line);
        TKvSettings settings;
        settings.SetEngineLayers(&values, nullptr);
        // The rows run in sequence on the same global state and each expects every field.
        // ApplyTransferSettings must therefore rewrite all of them, for example clearing the
        // manual row's address and user before the next row.
        ApplyTransferSettings(settings);
        EXPECT_EQ(TransferRateLimiter().Rate(), row.Rate);
        const TTransferProxy proxy = DefaultTransferProxy();
        EXPECT_EQ(proxy.Mode, row.Mode);
        EXPECT_EQ(proxy.Address, row.Address);
        EXPECT_EQ(proxy.User, row.User);
        EXPECT_EQ(proxy.Password, row.Password);
        // Printing the problem text shows the reason when a row expected none, or expected one and
        // got a different outcome.
        EXPECT_EQ(!proxy.Problem.isEmpty(), row.Problem) << proxy.Problem.toStdString();
    }
}

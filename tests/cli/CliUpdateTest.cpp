// varnelo-cli update against the demo site playing the maker's update server: the request
// tells the server about the installation, an accepted reply brings the service information
// (so a fresh installation can search), a reply without the product word brings nothing.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "DemoSiteFixture.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace
{
using TestSupport::DemoSite;
using TestSupport::TProgramRun;

TProgramRun Cli(const QStringList& args)
{
    return TestSupport::RunProgram(QStringLiteral("varnelo-cli"), args);
}

QStringList ToUpdateServer()
{
    // Callers append the command with operator<<, as in ToUpdateServer() << "update".
    return {QStringLiteral("--set"), QStringLiteral("URL.Update=") + DemoSite().BaseUrl() + QStringLiteral("/update")};
}

TEST(CliUpdate, AnAcceptedReplyBringsTheServiceInformation)
{
    TestSupport::ResetDataFolders();
    // The demo site's update server is shared by every test in the process, so both settings are
    // fixed here rather than assumed.
    DemoSite().UpdateServer().SetAnswerWithoutWord(false);
    DemoSite().UpdateServer().SetLatestVersion(QStringLiteral("0.1.0.0"));
    // A fresh installation knows no site: searching fails.
    EXPECT_NE(Cli({QStringLiteral("search"), QStringLiteral("rain")}).ExitCode, 0);

    const TProgramRun update = Cli(ToUpdateServer() << QStringLiteral("update"));
    ASSERT_EQ(update.ExitCode, 0) << update.Err.toStdString();
    EXPECT_EQ(update.Out.trimmed(), QByteArray("this is the latest version"));
    // The request recorded last is the one this update run just sent.
    const QUrlQuery query(DemoSite().UpdateServer().Queries().last());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("ACTION")), QStringLiteral("Update"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("VER")), QStringLiteral("00010000"));
    // Only presence is checked for these, since their values depend on the machine and the
    // installation.
    for (const char* name : {"PID", "LANG", "DAY", "RUNTIME", "SVER", "WVER", "WLANG", "CHL"})
        EXPECT_TRUE(query.hasQueryItem(QLatin1String(name))) << name;

    const TProgramRun search = Cli({QStringLiteral("search"), QStringLiteral("rain")});
    EXPECT_EQ(search.ExitCode, 0) << search.Err.toStdString();

    DemoSite().UpdateServer().SetLatestVersion(QStringLiteral("0.2.0.0"));
    const TProgramRun newer = Cli(ToUpdateServer() << QStringLiteral("update"));
    EXPECT_EQ(newer.ExitCode, 0);
    EXPECT_TRUE(newer.Out.startsWith("newer version: Varnelo 0.2.0.0 is out")) << newer.Out.toStdString();
    EXPECT_TRUE(newer.Out.contains((DemoSite().BaseUrl() + QStringLiteral("/download")).toUtf8()));
    // Restored so later tests see the same server version this test started with.
    DemoSite().UpdateServer().SetLatestVersion(QStringLiteral("0.1.0.0"));
}

TEST(CliUpdate, AReplyWithoutTheProductWordBringsNothing)
{
    TestSupport::ResetDataFolders();
    DemoSite().UpdateServer().SetAnswerWithoutWord(true);
    const TProgramRun update = Cli(ToUpdateServer() << QStringLiteral("update"));
    // Restored right after the run, before any check, so later tests get the normal answer.
    DemoSite().UpdateServer().SetAnswerWithoutWord(false);
    EXPECT_EQ(update.ExitCode, 1);
    EXPECT_TRUE(update.Err.contains("not from the update server")) << update.Err.toStdString();
    EXPECT_NE(Cli({QStringLiteral("search"), QStringLiteral("rain")}).ExitCode, 0);
}

TEST(CliUpdate, NoServerAddressOrNoAnswerIsAFailure)
{
    TestSupport::ResetDataFolders();
    // After the reset no URL.Update is set, and the error message names that key.
    const TProgramRun none = Cli({QStringLiteral("update")});
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_TRUE(none.Err.contains("URL.Update")) << none.Err.toStdString();
    // The demo site serves nothing at /nothing, so the failure message carries the HTTP status
    // 404.
    const TProgramRun missing =
        Cli({QStringLiteral("--set"), QStringLiteral("URL.Update=") + DemoSite().BaseUrl() + QStringLiteral("/nothing"),
             QStringLiteral("update")});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Err.contains("404")) << missing.Err.toStdString();
}
} // namespace

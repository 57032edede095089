// varnelo-cli fetch against a running varnelo-demo-site, both as separate programs.
#include <memory>

#include <QDir>
#include <QTemporaryDir>

#include "DemoSiteFixture.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace
{
using TestSupport::TProgramRun;

class CliFetch : public ::testing::Test
{
protected:
    // The demo site runs once for the whole suite as a separate program. If it fails to start,
    // FBaseUrl stays empty and every test stops at its first ASSERT.
    static void SetUpTestSuite()
    {
        FSite = std::make_unique<TestSupport::TDemoSiteProgram>();
        if (FSite->Start())
            FBaseUrl = FSite->BaseUrl();
    }

    static void TearDownTestSuite() { FSite.reset(); }

    // Prepends the "fetch" subcommand to the given arguments and returns the run's exit code with
    // its captured stdout and stderr.
    static TProgramRun Fetch(const QStringList& args)
    {
        return TestSupport::RunProgram(QStringLiteral("varnelo-cli"), QStringList{QStringLiteral("fetch")} + args);
    }

    static inline std::unique_ptr<TestSupport::TDemoSiteProgram> FSite;
    static inline QString FBaseUrl;
};

TEST_F(CliFetch, FileAndTextArriveExactly)
{
    ASSERT_FALSE(FBaseUrl.isEmpty());
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("body.bin"));
    const TProgramRun file = Fetch({FBaseUrl + QStringLiteral("/bytes/123457"), QStringLiteral("-o"), out});
    EXPECT_EQ(file.ExitCode, 0) << file.Err.toStdString();
    // The file written with -o must equal the site's generated bytes exactly, not just in length.
    EXPECT_TRUE(TestSupport::ReadFile(out) == DemoBytes(0, 123457));

    const TProgramRun text =
        Fetch({FBaseUrl + QStringLiteral("/text/utf8"), QStringLiteral("--charset"), QStringLiteral("utf8")});
    EXPECT_EQ(text.ExitCode, 0) << text.Err.toStdString();
    EXPECT_EQ(text.Out, DemoSampleText(false).toUtf8());

    // Each --post value is form-encoded and the pairs are joined by "&": a space becomes "+" and
    // "&" inside a value becomes "%26". The echo path sends the body back, so stdout is
    // "a=b+c&x=%26".
    const TProgramRun post = Fetch({FBaseUrl + QStringLiteral("/echo"), QStringLiteral("--post"),
                                    QStringLiteral("a=b c"), QStringLiteral("--post"), QStringLiteral("x=&")});
    EXPECT_EQ(post.ExitCode, 0) << post.Err.toStdString();
    EXPECT_EQ(post.Out, QByteArray("a=b+c&x=%26"));
}

TEST_F(CliFetch, MediaFileMatchesTheSitesCopy)
{
    ASSERT_FALSE(FBaseUrl.isEmpty());
    TDemoSite site; // only to name the cached file the program serves
    const QString id = site.Songs().front().Id;
    // The site's cached copy of the song's mp4. An empty path makes the final check fail instead
    // of comparing two empty reads.
    const QString cached = site.MediaFile(id, QStringLiteral("mp4"));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("song.mp4"));
    const TProgramRun run = Fetch({FBaseUrl + QStringLiteral("/media/%1.mp4").arg(id), QStringLiteral("-o"), out});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(!cached.isEmpty() && TestSupport::ReadFile(out) == TestSupport::ReadFile(cached));
}

TEST_F(CliFetch, FailuresExitNonZeroWithAReason)
{
    ASSERT_FALSE(FBaseUrl.isEmpty());
    struct TRow
    {
        QStringList Args;
        int ExitCode;
        const char* InMessage;
    };
    QTemporaryDir dir;
    // Exit code 1 is for fetches that fail: an HTTP status, a reset connection, or a URL with
    // nothing after the host. Exit code 2 is for bad command lines. Every row must leave stdout
    // empty.
    const TRow rows[] = {
        {{FBaseUrl + QStringLiteral("/no/such/page")}, 1, "404"},
        {{FBaseUrl + QStringLiteral("/bytes/1000?fault=500"), QStringLiteral("-o"), dir.filePath(QStringLiteral("x"))},
         1,
         "500"},
        {{FBaseUrl + QStringLiteral("/bytes/1000?fault=reset"), QStringLiteral("-o"),
          dir.filePath(QStringLiteral("y"))},
         1,
         "fetch failed"},
        {{FBaseUrl}, 1, "No host"}, // no "/" after the host
        {{}, 2, "missing URL"},
        {{FBaseUrl, QStringLiteral("--charset"), QStringLiteral("ebcdic")}, 2, "unknown charset"},
    };
    for (const TRow& row : rows) {
        const TProgramRun run = Fetch(row.Args);
        const std::string name = row.Args.join(u' ').toStdString();
        EXPECT_EQ(run.ExitCode, row.ExitCode) << name;
        EXPECT_TRUE(run.Err.contains(row.InMessage)) << name << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << name;
    }
    // No output file may remain, even after a 500 or a reset that came after -o was given.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
// The reason of a failure is named: a short body as short, a silent server as stalled
// (with the stall limit set low for the run).
TEST_F(CliFetch, FailureReasonsAreNamed)
{
    ASSERT_FALSE(FBaseUrl.isEmpty());
    QTemporaryDir dir;
    const struct
    {
        const char* Path;
        const char* InMessage;
    } rows[] = {
        {"/bytes/1000?fault=short", "ended after"},
        {"/bytes/100000?fault=stallbody:30", "stalled"},
        {"/bytes/100000?fault=stall:30", "stalled"},
    };
    for (const auto& row : rows) {
        // --set comes before the fetch subcommand. The rows cover a body that ends early and a
        // server that stalls, both before the body starts and inside it.
        const TProgramRun run = TestSupport::RunProgram(QStringLiteral("varnelo-cli"),
                                                        {QStringLiteral("--set"), QStringLiteral("Net.StallTime=1"),
                                                         QStringLiteral("fetch"), FBaseUrl + QLatin1String(row.Path),
                                                         QStringLiteral("-o"), dir.filePath(QStringLiteral("f"))});
        EXPECT_EQ(run.ExitCode, 1) << row.Path;
        EXPECT_TRUE(run.Err.contains(QLatin1String(row.InMessage))) << row.Path << ": " << run.Err.toStdString();
    }
    // As with the other failures, a short or stalled body must leave no partial file behind.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
} // namespace

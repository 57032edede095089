// varnelo-cli's own argument handling: per-command help and usage errors, all before any
// work is done.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "ProgramRun.h"
#include "TestSupport.h"

namespace
{
using TestSupport::TProgramRun;

TProgramRun RunCli(const QStringList& args)
{
    return TestSupport::RunProgram(QStringLiteral("varnelo-cli"), args);
}

TEST(CliArguments, HelpPerCommandNamesItsOptions)
{
    const struct
    {
        const char* Command;
        QStringList Options;
    } rows[] = {
        {"categories", {"--html"}},
        {"convert", {"--bitrate", "--length", "--start", "--end", "IN", "OUT"}},
        {"get", {"--bitrate", "--dir", "--start", "--end", "ID"}},
        {"download", {"--max-tasks", "--list", "TASK"}},
        {"fetch", {"-o", "--charset", "--post", "URL"}},
        {"keywords", {"--page", "--html", "CATEGORYID"}},
        {"resolve", {"ID"}},
        {"search", {"--page", "--html", "KEYWORD"}},
        {"tag", {"--show", "--title", "--artist", "--album", "FILE"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Command);
        for (const char* help : {"--help", "-h"}) {
            const TProgramRun run = RunCli({QString::fromLatin1(row.Command), QString::fromLatin1(help)});
            EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            const QString out = QString::fromUtf8(run.Out);
            EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: varnelo-cli ") + QString::fromLatin1(row.Command) + u' '))
                << out.toStdString();
            for (const QString& option : row.Options)
                EXPECT_TRUE(out.contains(option)) << option.toStdString() << " in " << out.toStdString();
            EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
        }
    }
    const TProgramRun overview = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(overview.ExitCode, 0);
    EXPECT_TRUE(overview.Out.contains("COMMAND --help")) << overview.Out.toStdString();
}

// Help, the version and an unknown command make no data folder and count no run: help2man
// runs them while the package is built.
TEST(CliArguments, HelpAndVersionOpenNoSettings)
{
    const struct
    {
        QStringList Args;
        int ExitCode;
        const char* OutPattern;
    } rows[] = {
        {{"--version"}, 0, R"(^varnelo-cli \d+\.\d+\.\d+\n$)"},
        {{"--help"}, 0, R"(^Usage: varnelo-cli (.*\n)*Commands:\n(.*\n)*      --version  )"},
        {{"--set", "A=B", "get", "--help"}, 0, "^Usage: varnelo-cli get "},
        {{"get", "--bogus"}, 2, "^$"},
        {{"frobnicate"}, 2, "^$"},
    };
    for (const auto& row : rows) {
        const QString name = row.Args.join(u' ');
        SCOPED_TRACE(name.toStdString());
        const QString root = TestSupport::ResetDataFolders();
        const TProgramRun run = RunCli(row.Args);
        EXPECT_EQ(run.ExitCode, row.ExitCode) << run.Err.toStdString();
        const QString out = QString::fromUtf8(run.Out);
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(row.OutPattern)).match(out).hasMatch()) << out.toStdString();
        for (const char* folder : {"home/.local/share", "machine/var-lib"})
            EXPECT_EQ(QDir(root + u'/' + QLatin1String(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                      QStringList());
    }
}

// Each refusal exits 2 and names what was wrong.
TEST(CliArguments, UsageErrorsNameTheProblem)
{
    const struct
    {
        const char* Name;
        QStringList Args;
        const char* InMessage;
    } rows[] = {
        {"unknown long option", {"fetch", "http://h/", "--bogus"}, "bogus"},
        {"unknown short option", {"download", "-x", "http://h/a=b"}, "'x'"},
        {"unknown option of a search command", {"categories", "--page", "2"}, "page"},
        {"option of another command", {"tag", "f.mp3", "--bitrate", "3"}, "bitrate"},
        {"missing value at the end", {"search", "rain", "--page"}, "--page"},
        {"missing output name", {"fetch", "http://h/", "-o"}, "-o"},
        {"missing list name", {"download", "--list"}, "--list"},
        {"page not a number", {"keywords", "1", "--page", "two"}, "\"two\""},
        {"page zero", {"search", "rain", "--page", "0"}, "--page"},
        {"page beyond int", {"search", "rain", "--page", "99999999999"}, "99999999999"},
        {"max tasks negative", {"download", "--max-tasks", "-1", "http://h/a=b"}, "max-tasks"},
        {"max tasks with a unit", {"download", "--max-tasks", "3x", "http://h/a=b"}, "\"3x\""},
        {"bitrate not a number", {"convert", "in", "out.mp3", "--bitrate", "fast"}, "bitrate"},
        {"length negative", {"convert", "in", "out.mp3", "--length", "-3"}, "length"},
        {"start not a time", {"get", "abc", "--start", "soon"}, "The start is not a time"},
        {"end not a time", {"convert", "in", "out.mp3", "--end", "1:75"}, "The end is not a time"},
        {"end before the start", {"get", "abc", "--start", "2:10", "--end", "0:30"}, "The end must come after"},
        {"two URLs", {"fetch", "http://h/a", "http://h/b"}, "only one URL"},
        {"show with a title", {"tag", "--show", "f.mp3", "--title", "T"}, "--show"},
        {"no command", {}, "Usage"},
        {"unknown command", {"frobnicate"}, "frobnicate"},
        {"bad --set", {"--set", "NoEquals", "search", "x"}, "NoEquals"},
        {"limit rate not a number", {"--limit-rate", "fast", "search", "x"}, "\"fast\""},
        {"limit rate negative", {"--limit-rate", "-5", "search", "x"}, "--limit-rate"},
        {"limit rate with a unit", {"--limit-rate", "200k", "search", "x"}, "\"200k\""},
        {"proxy of another scheme", {"--proxy", "ftp://gate:21", "search", "x"}, "socks5://HOST:PORT"},
        {"proxy without a port", {"--proxy", "http://gate", "search", "x"}, "http://HOST:PORT"},
        {"proxy mode manual without address", {"--proxy", "manual", "search", "x"}, "--proxy"},
    };
    for (const auto& row : rows) {
        const TProgramRun run = RunCli(row.Args);
        const QByteArray said = run.Err + run.Out;
        EXPECT_EQ(run.ExitCode, 2) << row.Name << ": " << said.toStdString();
        EXPECT_TRUE(said.contains(row.InMessage)) << row.Name << ": " << said.toStdString();
    }
    // A refused proxy address is not repeated: it may hold a password.
    const TProgramRun run = RunCli({"--proxy", "ftp://ann:s3cret@gate:21", "search", "x"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_FALSE((run.Err + run.Out).contains("s3cret")) << run.Err.toStdString();
}
} // namespace

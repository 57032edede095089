/*
 * Runs one sub-command of the command-line tool and gives it a shared way to read options and
 * report to the user. RunCliCommand builds a fresh parser with a help option and lets the command
 * declare its options. After parsing it either prints help or calls Run with a TCliArgs wrapping
 * that parser. TCliArgs holds a reference to the parser, so it is usable only while
 * RunCliCommand's parser lives. Results go to stdout, while errors and rate-limited progress go to
 * stderr.
 */
#include "cli/CliCommand.h"

#include <cstdio>
#include <map>

#include <unistd.h>

#include <QElapsedTimer>

namespace
{
const QString KHelp = QStringLiteral("help");

QString HelpText(const TCliCommand& command, const QCommandLineParser& parser)
{
    // The parser's own first line names the program file; ours names the command.
    QString options = parser.helpText();
    // Removes up to and including the first line break; with none, indexOf gives -1 and nothing is
    // removed.
    options.remove(0, options.indexOf(u'\n') + 1);
    return QStringLiteral("Usage: varnelo-cli %1\n%2").arg(command.Synopsis, options).trimmed();
}
} // namespace

TCliArgs::TCliArgs(const QString& command, const QCommandLineParser& parser) : FCommand(command), FParser(parser) {}

int TCliArgs::UsageError(const QString& problem) const
{
    CliError(QStringLiteral("%1: %2 (see varnelo-cli %1 --help)").arg(FCommand, problem));
    return KCliUsageExit;
}

bool TCliArgs::Number(const QString& option, int minimum, int& value) const
{
    if (!IsSet(option))
        return true;
    bool ok = false;
    const int number = Value(option).toInt(&ok);
    // toInt fails on text such as "5s" or an empty value and on numbers beyond int, and both are
    // reported like a number below minimum.
    if (!ok || number < minimum) {
        UsageError(QStringLiteral("--%1 wants a whole number from %2 on, not \"%3\"")
                       .arg(option)
                       .arg(minimum)
                       .arg(Value(option)));
        return false;
    }
    value = number;
    return true;
}

bool TCliArgs::Span(TSongSpan& span) const
{
    const TSpanReading reading = ReadSongSpan(Value(QStringLiteral("start")), Value(QStringLiteral("end")), 0);
    if (reading.Refusal != ESpanRefusal::None) {
        UsageError(SpanRefusalText(reading.Refusal));
        return false;
    }
    span = reading.Span;
    return true;
}

QList<QCommandLineOption> SpanOptions()
{
    return {
        {QStringLiteral("start"),
         QStringLiteral(
             "Keeps the song from TIME on: m:ss, h:mm:ss or seconds, decimals allowed (default: its start)."),
         QStringLiteral("TIME")},
        {QStringLiteral("end"), QStringLiteral("Keeps the song up to TIME, written as --start (default: its end)."),
         QStringLiteral("TIME")},
    };
}

int RunCliCommand(const TCliCommand& command, const QStringList& args, const std::function<void()>& openSettings)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(command.Summary);
    parser.addOption(QCommandLineOption({QStringLiteral("h"), KHelp}, QStringLiteral("Shows this help.")));
    command.Declare(parser);
    const TCliArgs parsed(command.Name, parser);
    // The parser skips the first entry as the program's name.
    if (!parser.parse(QStringList{command.Name} + args))
        return parsed.UsageError(parser.errorText());
    if (parser.isSet(KHelp)) {
        CliPrint(HelpText(command, parser));
        return 0;
    }
    if (openSettings)
        openSettings();
    return command.Run(parsed);
}

void CliPrint(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void CliError(const QString& line)
{
    std::fputs(("varnelo-cli: " + line).toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

void CliProgress(const QString& line, bool done, int source)
{
    // A terminal's line is rewritten a few times a second; a log file or pipe gets a line a
    // second per source while work goes on, and every final line.
    static const bool terminal = ::isatty(STDERR_FILENO) != 0;
    static std::map<int, QElapsedTimer> sinceShown;
    QElapsedTimer& since = sinceShown[source];
    // The first call for a source starts its timer, and since its elapsed time is then near 0, a
    // first line that is not done is dropped.
    if (!since.isValid())
        since.start();
    // Final lines bypass the limit and do not restart the timer.
    if (!done) {
        if (since.elapsed() < (terminal ? 200 : 1000))
            return;
        since.restart();
    }
    if (!terminal) {
        std::fputs(line.toUtf8().constData(), stderr);
        std::fputc('\n', stderr);
        return;
    }
    // A carriage return plus the ANSI erase-to-end-of-line sequence overwrites the current
    // terminal line with the new text.
    std::fputs(("\r\033[K" + line).toUtf8().constData(), stderr);
    if (done)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

#pragma once

#include <functional>

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "common/SongSpan.h"

// The parsed arguments of one command, with that command's way of reporting usage errors.
class TCliArgs final
{
public:
    TCliArgs(const QString& command, const QCommandLineParser& parser);

    QStringList Positional() const { return FParser.positionalArguments(); }
    bool IsSet(const QString& option) const { return FParser.isSet(option); }
    QString Value(const QString& option) const { return FParser.value(option); }
    QStringList Values(const QString& option) const { return FParser.values(option); }
    // Reports "COMMAND: problem" and returns the exit code of a usage error.
    int UsageError(const QString& problem) const;
    // A whole-number option of at least minimum: value keeps its default when the option is
    // not given; false after reporting when the option's value is not such a number.
    bool Number(const QString& option, int minimum, int& value) const;
    // The part of the song of --start and --end (both optional): false after reporting why
    // they give none.
    bool Span(TSongSpan& span) const;

private:
    const QString FCommand;
    const QCommandLineParser& FParser;
};

// One sub-command of varnelo-cli.
struct TCliCommand
{
    QString Name;     // "fetch"
    QString Synopsis; // "fetch URL [-o FILE] ..."
    QString Summary;  // one line for the help text
    // Adds the command's options and positional arguments to its parser.
    std::function<void(QCommandLineParser& parser)> Declare;
    // Runs with the parsed arguments; returns the exit code.
    std::function<int(const TCliArgs& args)> Run;
};

// --start TIME and --end TIME, which TCliArgs::Span reads.
QList<QCommandLineOption> SpanOptions();

// The exit code of a usage error (unknown option, missing value, bad number, ...).
inline constexpr int KCliUsageExit = 2;

// Parses the arguments after the command name with the command's own parser and runs it:
// "-h"/"--help" prints the command's help and gives 0, a usage error gives KCliUsageExit.
// openSettings runs only when the command itself is about to run.
int RunCliCommand(const TCliCommand& command, const QStringList& args, const std::function<void()>& openSettings);

// Messages for the user: results go to stdout, progress and errors to stderr.
void CliPrint(const QString& line);
void CliError(const QString& line);
// Rewrites the current stderr line (progress), ending it with a line break when done. Lines
// that are not done are dropped when they come faster than a reader can follow, counted per
// source (a task's number), so that a fast task does not crowd out a slow one.
void CliProgress(const QString& line, bool done = false, int source = 0);

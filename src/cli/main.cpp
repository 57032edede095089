/*
 * Entry point of the command-line program. It peels global options off the front of the arguments
 * and turns them into setting assignments. Help, the version and an unknown command are answered
 * without touching the settings store, and a known command is handed to RunCliCommand with a
 * callback that installs the overrides and applies the transfer settings. Each Make...Command
 * function builds one TCliCommand holding a name, synopsis, summary, option declarer and runner.
 * AllCommands gathers them into one list, which serves both the usage text and the name lookup.
 * Usage problems exit with 2, help and version with 0, and a command with whatever RunCliCommand
 * returns.
 */
#include <vector>

#include <QCoreApplication>

#include "cli/CliCommand.h"
#include "common/NameValueList.h"
#include "framework/KvSettings.h"
#include "framework/KvTransferSettings.h"
#include "framework/KvVersion.h"
#include "net/TransferProxy.h"

// Each of these returns one subcommand's TCliCommand, built the way MakeUpdateCommand builds its
// own.
TCliCommand MakeCategoriesCommand();
TCliCommand MakeConvertCommand();
TCliCommand MakeDownloadCommand();
TCliCommand MakeFetchCommand();
TCliCommand MakeGetCommand();
TCliCommand MakeKeywordsCommand();
TCliCommand MakeResolveCommand();
TCliCommand MakeSearchCommand();
TCliCommand MakeTagCommand();
TCliCommand MakeUpdateCommand();

namespace
{
// The settings of a global option before COMMAND, as "Name=Value" lines; false after
// reporting a value the option does not take.
bool GlobalOptionSettings(const QString& option, const QString& value, QStringList& settings)
{
    // indexOf <= 0 rejects both a missing '=' (-1) and an empty name ("=x" gives 0), so a kept
    // assignment always has at least one character before its '='.
    if (option == u"--set") {
        if (value.indexOf(u'=') <= 0) {
            CliError(QStringLiteral("--set takes Name=Value, not \"%1\"").arg(value));
            return false;
        }
        settings << value;
        return true;
    }
    // Only a whole number from 0 to KMaxLimitRateKiB is taken: "512" becomes Net.LimitRate=512,
    // while "-1" or "1.5" is refused.
    if (option == u"--limit-rate") {
        bool ok = false;
        const qint64 kib = value.toLongLong(&ok);
        if (!ok || kib < 0 || kib > KMaxLimitRateKiB) {
            CliError(QStringLiteral("--limit-rate takes KiB per second (0 for no limit), not \"%1\"").arg(value));
            return false;
        }
        settings << QStringLiteral("Net.LimitRate=%1").arg(kib);
        return true;
    }
    // Any option that reaches this point is --proxy, since main passes only the three listed
    // names. A recognized mode other than Manual (such as "system" or "none") is stored
    // lowercased; any other value must parse as a manual proxy URL.
    const std::optional<EProxyMode> mode = ParseProxyMode(value);
    if (mode && *mode != EProxyMode::Manual) {
        settings << QStringLiteral("Net.ProxyMode=") + value.trimmed().toLower();
        return true;
    }
    if (!ParseManualProxy(value)) {
        // The value is not echoed: it may hold a password.
        CliError(QStringLiteral("--proxy takes http://HOST:PORT, socks5://HOST:PORT, \"system\" or \"none\""));
        return false;
    }
    // A manual proxy yields two assignments, the mode and the trimmed URL, so that the overrides
    // always carry both.
    settings << QStringLiteral("Net.ProxyMode=manual") << QStringLiteral("Net.Proxy=") + value.trimmed();
    return true;
}

// This order is the order of the usage text, and main takes the first command whose name matches.
std::vector<TCliCommand> AllCommands()
{
    return {
        MakeCategoriesCommand(), MakeConvertCommand(), MakeDownloadCommand(), MakeFetchCommand(), MakeGetCommand(),
        MakeKeywordsCommand(),   MakeResolveCommand(), MakeSearchCommand(),   MakeTagCommand(),   MakeUpdateCommand(),
    };
}

void PrintUsage(const std::vector<TCliCommand>& commands)
{
    CliPrint(
        QStringLiteral("Usage: varnelo-cli [--set Name=Value]... [--limit-rate KIBS] [--proxy URL] COMMAND [ARGS]"));
    CliPrint(QStringLiteral("Varnelo from a terminal: search the video site, download songs and turn them into\n"
                            "tagged MP3 files, with the desktop program's settings."));
    CliPrint(QString());
    CliPrint(QStringLiteral("Commands:"));
    // Each command shows its synopsis on one line and its summary indented beneath it.
    for (const TCliCommand& c : commands)
        CliPrint(QStringLiteral("  %1\n      %2").arg(c.Synopsis, c.Summary));
    CliPrint(QString());
    CliPrint(QStringLiteral("Options:\n"
                            "  --set Name=Value  use this value of a setting for this run (before COMMAND)\n"
                            "  --limit-rate KIBS all transfers together at most KIBS KiB/s (0: no limit;\n"
                            "                    setting Net.LimitRate)\n"
                            "  --proxy URL       every request through http://HOST:PORT or socks5://HOST:PORT\n"
                            "                    (a user and password may precede the host), \"system\" for\n"
                            "                    the environment's http_proxy and https_proxy, \"none\" for no\n"
                            "                    proxy (setting Net.ProxyMode and Net.Proxy)\n"
                            "  -h, --help        show this help and end\n"
                            "      --version     show the version and end"));
    CliPrint(QString());
    CliPrint(QStringLiteral("varnelo-cli COMMAND --help shows the options of one command.\n"
                            "Settings live in ~/.local/share/varnelo/ ($XDG_DATA_HOME/varnelo), or in\n"
                            "/var/lib/varnelo/ when that folder could be written at the first start: the same\n"
                            "folder as varnelo's. The exit code is 0 on success, 2 on a usage error, 130 or 143\n"
                            "after Ctrl-C or SIGTERM, 1 on any other failure."));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    // "--set Name=Value", and the options that stand for settings, go into the strongest
    // settings layer for this run; the name ends at the first "=".
    TNameValueList overrides;
    const QStringList globalOptions = {QStringLiteral("--set"), QStringLiteral("--limit-rate"),
                                       QStringLiteral("--proxy")};
    // Options are taken only as pairs at the very front. A global option after the command name
    // stays among the command's own arguments. A lone "--set" as the final argument is not
    // consumed and is then seen as an unknown command.
    while (args.size() >= 2 && globalOptions.contains(args.first())) {
        QStringList settings;
        if (!GlobalOptionSettings(args.at(0), args.at(1), settings))
            return 2;
        for (const QString& assignment : settings)
            overrides.Add(assignment);
        // Each pair is dropped so that the loop examines the next two arguments; a repeated --set
        // is added after the earlier one.
        args.remove(0, 2);
    }

    // Help, the version and an unknown command are answered without opening the settings, so
    // they make no data folder and count no run (help2man runs them at build time).
    const std::vector<TCliCommand> commands = AllCommands();
    // An empty command line prints the usage and exits with 2 as a usage error, whereas an
    // explicit -h or --help exits with 0.
    if (args.isEmpty() || args.first() == u"--help" || args.first() == u"-h") {
        PrintUsage(commands);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == u"--version") {
        CliPrint(ProgramVersionText(QStringLiteral("varnelo-cli")).trimmed());
        return 0;
    }
    // The settings store is opened only here, so only a real command opens it. The overrides
    // become the engine layer before ApplyTransferSettings reads the store, so --limit-rate and
    // --proxy reach the transfers.
    const auto openSettings = [&overrides] {
        if (!overrides.IsEmpty())
            SettingsStore().SetEngineLayers(&overrides, nullptr);
        ApplyTransferSettings(SettingsStore());
    };
    // The command name is removed from the list, and the remaining arguments belong to the
    // command.
    const QString name = args.takeFirst();
    for (const TCliCommand& c : commands)
        if (c.Name == name)
            return RunCliCommand(c, args, openSettings);
    CliError(QStringLiteral("unknown command \"%1\" (try --help)").arg(name));
    return 2;
}

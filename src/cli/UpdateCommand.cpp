// varnelo-cli update: the program's update check without its dialog. It asks the maker's
// server, stores what the reply carries (service information, banners, allowed settings)
// and prints the verdict.
#include <QDateTime>

#include "cli/CliCommand.h"
#include "framework/KvServerUrl.h"
#include "framework/KvSettings.h"
#include "framework/KvUpdateReply.h"
#include "net/SingleDownloader.h"

namespace
{
// The update command has no options, so nothing is declared on the parser.
void DeclareUpdate(QCommandLineParser&) {}

int RunUpdate(const TCliArgs& args)
{
    // Any positional argument is refused through UsageError before any network work starts.
    if (!args.Positional().isEmpty())
        return args.UsageError(QStringLiteral("no arguments, please"));
    TKvSettings& settings = SettingsStore();
    const QString url = MakerPageURL(QStringLiteral("Update"), true);
    // Case-insensitive, so an empty address or one with any other scheme stops here with exit code
    // 1 and no request is made.
    if (!url.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        CliError(QStringLiteral("update: no update server address (set URL.Update)"));
        return 1;
    }

    TSingleDownloader sd;
    sd.URL = url;
    sd.HttpCharset = THttpCharset::KAnsi;
    sd.WaitThread = true;
    QString text;
    // answered records whether OnDoneString ran during GetString; if it did not, the downloader's
    // last error is reported.
    bool answered = false;
    sd.OnDoneString = [&](TSingleDownloader*, const QString& result) {
        text = result;
        answered = true;
    };
    // Only the part before '?' is shown, so query parameters never appear in the progress text.
    CliProgress(QStringLiteral("asking %1 ...").arg(url.section(u'?', 0, 0)), true);
    sd.GetString();
    if (!answered) {
        CliError(QStringLiteral("update: no answer: ") + sd.LastError().Text);
        return 1;
    }

    // ApplyUpdateReply is called before Accepted is checked here. Refused remote changes are
    // printed next, and only then does an unaccepted reply end with exit code 1.
    const TUpdateReply reply = ParseUpdateReply(text, settings.GetSettingString(QStringLiteral("App.MagicWord")));
    ApplyUpdateReply(reply, settings, QDateTime::currentDateTimeUtc());
    for (const QString& refused : reply.Refused)
        CliError(QStringLiteral("update: remote change refused: ") + refused);
    if (!reply.Accepted) {
        CliError(QStringLiteral("update: the answer is not from the update server (no product word)"));
        return 1;
    }
    CliProgress(QStringLiteral("stored %1 settings from the server").arg(reply.Settings.size()), true);
    // Result 1 prints Info, followed by the page after a space when there is one. Result 0 means
    // the version is current, and any other value prints "no verdict" but still exits with 0.
    if (reply.Result == 1)
        CliPrint(QStringLiteral("newer version: %1%2")
                     .arg(reply.Info, reply.Page.isEmpty() ? QString() : u' ' + reply.Page));
    else if (reply.Result == 0)
        CliPrint(QStringLiteral("this is the latest version"));
    else
        CliPrint(QStringLiteral("no verdict"));
    return 0;
}
} // namespace

TCliCommand MakeUpdateCommand()
{
    return {QStringLiteral("update"), QStringLiteral("update"),
            QStringLiteral("asks the maker's update server (URL.Update): prints the verdict and stores the "
                           "service information and settings the reply carries"),
            &DeclareUpdate, &RunUpdate};
}

// varnelo-cli resolve: a video identifier to its stream address, with the resolver set up
// from the service-information settings as the player and the download list set it up.
#include <QEventLoop>

#include "cli/CliCommand.h"
#include "framework/KvSettings.h"
#include "video/YoutubeFLVGet.h"

namespace
{
QString ReadSetting(const QString& name)
{
    return SettingsStore().GetSettingString(name);
}

void DeclareResolve(QCommandLineParser& parser)
{
    parser.addPositionalArgument(QStringLiteral("ID"),
                                 QStringLiteral("The video identifier (after \"--\" when it starts with \"-\")."));
}

int RunResolve(const TCliArgs& args)
{
    // A single identifier is required, and one starting with "-" must follow "--" so that the
    // parser does not take it for an option.
    if (args.Positional().size() != 1)
        return args.UsageError(QStringLiteral("one video identifier, please"));
    TYoutubeFLVGet flv;
    flv.YoutubeID = args.Positional().first();
    // The service information is read from the settings store through ReadSetting just before each
    // get, rather than once here.
    flv.OnBeforeGet = [](TYoutubeFLVGet* sender) { sender->ApplyServiceInfo(&ReadSetting); };

    QEventLoop loop;
    // rc turns to 0 only in OnURIGot, and each handler that ends the run quits the loop, so any
    // failure path leaves exit code 1.
    int rc = 1;
    flv.OnURIGot = [&](const QString& url, int) {
        CliPrint(url);
        rc = 0;
        loop.quit();
    };
    flv.OnBadResponse = [&](const QString& msg) {
        // The watch page's key list falls back to the video information by itself.
        if (flv.Method == KFromWatch) {
            CliProgress(QStringLiteral("no token on the watch page, asking for the video information"), true);
            return;
        }
        CliError(QStringLiteral("resolve failed: the answer holds no token:\n") + msg.trimmed());
        loop.quit();
    };
    flv.OnResolveFailed = [&](const QString& reason) {
        CliError(QStringLiteral("resolve failed: ") + reason);
        // The hint is added only when both GetInfoURL and WatchURL are empty.
        if (ReadSetting(QStringLiteral("GetInfoURL")).isEmpty() && ReadSetting(QStringLiteral("WatchURL")).isEmpty())
            CliError(QStringLiteral("(no service information: set WatchURL, GetInfoURL, ... with --set Name=Value)"));
        loop.quit();
    };
    CliProgress(QStringLiteral("resolving %1 ...").arg(flv.YoutubeID), true);
    flv.Get();
    // The handlers above run while this loop processes events, and rc is read only after one of
    // them has quit it.
    loop.exec();
    return rc;
}
} // namespace

TCliCommand MakeResolveCommand()
{
    return {QStringLiteral("resolve"), QStringLiteral("resolve ID"),
            QStringLiteral("the stream address of a video, found with the service-information settings "
                           "(WatchURL, GetInfoURL, FLVGetVideoURI, GetMethod, WatchPattern, ...)"),
            &DeclareResolve, &RunResolve};
}

// varnelo-cli get: the program's download chain without its windows. Each video becomes a
// task record and a task, the scheduler downloads at most N at once, each finished download
// is converted to MP3 and tagged, with the video's picture as its cover, as the dialog's OK
// does in the program.
#include <map>

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "app/uPrepareDownloadRules.h"
#include "cli/CliCommand.h"
#include "download/DownloadList.h"
#include "download/LibraryHistory.h"
#include "download/TaskStatusText.h"
#include "framework/KvSettings.h"
#include "video/YoutubeFLVGet.h"

namespace
{
// Reads a service-information string from the settings store, and it is also handed to each
// resolver as its lookup.
QString Setting(const QString& name)
{
    return SettingsStore().GetSettingString(name);
}

void DeclareGet(QCommandLineParser& parser)
{
    parser.addPositionalArgument(QStringLiteral("ID"),
                                 QStringLiteral("Video identifiers, each as ID, ID=TITLE or ID=TITLE=ARTIST."),
                                 QStringLiteral("ID[=TITLE[=ARTIST]]..."));
    parser.addOptions({
        {QStringLiteral("bitrate"), QStringLiteral("MP3 bit rate in kbit/s: 64, 128, 192 or 320 (default 128)."),
         QStringLiteral("KBITS")},
        {QStringLiteral("title"), QStringLiteral("The title of IDs given without one (default: the ID)."),
         QStringLiteral("TITLE")},
        {QStringLiteral("artist"), QStringLiteral("The artist tag."), QStringLiteral("ARTIST")},
        {QStringLiteral("album"), QStringLiteral("The album tag."), QStringLiteral("ALBUM")},
        {QStringLiteral("dir"), QStringLiteral("Where the MP3 files go (default: the current folder)."),
         QStringLiteral("DIR")},
        {QStringLiteral("name-template"),
         QStringLiteral("File names from %title%, %artist%, %album% and %track%; a / makes folders below DIR "
                        "(setting Settings.NameTemplate; default: the title)."),
         QStringLiteral("TEMPLATE")},
        {QStringLiteral("max-tasks"), QStringLiteral("Downloads at once (default 3)."), QStringLiteral("N")},
        {QStringLiteral("no-cover"), QStringLiteral("Leave out the video's picture as the cover.")},
        {QStringLiteral("no-stream"),
         QStringLiteral("Convert each song after its download, not while it arrives (setting Convert.Streaming).")},
        {QStringLiteral("even-volume"),
         QStringLiteral("Bring each song to the ReplayGain loudness (-18 LUFS, true peak at most -1 dBTP) before it "
                        "is encoded (setting Convert.EvenVolume).")},
        {QStringLiteral("skip-existing"),
         QStringLiteral("Skip songs of the library history whose MP3 file is still where it was saved.")},
    });
    parser.addOptions(SpanOptions());
}

int RunGet(const TCliArgs& args)
{
    // Defaults of 128 kbit/s and three downloads at once stand when the options are absent, and
    // the three checks run in order and stop at the first failure.
    int bitrate = 128;
    int maxTasks = 3;
    TSongSpan span;
    if (!args.Number(QStringLiteral("bitrate"), 1, bitrate) || !args.Number(QStringLiteral("max-tasks"), 1, maxTasks) ||
        !args.Span(span))
        return KCliUsageExit;
    // Number only ensures a positive bit rate; this narrows it to the four offered rates, so 160
    // is a usage error.
    if (bitrate != 64 && bitrate != 128 && bitrate != 192 && bitrate != 320)
        return args.UsageError(QStringLiteral("--bitrate takes 64, 128, 192 or 320"));
    if (args.Positional().isEmpty())
        return args.UsageError(QStringLiteral("give at least one video identifier"));
    // Without a DownloadURL setting no song can be added, so the run ends before anything is
    // created.
    const QString downloadURL = Setting(QStringLiteral("DownloadURL"));
    if (downloadURL.isEmpty()) {
        CliError(QStringLiteral("get: no service information (DownloadURL); run \"varnelo-cli update\" first"));
        return 1;
    }
    // The folder is absolute and ends with "/", e.g. --dir out run from /tmp gives "/tmp/out/",
    // and mkpath creates it with any missing parents.
    const QString folder =
        QDir(args.IsSet(QStringLiteral("dir")) ? args.Value(QStringLiteral("dir")) : QDir::currentPath())
            .absolutePath() +
        u'/';
    if (!QDir().mkpath(folder)) {
        CliError(QStringLiteral("get: cannot create %1").arg(folder));
        return 1;
    }

    // A given template is trimmed; otherwise the stored one is used, and an empty result falls
    // back to %title% when names are made below.
    const QString nameTemplate = args.IsSet(QStringLiteral("name-template"))
                                     ? args.Value(QStringLiteral("name-template")).trimmed()
                                     : StoredNameTemplate(SettingsStore());

    TTaskSession session;
    session.KeepHistoryIn(LibraryHistoryFile(SettingsStore()));
    QObject::connect(&session, &TTaskSession::historyWriteFailed, [](const QString& reason) {
        CliError(QStringLiteral("get: cannot record the song in the library history: ") + reason);
    });
    session.SetMaxTasks(maxTasks);
    session.SetResolverSetup([](TYoutubeFLVGet* resolver) { resolver->ApplyServiceInfo(&Setting); });
    TTaskConversion& conversion = session.Conversion();
    conversion.RemoveTemporaryFiles = true;
    conversion.WithCover = !args.IsSet(QStringLiteral("no-cover"));
    conversion.ReadSettings(SettingsStore());
    // These options adjust what ReadSettings loaded: --no-stream can only turn streaming off and
    // --even-volume can only turn even volume on.
    conversion.Streaming = conversion.Streaming && !args.IsSet(QStringLiteral("no-stream"));
    conversion.EvenVolume = conversion.EvenVolume || args.IsSet(QStringLiteral("even-volume"));
    // One line per task and step; the run ends when every task has its MP3 or has failed.
    std::map<QString, bool> done; // by save path: written and tagged
    QEventLoop loop;
    // settle prints a task's final line and records its outcome, and once the map holds as many
    // entries as the session has tasks, the loop quits. A path settled twice keeps one entry with
    // the last outcome.
    const auto settle = [&](const QString& savePath, bool ok, const QString& line) {
        CliProgress(line, true);
        done[savePath] = ok;
        if (static_cast<int>(done.size()) == session.Count())
            loop.quit();
    };
    QObject::connect(&session, &TTaskSession::taskChanged, [&](int row, TTaskSession::TChanges changes) {
        const TDownloadItem& task = *session.Task(row);
        const TUrlInfo& info = task.Record;
        // Byte progress is rate-limited per row, and the other lines are final.
        if (changes & TTaskSession::EChange::Progress)
            CliProgress(
                QStringLiteral("[%1] %2").arg(info.Id, TransferProgressText(task.BytesReaded(), task.TotalSize(),
                                                                            task.Speed(), task.SecondsLeft())),
                false, row);
        if (changes & TTaskSession::EChange::RetryWait)
            CliProgress(QStringLiteral("[%1] %2").arg(info.Id, RetryWaitText(task.RetryWait())), true);
        // Only conversion changes go on to the switch below.
        if (!(changes & TTaskSession::EChange::Conversion))
            return;
        switch (task.Conversion) {
        case EConversionState::Alongside:
            CliProgress(QStringLiteral("[%1] converting while it arrives (%2)").arg(info.Id, task.ConversionError.Text),
                        true);
            break;
        case EConversionState::None:
            // A conversion alongside was dropped: said only of a download that goes on.
            if (task.DownloadState() == KDownloading || task.DownloadState() == KBeforeConnecting)
                CliProgress(QStringLiteral("[%1] converting after the download").arg(info.Id), true);
            break;
        case EConversionState::Converting:
            CliProgress(QStringLiteral("[%1] downloaded, converting to %2").arg(info.Id, info.SavePath), true);
            break;
        case EConversionState::Failed:
            break;
        }
    });
    // A finished task counts as written and tagged.
    QObject::connect(&session, &TTaskSession::taskFinished, [&](int row) {
        const TUrlInfo& info = session.Task(row)->Record;
        settle(info.SavePath, true, QStringLiteral("[%1] wrote %2").arg(info.Id, info.SavePath));
    });
    QObject::connect(&session, &TTaskSession::taskFailed, [&](int row) {
        const TDownloadItem& task = *session.Task(row);
        const TUrlInfo& info = task.Record;
        // A failed conversion and a failed download are told apart by the task's conversion state,
        // and each is reported with its own error text.
        if (task.Conversion == EConversionState::Failed)
            settle(
                info.SavePath, false,
                QStringLiteral("[%1] conversion failed: %2").arg(info.Id, ConversionErrorLine(task.ConversionError)));
        else
            settle(info.SavePath, false, QStringLiteral("[%1] failed: %2").arg(info.Id, task.LastError().Text));
    });
    // varnelo empties the shared temporary folder when it ends; this run's files lie in a
    // folder of their own inside it, which that leaves alone, removed when the run ends.
    const QTemporaryDir runFolder(GetDownloadTempDir(SettingsStore()) + QStringLiteral("varnelo-cli-XXXXXX"));
    // A folder that cannot be made ends the run before any task is added.
    if (!runFolder.isValid()) {
        CliError(QStringLiteral("get: cannot create a temporary folder: ") + runFolder.errorString());
        return 1;
    }
    const QString tempDir = runFolder.path() + u'/';
    // The library history is read only for --skip-existing; otherwise the list is empty and no
    // identifier is skipped.
    const QList<TLibraryRecord> library =
        args.IsSet(QStringLiteral("skip-existing")) ? LibraryRecords(SettingsStore()) : QList<TLibraryRecord>();
    int refused = 0;
    int skipped = 0;
    for (const QString& argument : args.Positional()) {
        TUrlInfo info;
        info.Action = UA_DOWNLOAD;
        // ID, ID=TITLE or ID=TITLE=ARTIST.
        info.Id = argument.section(u'=', 0, 0);
        // A song is skipped only when the history has its identifier and its file still exists, so
        // a recorded song whose file is gone is fetched again. Skips are counted apart and do not
        // fail the run.
        if (const std::optional<TLibraryEntry> entry = FindInLibrary(library, info.Id); entry && entry->FileExists) {
            CliProgress(QStringLiteral("[%1] already in your library: %2").arg(info.Id, entry->Record.Path), true);
            ++skipped;
            continue;
        }
        // The title comes from the argument, then --title, then the identifier. So "abc=Song"
        // gives "Song", "abc" without --title gives "abc", and "abc=" gives an empty title.
        info.Title = argument.contains(u'=')               ? argument.section(u'=', 1, 1)
                     : args.IsSet(QStringLiteral("title")) ? args.Value(QStringLiteral("title"))
                                                           : info.Id;
        // Everything after the second "=" is the artist, so "abc=Song=A=B" gives artist "A=B";
        // with fewer "=", the --artist option is used, which is empty when absent.
        info.Artist = argument.count(u'=') >= 2 ? argument.section(u'=', 2) : args.Value(QStringLiteral("artist"));
        info.Album = args.Value(QStringLiteral("album"));
        info.Bitrate = bitrate;
        info.Span = span;
        info.ConvertType = QStringLiteral(".mp3");
        // The name is expanded from the template with the song's title, artist and album and an
        // empty track, then joined to the folder with the .mp3 suffix.
        const QString name = ExpandNameTemplate(nameTemplate.isEmpty() ? QStringLiteral("%title%") : nameTemplate,
                                                {info.Title, info.Artist, info.Album, {}});
        info.SavePath = SaveToFullPath(folder, name, info.ConvertType);
        FixTaskPaths(info, session.List(), tempDir);
        // A refused task is counted so that the totals below still include it and the exit code
        // becomes 1.
        if (!session.AddSong(downloadURL, info)) {
            CliError(QStringLiteral("get: %1 is already being fetched").arg(info.Id));
            ++refused;
        }
    }

    // With no task added, for example when all were skipped, the loop is not entered, since no
    // settle call could ever quit it.
    if (session.Count() > 0)
        loop.exec();

    int written = 0;
    // written counts the successful entries of done, one per save path.
    for (const auto& [path, ok] : done)
        written += ok ? 1 : 0;
    // The total counts added and refused tasks, with skipped ones listed apart, e.g. "2 of 3 songs
    // written, 1 skipped: already in your library".
    QString summary = QStringLiteral("%1 of %2 songs written").arg(written).arg(session.Count() + refused);
    if (skipped > 0)
        summary += QStringLiteral(", %1 skipped: already in your library").arg(skipped);
    CliPrint(summary);
    // Success needs every added task written and none refused, so skips alone still give 0.
    return written == session.Count() && refused == 0 ? 0 : 1;
}
} // namespace

TCliCommand MakeGetCommand()
{
    return {
        QStringLiteral("get"),
        QStringLiteral("get ID[=TITLE[=ARTIST]]... [--bitrate N] [--title T] [--artist A] [--album B] [--dir DIR] "
                       "[--name-template T] [--max-tasks N] [--no-cover] [--no-stream] [--even-volume] "
                       "[--start TIME] [--end TIME] [--skip-existing]"),
        QStringLiteral("the whole chain for videos of the site: resolve, download (N at once), convert to "
                       "MP3 and tag (with the video's picture as the cover), as the program's download dialog does"),
        &DeclareGet, &RunGet};
}

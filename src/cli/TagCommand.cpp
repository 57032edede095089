// varnelo-cli tag: shows or changes the title, artist and album of an MP3 file through
// TagLib, keeping every other frame and the audio as they are.
#include <QFileInfo>

#include "cli/CliCommand.h"
#include "cli/TagLibTags.h"

namespace
{
const QString KTitle = QStringLiteral("title");
const QString KArtist = QStringLiteral("artist");
const QString KAlbum = QStringLiteral("album");

int ShowTags(const QString& fileName)
{
    // An empty list is the only sign that the file could not be read.
    const QStringList lines = DescribeTags(fileName);
    if (lines.isEmpty()) {
        CliError(QStringLiteral("cannot read %1").arg(fileName));
        return 1;
    }
    for (const QString& line : lines)
        CliPrint(line);
    return 0;
}

std::optional<QString> Given(const TCliArgs& args, const QString& option)
{
    // An option that is absent becomes nullopt, while one given as an empty string stays an empty
    // string and so counts as a change.
    return args.IsSet(option) ? std::optional<QString>(args.Value(option)) : std::nullopt;
}

void DeclareTag(QCommandLineParser& parser)
{
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The MP3 file."));
    parser.addOptions({
        {QStringLiteral("show"), QStringLiteral("Prints the tags instead of writing them.")},
        {KTitle, QStringLiteral("The title to write."), QStringLiteral("T")},
        {KArtist, QStringLiteral("The artist to write."), QStringLiteral("A")},
        {KAlbum, QStringLiteral("The album to write."), QStringLiteral("B")},
    });
}

int RunTag(const TCliArgs& args)
{
    const QStringList files = args.Positional();
    if (files.size() != 1)
        return args.UsageError(files.isEmpty() ? QStringLiteral("tag needs a FILE")
                                               : QStringLiteral("one FILE, please"));
    const QString file = files.first();
    const TTagChanges changes{Given(args, KTitle), Given(args, KArtist), Given(args, KAlbum)};
    const bool anyChange = changes.Title || changes.Artist || changes.Album;
    // --show together with any field to write is a usage error rather than a write.
    if (args.IsSet(QStringLiteral("show"))) {
        if (anyChange)
            return args.UsageError(QStringLiteral("--show writes nothing; leave out --title, --artist and --album"));
        return ShowTags(file);
    }
    if (!anyChange)
        return args.UsageError(QStringLiteral("nothing to write: give --title, --artist or --album (or --show)"));
    // The file's existence is checked only on the write path; the show path relies on DescribeTags
    // returning no lines instead.
    if (!QFileInfo(file).isFile()) {
        CliError(QStringLiteral("no such file: %1").arg(file));
        return 1;
    }
    // ChangeTags returns an empty string on success and the message to report otherwise.
    const QString problem = ChangeTags(file, changes);
    if (!problem.isEmpty()) {
        CliError(problem);
        return 1;
    }
    return 0;
}
} // namespace

TCliCommand MakeTagCommand()
{
    // The usage line lists the two forms: writing any of the three fields, or printing the tags
    // with --show.
    return {QStringLiteral("tag"), QStringLiteral("tag FILE [--title T] [--artist A] [--album B] | tag --show FILE"),
            QStringLiteral("changes only the given fields (ID3v2, version kept, 2.2 becomes 2.3, and ID3v1), "
                           "keeping every other frame and the audio; or prints the tags"),
            DeclareTag, RunTag};
}

// varnelo-cli fetch: one TSingleDownloader request from the terminal.
#include <cstdio>

#include <QFileInfo>

#include "cli/CliCommand.h"
#include "common/NameValueList.h"
#include "net/SingleDownloader.h"

namespace
{
// Holds the checked arguments, with Charset defaulting to ANSI as the help text says.
struct TFetchArgs
{
    QString URL;
    QString FileName;
    THttpCharset Charset = THttpCharset::KAnsi;
    TNameValueList PostValues;
};

void DeclareFetch(QCommandLineParser& parser)
{
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("The address to request."));
    parser.addOptions({
        {QStringLiteral("o"), QStringLiteral("Saves the body into FILE instead of printing the text."),
         QStringLiteral("FILE")},
        {QStringLiteral("charset"), QStringLiteral("How the text is decoded: ansi (default), unicode or utf8."),
         QStringLiteral("CHARSET")},
        {QStringLiteral("post"), QStringLiteral("Sends a POST form value (repeatable)."), QStringLiteral("Name=Value")},
    });
}

// Returns an error text, empty when the arguments are fine.
QString ReadFetchArgs(const TCliArgs& args, TFetchArgs& out)
{
    // Exactly one URL is needed, so none or several give a usage error.
    const QStringList positional = args.Positional();
    if (positional.isEmpty())
        return QStringLiteral("missing URL");
    if (positional.size() > 1)
        return QStringLiteral("only one URL, please");
    out.URL = positional.first();
    out.FileName = args.Value(QStringLiteral("o"));
    for (const QString& value : args.Values(QStringLiteral("post"))) {
        // Only the presence of "=" is checked, so "a=" with an empty value passes and the whole
        // text goes to PostValues.Add.
        if (!value.contains(u'='))
            return QStringLiteral("--post wants Name=Value, not \"%1\"").arg(value);
        out.PostValues.Add(value);
    }
    const QString charset = args.Value(QStringLiteral("charset"));
    // ansi is chosen when --charset is absent, and values are matched case-sensitively, so "UTF8"
    // is refused.
    if (!args.IsSet(QStringLiteral("charset")) || charset == u"ansi")
        out.Charset = THttpCharset::KAnsi;
    else if (charset == u"unicode")
        out.Charset = THttpCharset::KUnicode;
    else if (charset == u"utf8")
        out.Charset = THttpCharset::KUTF8;
    else
        return QStringLiteral("unknown charset \"%1\" (ansi, unicode or utf8)").arg(charset);
    return QString();
}

int RunFetch(const TCliArgs& arguments)
{
    TFetchArgs args;
    const QString problem = ReadFetchArgs(arguments, args);
    if (!problem.isEmpty())
        return arguments.UsageError(problem);

    TSingleDownloader sd;
    sd.URL = args.URL;
    // An empty -o means the text is printed; otherwise the file path is made absolute against the
    // current folder.
    sd.FileName = args.FileName.isEmpty() ? QString() : QFileInfo(args.FileName).absoluteFilePath();
    sd.HttpCharset = args.Charset;
    sd.WaitThread = true;
    if (!args.PostValues.IsEmpty())
        sd.SetPostValues(args.PostValues);

    bool progressShown = false;
    sd.OnProgress = [&](TSingleDownloaderThread*, int total, int received) {
        progressShown = true;
        CliProgress(total > 0 ? QStringLiteral("%1 of %2 bytes").arg(received).arg(total)
                              : QStringLiteral("%1 bytes").arg(received));
    };
    // rc stays 1 unless a done callback runs, and the error callback leaves it at 1.
    int rc = 1;
    sd.OnDoneString = [&](TSingleDownloader*, const QString& text) {
        rc = 0;
        const QByteArray bytes = text.toUtf8();
        // The text is written as UTF-8 bytes as received, with no line break added, unlike
        // CliPrint.
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    };
    sd.OnDoneFile = [&](TSingleDownloader*, const QString& fileName, int size) {
        rc = 0;
        // The final "saved" line ends the progress line itself, so no extra line break is needed
        // afterwards.
        progressShown = false;
        CliProgress(QStringLiteral("saved %1 (%2 bytes)").arg(fileName, QString::number(size)), true);
    };
    sd.OnError = [&](TSingleDownloader* sender) {
        // A shown progress line is closed with an empty final line so that the error starts on a
        // line of its own.
        if (progressShown)
            CliProgress(QString(), true);
        progressShown = false;
        CliError(QStringLiteral("fetch failed: %1 (%2)").arg(args.URL, sender->LastError().Text));
    };

    if (sd.FileName.isEmpty())
        sd.GetString();
    else
        sd.GetFile();
    // Closes a progress line left open, for instance by a text download whose done callback writes
    // to stdout without ending the stderr line.
    if (progressShown)
        CliProgress(QString(), true);
    return rc;
}
} // namespace

TCliCommand MakeFetchCommand()
{
    return {QStringLiteral("fetch"),
            QStringLiteral("fetch URL [-o FILE] [--charset ansi|unicode|utf8] [--post Name=Value ...]"),
            QStringLiteral("one HTTP request: the text to stdout, or the body into FILE"), &DeclareFetch, &RunFetch};
}

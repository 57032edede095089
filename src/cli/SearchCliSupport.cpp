/*
 * Helpers that the search, categories and keywords commands share. They declare and read --page
 * and --html into TSearchCliOptions, fetch one page as UTF-8 text, make scraped text fit a
 * terminal line, and write a rendered page through TAtomicFile. DecodedSiteText builds on
 * PrintableText, so both end in the same character replacement.
 */
#include "cli/SearchCliSupport.h"

#include "cli/CliCommand.h"
#include "common/AtomicFile.h"
#include "common/UrlFunctions.h"
#include "net/SingleDownloader.h"

namespace
{
const QString KPage = QStringLiteral("page");
const QString KHtml = QStringLiteral("html");
} // namespace

void DeclareSearchCliOptions(QCommandLineParser& parser, bool withPage)
{
    if (withPage)
        parser.addOption({KPage, QStringLiteral("Which page of the list (default 1)."), QStringLiteral("N")});
    parser.addOption({KHtml, QStringLiteral("Also writes the page as the program shows it."), QStringLiteral("FILE")});
}

bool ReadSearchCliOptions(const TCliArgs& args, TSearchCliOptions& out)
{
    out.Positional = args.Positional();
    out.HtmlFile = args.Value(KHtml);
    // Page is 1 unless --page is given, and the result of args.Number alone decides success.
    return args.Number(KPage, 1, out.Page);
}

bool FetchPageText(const QString& url, QString& text, QString& errorText)
{
    TSingleDownloader sd;
    sd.URL = url;
    sd.HttpCharset = THttpCharset::KUTF8;
    sd.UseCache = false;
    sd.AcceptTypes = QStringLiteral("*/*");
    sd.WaitThread = true;
    bool done = false;
    sd.OnDoneString = [&](TSingleDownloader*, const QString& result) {
        text = result;
        done = true;
    };
    sd.GetString();
    // done is true only when OnDoneString ran during GetString; otherwise the downloader's
    // LastError text goes into errorText.
    if (!done)
        errorText = QStringLiteral("cannot fetch %1: %2").arg(url, sd.LastError().Text);
    return done;
}

QString PrintableText(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Tab and newline are below 0x20, so they are replaced too; "a\tb" becomes "a", U+FFFD,
        // "b", which keeps the tab-separated columns intact.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            c = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QString DecodedSiteText(const QString& text)
{
    // Decoding comes first, so a control character written as a reference still reaches
    // PrintableText as a character and is replaced.
    return PrintableText(DecodeHTMLEntities(text, EEntityMode::Lenient));
}

bool WriteHtmlFile(const QString& fileName, const QString& html)
{
    TAtomicFile file;
    // The steps short-circuit: a failed Open skips Write and Commit, and a failed Write skips
    // Commit.
    if (file.Open(fileName) && file.Write(html.toUtf8()) && file.Commit())
        return true;
    CliError(QStringLiteral("cannot write %1: %2").arg(fileName, file.ErrorText()));
    return false;
}

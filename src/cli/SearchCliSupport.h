#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

class TCliArgs;

// What the search, categories and keywords commands share: their options, fetching one
// page the way the centre view does, and writing a rendered page.

struct TSearchCliOptions
{
    QStringList Positional;
    int Page = 1;
    QString HtmlFile;
};

// Adds "--page N" (when withPage) and "--html FILE".
void DeclareSearchCliOptions(QCommandLineParser& parser, bool withPage);
// Reads them and the positional arguments; false after reporting a usage error.
bool ReadSearchCliOptions(const TCliArgs& args, TSearchCliOptions& out);
// Fetches a page as UTF-8 text with TSingleDownloader; false with errorText on failure.
bool FetchPageText(const QString& url, QString& text, QString& errorText);
// Text from the site as a terminal line may show it: control characters (C0, DEL, C1 and
// the line separators), which a terminal would obey and which would split the output's
// lines and columns, become U+FFFD.
QString PrintableText(const QString& text);
// Scraped text the window shows decoded (titles, running times, keywords) as a terminal
// line shows it: its character references decoded as the window decodes them, then
// PrintableText, so a control character written as a reference is replaced too.
QString DecodedSiteText(const QString& text);
// Writes the page atomically; false after reporting the problem.
bool WriteHtmlFile(const QString& fileName, const QString& html);

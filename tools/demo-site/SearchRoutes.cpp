// The video site's search and chart pages, the maker's hot-songs page, and the service
// information that matches them.
#include <algorithm>
#include <cmath>

#include <httplib.h>

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "DemoRoutes.h"
#include "DemoSearch.h"
#include "DemoSite.h"
#include "DemoVideo.h"

namespace
{
// Suffixes added on each pass through the catalogue so repeated songs get distinct titles: the
// first pass adds nothing, the second " (Live)", and so on, wrapping after four passes.
const QStringList KVariants = {QString(), QStringLiteral(" (Live)"), QStringLiteral(" (Acoustic Version)"),
                               QStringLiteral(" (Remix)")};

// Category names as the maker's server sends them: "/" is shown as " & " and
// "More/Other" is always listed last by the program.
const QStringList KCategories = {QStringLiteral("Pop"),
                                 QStringLiteral("Rock/Metal"),
                                 QStringLiteral("Jazz/Blues"),
                                 QStringLiteral("More/Other"),
                                 QStringLiteral("Chanson fran\u00e7aise"),
                                 QStringLiteral("Electronic")};

// Replaces the five characters that are special in HTML text and in quoted attributes with entity
// references and copies everything else unchanged. For example, Tom & "Jerry" becomes Tom &amp;
// &quot;Jerry&quot;. Titles, artists and category names pass through here before they reach a
// page.
QString Escape(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Formats seconds as minutes and two-digit seconds: 185 gives 3:05 and 59 gives 0:59. Minutes are
// never folded into hours, so 3725 gives 62:05.
QString Duration(int seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Walks leftwards from the last group of three digits, so an insertion never shifts a position
// still to come. 1234567 has seven digits, so commas go in at 4 and then at 1, giving 1,234,567.
QString Thousands(int n)
{
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits;
}

// Case-folds both sides and tests each keyword word of three or more characters as a substring of
// title plus artist. So "love" matches "Lovely", while short words such as "of" never count. An
// empty keyword matches nothing.
bool SharesAWord(const TDemoSong& song, const QString& keyword)
{
    const QString haystack = (song.Title + u' ' + song.Artist).toCaseFolded();
    for (const QString& word : keyword.toCaseFolded().split(u' ', Qt::SkipEmptyParts))
        if (word.size() >= 3 && haystack.contains(word))
            return true;
    return false;
}

// Hostile entries: what a compromised or spoofed site could send. Titles carry the
// quotes and ampersands escaped as the site escapes them, everything else raw.
QString HostileEntries()
{
    struct THostile
    {
        const char* id;
        const char* title; // already in the page's form
        const char* duration;
    };
    // Each entry supplies the identifier, the title and the whole runtime markup. The title is
    // written twice per entry, into the title attribute and into the link text.
    static const THostile entries[] = {
        {"hx1", "<script>window.__pwned = 1;</script>Script In Title", "<span class=\"video-time\">3:01</span>"},
        {"hx2&ACTION=Download&ID=evil", "<img src=x onerror=&quot;window.__pwned = 2&quot;>Image Handler",
         "<span class=\"video-time\">3:02</span>"},
        {"hx3", "&#39; onmouseover=&#39;window.__pwned = 3&#39; x=&#39;", "<span class=\"video-time\">3:03</span>"},
        {"hx4", "&quot;><a href=&quot;http://evil.example/&quot;>Click</a><b x=&quot;",
         "<span class=\"video-time\">3:04</span>"},
        {"hx5'><script>window.__pwned = 5;</script>", "Identifier With Script",
         "<img src=x onerror=\"window.__pwned = 6\"><span class=\"video-time\">3:05</span>"},
        {"hx6", "Song&amp;ACTION=Download&amp;ID=evil&amp;TITLE=x", "<span class=\"video-time\">3:06</span>"},
        {"hx7", "Tom &amp; Jerry&#39;s &quot;Live&quot; &lt;Acoustic&gt;", "<span class=\"video-time\">3:07</span>"},
        // Control characters, raw and as references: a terminal would obey them, a list
        // would split on them.
        {"hx8\tforged", "Bell\a Escape\x1b[2J\x1b[31mRed\r\n9\tforged\tline\x7f\xc2\x9b Referenced&#27;[2J&#x9B;",
         "<span class=\"video-time\">3:08</span>"},
    };
    // The fields go into the same entry markup as real results without passing through Escape, so
    // the page carries their markup, entities and control characters as written. The
    // three-argument arg() fills all placeholders in one pass, so text inside a field is never
    // read as a placeholder.
    QString html;
    for (const THostile& e : entries)
        html +=
            QStringLiteral("<div class=\"video-entry\">\n"
                           "  <div class=\"video-main-content\" data-vid=\"%1\">\n"
                           "    <h3 class=\"video-title\"><a href=\"/watch?v=x\" title=\"%2\">%2</a></h3>\n"
                           "    <div class=\"video-runtime\">%3</div>\n"
                           "    <div class=\"video-stats\"><span class=\"video-view-count\">12,345 views</span></div>\n"
                           "  </div>\n"
                           "</div><!-- /video-entry -->\n")
                .arg(QString::fromUtf8(e.id), QString::fromUtf8(e.title), QString::fromUtf8(e.duration));
    return html;
}

// Wraps body in a minimal UTF-8 HTML document. Only the title is escaped here; body must already
// be markup.
QString PageShell(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n%2</body></html>\n")
        .arg(Escape(title), body);
}

// Hands the page to the site as UTF-8 bytes, with a content type that names that charset.
void ServeHtml(TDemoSite& site, const httplib::Request& request, httplib::Response& response, const QString& html)
{
    site.ServeData(request, response, html.toUtf8(), "text/html; charset=utf-8");
}

// A missing parameter comes back as an empty string, which fails toInt. So both a missing value
// and a non-numeric one such as page=abc yield defaultValue.
int IntParam(const httplib::Request& request, const char* name, int defaultValue)
{
    bool ok = false;
    const int value = QString::fromStdString(request.get_param_value(name)).toInt(&ok);
    return ok ? value : defaultValue;
}
} // namespace

QList<TDemoResult> DemoResults(const QString& keyword)
{
    // The keyword noresults, in any case and with surrounding blanks, gives an empty list, so the
    // result page shows no entries and one page.
    const QString key = keyword.trimmed();
    if (key.compare(QLatin1String("noresults"), Qt::CaseInsensitive) == 0)
        return {};
    const std::vector<TDemoSong> catalogue = DemoCatalogue();
    // Songs sharing a word with the keyword come first and the rest follow, each group in
    // catalogue order. The vector holds pointers into catalogue, which stays alive until every
    // result has copied its fields.
    std::vector<const TDemoSong*> ordered;
    for (const TDemoSong& s : catalogue)
        if (SharesAWord(s, key))
            ordered.push_back(&s);
    for (const TDemoSong& s : catalogue)
        if (!SharesAWord(s, key))
            ordered.push_back(&s);
    QList<TDemoResult> results;
    // Cycles through the ordering until KDemoResultCount entries exist. With, say, 8 songs, entry
    // 9 takes 9 % 8 = 1, the second song, and 9 / 8 = 1 picks the variant " (Live)".
    for (int n = 0; n < KDemoResultCount; ++n) {
        const TDemoSong& song = *ordered[n % ordered.size()];
        const QString variant = KVariants[(n / static_cast<int>(ordered.size())) % KVariants.size()];
        // Counts spread over several orders of magnitude; every seventh entry hides it.
        const int views = n % 7 == 6 ? -1 : static_cast<int>(std::pow(2.7, (n * 7) % 17)) + 5;
        // The view count computed above is 2.7 to the power (n * 7) % 17, plus 5. n = 0 gives 6; n
        // = 1 gives exponent 7 and 1046 + 5 = 1051. The largest exponent, 16, stays near eight
        // million, inside int. Every seventh entry gets -1, which marks a hidden count.
        results.append({song.Id, song.Title + variant, song.Duration, views});
    }
    return results;
}

QString DemoResultPage(const QString& keyword, int page)
{
    QString body = QStringLiteral("<div id=\"results\">\n");
    int pages = 1;
    // The keyword hostile, in any case, replaces the results with HostileEntries on a single page;
    // any other keyword is paginated from DemoResults.
    if (keyword.trimmed().compare(QLatin1String("hostile"), Qt::CaseInsensitive) == 0) {
        body += HostileEntries();
    } else {
        const QList<TDemoResult> results = DemoResults(keyword);
        // Rounds up: 45 results at 20 a page would give (45 + 19) / 20 = 3 pages. An empty list
        // still shows one page.
        pages = std::max(1, static_cast<int>((results.size() + KDemoResultsPerPage - 1) / KDemoResultsPerPage));
        // Pages below 1 slice as page 1. A page past the end gives a first index beyond the list,
        // so no entries are written.
        const int first = (std::max(page, 1) - 1) * KDemoResultsPerPage;
        for (int n = first; n < first + KDemoResultsPerPage && n < results.size(); ++n) {
            const TDemoResult& r = results[n];
            // A negative count writes an empty hidden span instead of the view-count span, so the
            // count pattern in DemoServiceInfo finds nothing for that entry.
            const QString views =
                r.Views < 0
                    ? QStringLiteral("<span class=\"video-views-hidden\"></span>")
                    : QStringLiteral("<span class=\"video-view-count\">%1 views</span>").arg(Thousands(r.Views));
            // The identifier goes in raw and the title escaped. The four-argument arg() fills
            // every placeholder at once, so a % inside a title is never taken for a later
            // placeholder.
            body += QStringLiteral(
                        "<div class=\"video-entry\">\n"
                        "  <div class=\"video-main-content\" data-vid=\"%1\">\n"
                        "    <a href=\"/watch?v=%1\" class=\"video-thumb\"><img src=\"/thumb/%1.jpg\" alt=\"\"></a>\n"
                        "    <h3 class=\"video-title\"><a href=\"/watch?v=%1\" title=\"%2\">%2</a></h3>\n"
                        "    <div class=\"video-runtime\"><span class=\"video-time\">%3</span></div>\n"
                        "    <div class=\"video-stats\">%4</div>\n"
                        "  </div>\n"
                        "</div><!-- /video-entry -->\n")
                        .arg(r.Id, Escape(r.Title), Duration(r.Duration), views);
        }
    }
    body += QStringLiteral("</div>\n<div class=\"pager\">\n");
    // Each pager link repeats the percent-encoded keyword. The & is written as &amp; because it
    // sits inside an href attribute.
    const QString link =
        QStringLiteral("/results?search_query=%1&amp;page=").arg(QString::fromLatin1(QUrl::toPercentEncoding(keyword)));
    // The current page is a span and the others are links; Pattern.pages matches both classes, so
    // the program sees every page number.
    for (int p = 1; p <= pages; ++p)
        body += p == page ? QStringLiteral("  <span class=\"pagerCurrent\">%1</span>\n").arg(p)
                          : QStringLiteral("  <a class=\"pagerNotCurrent\" href=\"%1%2\">%2</a>\n").arg(link).arg(p);
    // The Next link has its own class, which Pattern.pages does not match, and it is left out on
    // the last page.
    if (page < pages)
        body += QStringLiteral("  <a class=\"pagerNext\" href=\"%1%2\">Next</a>\n").arg(link).arg(page + 1);
    body += QStringLiteral("</div>\n");
    return PageShell(keyword + QStringLiteral(" - Demo Video"), body);
}

QString DemoChartPage(int category, int page)
{
    // Ten rows start at a catalogue index shifted by category and page and wrap round the
    // catalogue. Category 1, page 2 starts at 1 * 3 + 2 * 5 = 13 modulo the catalogue size, and
    // its rows are numbered 11 to 20.
    const std::vector<TDemoSong> catalogue = DemoCatalogue();
    const int count = static_cast<int>(catalogue.size());
    QString rows;
    for (int row = 0; row < 10; ++row) {
        const TDemoSong& song = catalogue[(category * 3 + page * 5 + row) % count];
        QString title = Escape(song.Title);
        QString artist = Escape(song.Artist);
        if (row == 4) { // an advertisement slot the program must skip
            title = QStringLiteral("__title__");
            artist = QStringLiteral("Sponsored");
        } else if (row == 7) { // a song without artist
            artist = QStringLiteral(" ");
        }
        rows += QStringLiteral("<tr class=\"chart-row\"><td class=\"pos\">%1</td><td class=\"song\">%2</td>"
                               "<td class=\"artist\">%3</td></tr>\n")
                    .arg((page - 1) * 10 + row + 1)
                    .arg(title, artist);
    }
    // An index outside KCategories shows Unknown; the /charts route already turns such indexes
    // away with 404.
    const QString name = KCategories.value(category, QStringLiteral("Unknown"));
    return PageShell(name,
                     QStringLiteral("<h1>%1</h1>\n<table class=\"chart\">\n%2</table>\n").arg(Escape(name), rows));
}

TNameValueList DemoServiceInfo(const QString& baseUrl)
{
    // Collects name=value lines. Each pattern below matches the markup the page builders above
    // write, so the two sides have to change together for the program to keep reading the pages.
    TNameValueList info;
    const auto add = [&info](const QString& name, const QString& value) { info.Add(name + u'=' + value); };
    add(QStringLiteral("SearchKeyURL"), baseUrl + QStringLiteral("/results?search_type=&search_query="));
    add(QStringLiteral("DownloadURL"), baseUrl + QStringLiteral("/watch?v="));
    add(QStringLiteral("ThumbnailURL"), baseUrl + QStringLiteral("/thumb/%s.jpg"));
    // Every result entry ends with the comment <!-- /video-entry -->, which the entry pattern uses
    // as its end marker.
    add(QStringLiteral("Pattern.entry"), QStringLiteral("<div class=\"video-entry\">(.*)</div><!-- /video-entry -->"));
    add(QStringLiteral("Pattern.id"), QStringLiteral("data-vid=\"([^\"]+)\""));
    add(QStringLiteral("Pattern.title"), QStringLiteral("<h3 class=\"video-title\"><a [^>]*title=\"([^\"]*)\""));
    add(QStringLiteral("Pattern.duration"), QStringLiteral("<div class=\"video-runtime\">(.*?)</div>"));
    // Accepts digits with commas and spaces, as Thousands writes them; the hidden-count span
    // contains no such text.
    add(QStringLiteral("Pattern.popularity2"),
        QStringLiteral("<span class=\"video-view-count\">([0-9, ]+) views</span>"));
    add(QStringLiteral("Pattern.pages"),
        QStringLiteral("<(?:span class=\"pagerCurrent\"|a class=\"pagerNotCurrent\"[^>]*)>([0-9]+)</"));
    // Categories are numbered from 0 in KCategories order, and each chart address uses the same
    // index the /charts route checks.
    add(QStringLiteral("categories_count"), QString::number(KCategories.size()));
    for (int n = 0; n < KCategories.size(); ++n) {
        add(QStringLiteral("c_%1_name").arg(n), KCategories[n]);
        add(QStringLiteral("c_%1_url").arg(n), baseUrl + QStringLiteral("/charts?cat=%1").arg(n));
    }
    add(QStringLiteral("c_pattern_entry"), QStringLiteral("<tr class=\"chart-row\">(.*)</tr>"));
    // Chart cells are matched up to the next <, which escaped titles and artists never contain.
    add(QStringLiteral("c_pattern_title"), QStringLiteral("<td class=\"song\">([^<]*)</td>"));
    add(QStringLiteral("c_pattern_artist"), QStringLiteral("<td class=\"artist\">([^<]*)</td>"));
    // Must agree with the upper bound the /charts route clamps p to.
    add(QStringLiteral("c_pages"), QString::number(KDemoChartPages));
    add(QStringLiteral("c_pagetitle"), QStringLiteral(": Top Songs"));
    add(QStringLiteral("URL.HomeURL"), baseUrl + QStringLiteral("/hot"));
    add(QStringLiteral("URL.InfoURL"), baseUrl + QStringLiteral("/info"));
    add(QStringLiteral("URL.Update"), baseUrl + QStringLiteral("/update"));
    // A pasted or dropped link: the watch address, the short address "/v/ID", or the bare identifier.
    const QString site = QStringLiteral("\\Ahttps?://") + QRegularExpression::escape(QUrl(baseUrl).authority());
    // Exactly eleven identifier characters; the lookahead rejects a longer run, so a
    // twelve-character identifier does not match on its first eleven.
    const QString id = QStringLiteral("([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-])");
    add(QStringLiteral("LinkPattern.watch"), site + QStringLiteral("/watch\\?(?:[^#]*&)?v=") + id);
    add(QStringLiteral("LinkPattern.short"), site + QStringLiteral("/v/") + id);
    add(QStringLiteral("LinkPattern.id"), QStringLiteral("[A-Za-z0-9_-]{11}"));
    // The resolver settings come last, built with the default method 1, the watch page.
    const TNameValueList resolver = DemoResolverSettings(baseUrl);
    for (const QString& line : resolver.Lines())
        info.Add(line);
    return info;
}

QString DemoServiceInfoModifyLines(const QString& baseUrl)
{
    QString text;
    const TNameValueList info = DemoServiceInfo(baseUrl);
    for (const QString& line : info.Lines())
        text += QStringLiteral("__MODIFY__.") + line + u'\n';
    return text;
}

QString DemoServiceInfoConstFile(const QString& baseUrl)
{
    // A comment line naming the site, the [setting] section header, then the list's text.
    return QStringLiteral("; Service information of the local demo site at %1\n[setting]\n").arg(baseUrl) +
           DemoServiceInfo(baseUrl).Text();
}

namespace
{
// A title as the program's links carry it: UTF-8, URL-encoded, every "%" encoded once more.
QString LinkTitle(const QString& title)
{
    // For Café Noir, percent-encoding gives Caf%C3%A9%20Noir, and turning each % into %25 gives
    // Caf%25C3%25A9%2520Noir.
    return QString::fromLatin1(QUrl::toPercentEncoding(title)).replace(u'%', QLatin1String("%25"));
}

// Style block shared by the hot-songs and info pages, placed at the start of their body.
const QString KChartStyle = QStringLiteral(
    "<style>"
    "body{font:14px/1.45 system-ui,'Segoe UI',sans-serif;margin:0;color:#1f2328;background:#fff}"
    "header{display:flex;align-items:baseline;justify-content:space-between;padding:14px 16px 10px;"
    "border-bottom:1px solid #e6e8eb}"
    "h1{font-size:18px;margin:0}header span{color:#6b7280;font-size:12px}"
    "ol{list-style:none;margin:0;padding:0}"
    "li{display:flex;align-items:center;gap:10px;padding:8px 16px;border-bottom:1px solid #f0f1f3}"
    "li:hover{background:#fafafa}"
    ".rank{width:22px;text-align:right;font-weight:700;color:#9ca3af;font-variant-numeric:tabular-nums}"
    "li:nth-child(-n+3) .rank{color:#c0392b}"
    ".play{flex:none;width:28px;height:28px;border-radius:50%;border:1px solid #e5e7eb;display:flex;"
    "align-items:center;justify-content:center;color:#c0392b;text-decoration:none;font-size:11px}"
    ".play:hover{background:#c0392b;color:#fff;border-color:#c0392b}"
    ".song{flex:1;min-width:0}"
    ".song a{display:block;color:#1f2328;text-decoration:none;font-weight:600;white-space:nowrap;overflow:hidden;"
    "text-overflow:ellipsis}"
    ".song a:hover{color:#c0392b}"
    ".song small{display:block;color:#6b7280;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}"
    ".time{color:#6b7280;font-size:12px;font-variant-numeric:tabular-nums}"
    ".mp3{flex:none;background:#c0392b;color:#fff;text-decoration:none;font-weight:700;font-size:12px;"
    "padding:5px 10px;border-radius:14px}"
    ".mp3:hover{background:#a93226}"
    ".news{margin:12px 16px;padding:10px 12px;border-radius:8px;background:#fdf2f1;color:#7b241c;font-size:13px}"
    "</style>\n");
} // namespace

QString DemoHotSongsPage()
{
    QString items;
    // Zero-based catalogue position, sent as PID; the visible rank is pid + 1.
    int pid = 0;
    for (const TDemoSong& song : DemoCatalogue()) {
        // One arg() call each: a later call would replace a "%N" inside text put in before.
        const QString common =
            QStringLiteral("ID=%1&amp;PID=%2&amp;LONG=%3&amp;TITLE=%4")
                .arg(song.Id, QString::number(pid), QString::number(song.Duration), LinkTitle(song.Title));
        // Same format as Duration: 245 seconds gives 4:05.
        const QString time =
            QStringLiteral("%1:%2").arg(song.Duration / 60).arg(song.Duration % 60, 2, 10, QChar(u'0'));
        // common fills both the Play and the Download link. The search link carries the title
        // percent-encoded once, while TITLE inside common carries it encoded twice.
        items += QStringLiteral("<li><span class=\"rank\">%1</span>"
                                "<a class=\"play\" title=\"Preview\" href=\"xmd:ACTION=Play&amp;%2\">&#9654;</a>"
                                "<div class=\"song\"><a href=\"xmd:ACTION=Search&amp;KEYWORD=%3\">%4</a>"
                                "<small>%5</small></div>"
                                "<span class=\"time\">%6</span>"
                                "<a class=\"mp3\" title=\"Download as MP3\" href=\"xmd:ACTION=Download&amp;%2\">MP3</a>"
                                "</li>\n")
                     .arg(QString::number(pid + 1), common, QString::fromLatin1(QUrl::toPercentEncoding(song.Title)),
                          Escape(song.Title), Escape(song.Artist), time);
        ++pid;
    }
    // items already holds % sequences from the encoded titles. It goes in through a single arg()
    // on a template whose only placeholder is %1, so nothing in it is replaced again.
    return PageShell(QStringLiteral("Hot Songs"),
                     KChartStyle +
                         QStringLiteral("<header><h1>Hot Songs this week</h1><span>Demo chart</span></header>\n"
                                        "<ol>\n%1</ol>\n")
                             .arg(items));
}

QString DemoInfoPage()
{
    return PageShell(QStringLiteral("Info"),
                     KChartStyle + QStringLiteral("<div class=\"news\">This is the local demo site: every song "
                                                  "and artist here is made up, and every stream is made on this "
                                                  "machine.</div>\n"));
}

void RegisterSearchRoutes(TDemoSite& site, httplib::Server& server)
{
    // Each handler captures site by reference, so site must outlive server and its accept loop.
    server.Get("/results", [&site](const httplib::Request& request, httplib::Response& response) {
        const QString keyword = QString::fromStdString(request.get_param_value("search_query"));
        ServeHtml(site, request, response, DemoResultPage(keyword, IntParam(request, "page", 1)));
    });
    server.Get("/charts", [&site](const httplib::Request& request, httplib::Response& response) {
        // A missing or non-numeric cat reads as -1, and any index outside the category list gets a
        // bare 404.
        const int category = IntParam(request, "cat", -1);
        if (category < 0 || category >= KCategories.size()) {
            response.status = 404;
            return;
        }
        // The page number is clamped into 1..KDemoChartPages, so p=0 shows page 1 and p=99 shows
        // the last page.
        ServeHtml(site, request, response,
                  DemoChartPage(category, std::clamp(IntParam(request, "p", 1), 1, KDemoChartPages)));
    });
    server.Get("/hot", [&site](const httplib::Request& request, httplib::Response& response) {
        ServeHtml(site, request, response, DemoHotSongsPage());
    });
    server.Get("/info", [&site](const httplib::Request& request, httplib::Response& response) {
        ServeHtml(site, request, response, DemoInfoPage());
    });
}

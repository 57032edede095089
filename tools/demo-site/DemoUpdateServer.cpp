/*
 * Plays the maker's update server. Register installs a GET "/update" handler that answers 404
 * unless ACTION is "Update", passes the raw query to Reply and sends the answer as Latin-1 plain
 * text. Reply holds the lock shared with the setters, records the query, and builds CRLF-ended
 * lines: the product word unless suppressed, the Result verdict, the service-information lines,
 * then the extra lines.
 */
#include "DemoUpdateServer.h"

#include <httplib.h>

#include <QUrlQuery>

#include "DemoSearch.h"
#include "common/TextFunctions.h"

void TDemoUpdateServer::SetLatestVersion(const QString& version)
{
    const std::lock_guard guard(FLock);
    FLatestVersion = version;
}

void TDemoUpdateServer::SetAnswerWithoutWord(bool value)
{
    const std::lock_guard guard(FLock);
    FWithoutWord = value;
}

QStringList TDemoUpdateServer::Queries() const
{
    const std::lock_guard guard(FLock);
    return FQueries;
}

void TDemoUpdateServer::SetExtraLines(const QStringList& lines)
{
    const std::lock_guard guard(FLock);
    FExtraLines = lines;
}

QString TDemoUpdateServer::Reply(const QString& query, const QString& baseUrl)
{
    const std::lock_guard guard(FLock);
    FQueries.append(query);
    // "VER" is the installed version as eight hex digits, one byte per part.
    bool ok = false;
    const uint installed = QUrlQuery(query).queryItemValue(QStringLiteral("VER")).toUInt(&ok, 16);
    // A missing or non-hex VER leaves ok false, so the answer is Result=0.
    const bool newer = ok && installed < VersionToInt(FLatestVersion);
    QString reply;
    if (!FWithoutWord)
        reply += QStringLiteral("magicword=%1\r\n").arg(QLatin1String(KMagicWord));
    if (newer)
        reply += QStringLiteral("Result=1\r\ninfo=Varnelo %1 is out: faster downloads and new skins.\r\n"
                                "page=%2/download\r\n")
                     .arg(FLatestVersion, baseUrl);
    else
        reply += QStringLiteral("Result=0\r\n");
    // Turns every LF in the service lines into CRLF, so they end like the other lines.
    reply += DemoServiceInfoModifyLines(baseUrl).replace(u'\n', QLatin1String("\r\n"));
    for (const QString& line : FExtraLines)
        reply += line + QLatin1String("\r\n");
    return reply;
}

void TDemoUpdateServer::Register(httplib::Server& server, std::function<QString()> baseUrl)
{
    server.Get("/update", [this, baseUrl](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("ACTION") != "Update") {
            response.status = 404;
            return;
        }
        // The query is cut from the raw target rather than rebuilt from parsed parameters, so
        // Queries() reports it with its encoding and order as sent.
        const std::string target = request.target;
        const size_t question = target.find('?');
        const QString query =
            question == std::string::npos ? QString() : QString::fromStdString(target.substr(question + 1));
        response.set_content(Reply(query, baseUrl()).toLatin1().toStdString(), "text/plain; charset=ISO-8859-1");
    });
}

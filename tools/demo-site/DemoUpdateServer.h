#pragma once

#include <functional>
#include <mutex>

#include <QString>
#include <QStringList>

namespace httplib
{
class Server;
}

// The maker's update server as the demo site plays it. "/update?ACTION=Update&..." is
// answered with the product word, a verdict (a newer version exists when the request's
// "VER" is below the latest version) and the site's service information as "__MODIFY__."
// lines. Each request's query is kept, so tests see what an installation sends.
class TDemoUpdateServer final
{
public:
    static constexpr const char* KMagicWord = "varnelo";

    void SetLatestVersion(const QString& version);
    // Answers like a server that is not the maker's: without the product word.
    void SetAnswerWithoutWord(bool value);
    // Lines added to every answer (banners, remote settings), "name=value" each.
    void SetExtraLines(const QStringList& lines);
    QStringList Queries() const;

    void Register(httplib::Server& server, std::function<QString()> baseUrl);

private:
    QString Reply(const QString& query, const QString& baseUrl);

    mutable std::mutex FLock;
    QString FLatestVersion = QStringLiteral("0.1.0.0");
    bool FWithoutWord = false;
    QStringList FExtraLines;
    QStringList FQueries;
};

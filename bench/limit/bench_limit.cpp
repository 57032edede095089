// The speed limit of all transfers together: one transfer under it beside the curl
// program's own limit on the same file, and two transfers sharing it, in one run. The
// demo site runs as its own process.
#include <algorithm>
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "common/MainThread.h"
#include "net/TransferRateLimit.h"
#include "net/TransferReply.h"

using namespace BenchSupport;

namespace
{
// Runs the transfers of urls at once; returns the seconds until all ended (negative when
// one failed) and, in shares, each one's bytes at the moment the first one ended.
double RunTogether(const QStringList& urls, std::vector<qint64>& shares)
{
    std::vector<std::shared_ptr<TTransferReply>> replies;
    std::vector<qint64> received(urls.size(), 0);
    shares.clear();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < urls.size(); ++i) {
        TTransferRequest request;
        request.URL = urls[i].toLatin1();
        replies.push_back(TTransferReply::Start(request));
        QObject::connect(replies.back().get(), &TTransferReply::progress,
                         [&received, i](qint64 count, qint64) { received[i] = count; });
        QObject::connect(replies.back().get(), &TTransferReply::finished, [&received, &shares] {
            if (shares.empty())
                shares = received;
        });
    }
    WaitInEventLoop(
        [&] { return std::all_of(replies.begin(), replies.end(), [](const auto& r) { return r->IsFinished(); }); });
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    for (const auto& r : replies)
        if (r->Result().IsError()) {
            std::fprintf(stderr, "transfer failed: %s\n", qPrintable(r->Result().Text));
            return -1;
        }
    return seconds;
}

double RunCurl(const QString& url, const QString& file, qint64 kib)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = StartProgram({QStringLiteral("curl"), QStringLiteral("-s"), QStringLiteral("--limit-rate"),
                                    QStringLiteral("%1K").arg(kib), QStringLiteral("-o"), file, url});
    double cpu = 0;
    const bool ok = pid != 0 && WaitProgram(pid, cpu);
    QFile::remove(file);
    return ok ? static_cast<double>(timer.nsecsElapsed()) / 1e9 : -1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    qint64 kib = 200;
    qint64 sizeKiB = 2048;
    QString site = DefaultSiteProgram();
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--limit" && !args.isEmpty())
            kib = std::max<qint64>(1, args.takeFirst().toLongLong());
        else if (a == u"--kib" && !args.isEmpty())
            sizeKiB = std::max<qint64>(1, args.takeFirst().toLongLong());
        else if (a == u"--site" && !args.isEmpty())
            site = args.takeFirst();
        else {
            std::fputs("usage: bench_limit [--limit KIBPS] [--kib SIZE] [--site PATH-TO-varnelo-demo-site]\n", stderr);
            return 2;
        }
    }
    TBenchSite server(site);
    if (!server.Start())
        return 1;
    const qint64 size = sizeKiB * 1024;
    const QString url = server.BaseUrl() + QStringLiteral("/bytes/%1").arg(size);
    QTemporaryDir dir(QDir(QDir::currentPath()).filePath(QStringLiteral("bench_limit-XXXXXX")));

    SetTransferRateLimit(kib * 1024);
    std::vector<qint64> shares;
    const double one = RunTogether({url}, shares);
    const double curl = RunCurl(url, dir.filePath(QStringLiteral("body.bin")), kib);
    // Two addresses, so no cache or connection of one serves the other.
    const double two = RunTogether({url + QStringLiteral("?n=1"), url + QStringLiteral("?n=2")}, shares);
    server.Stop();

    const double expected = static_cast<double>(sizeKiB) / static_cast<double>(kib);
    std::printf("%lld KiB over loopback under a limit of %lld KiB/s\n", sizeKiB, kib);
    std::printf("%-34s %10s %10s\n", "", "wall s", "expected s");
    std::printf("%-34s %10.2f %10.2f\n", "one transfer (TTransfer)", one, expected);
    std::printf("%-34s %10.2f %10.2f\n", "one transfer (curl --limit-rate)", curl, expected);
    std::printf("%-34s %10.2f %10.2f\n", "two transfers together", two, 2 * expected);
    if (one < 0 || two < 0 || shares.size() != 2)
        return 1;
    const double total = static_cast<double>(shares[0] + shares[1]);
    const double first = total > 0 ? 100.0 * static_cast<double>(shares[0]) / total : 0;
    std::printf("shares when the first of the two ended: %.1f %% and %.1f %% (%lld and %lld bytes)\n", first,
                100.0 - first, shares[0], shares[1]);
    // Within 20 percent of each other: the smaller share at least 0.8 of the larger.
    const double smaller = static_cast<double>(std::min(shares[0], shares[1]));
    const double larger = static_cast<double>(std::max(shares[0], shares[1]));
    std::printf("smaller share / larger share: %.2f (fair: at least 0.80)\n", larger > 0 ? smaller / larger : 0);
    return 0;
}

/*
 * Implements TDemoSite, a local cpp-httplib server for tests. It has core routes for media,
 * thumbnails, pattern bytes, encoded text and an echo, plus video, search and update routes
 * registered elsewhere. Every request first passes the pre-routing handler, which counts it,
 * chooses a fault and writes that fault into an X-Demo-Fault request header that later steps read
 * back through FaultFor. Status faults answer there; body faults act in ServeBody, through which
 * every core body flows as a TBodySource feeding a piecewise content provider. FLock guards the
 * fault table, the counters and the last echo, and atomics track transfers in flight.
 */
#include "DemoSite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DemoRoutes.h"
#include "ListenThread.h"

namespace
{
// Largest piece written per provider call, and the size of each transfer's shared buffer.
constexpr int64_t KChunk = 64 * 1024;
// Drip sends at most this many bytes after each pause.
constexpr int64_t KDripPiece = 1024;

std::string PercentEncode(const std::string& text)
{
    // Keeps letters, digits and "-_.~:" and writes every other byte as %XX in upper-case hex. A
    // space becomes %20, while ':' stays, so "redirect:2" remains readable.
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == ':') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The request's own path and query, with the parameter "hop" replaced.
std::string WithHop(const httplib::Request& request, int hop)
{
    // The query is rebuilt from the parsed parameters, in the order of request.params, dropping
    // any old hop. For example, "/media/x.flv?fault=redirect:2" becomes
    // "/media/x.flv?fault=redirect:2&hop=1".
    std::string query;
    for (const auto& [name, value] : request.params) {
        if (name == "hop")
            continue;
        query += (query.empty() ? "?" : "&") + PercentEncode(name) + "=" + PercentEncode(value);
    }
    query += (query.empty() ? "?" : "&") + std::string("hop=") + std::to_string(hop);
    return request.path + query;
}

// httplib parses every multipart body it reads; /echo must see the bytes as they came,
// so the content type is put aside under this name before the body is read.
const char* const KHiddenContentType = "X-Demo-Hidden-Content-Type";

void HideMultipartType(httplib::Request& request)
{
    // Runs from the pre-routing handler, before the body is read, and only for /echo. The echo
    // shows the hidden value under content-type again.
    const std::string type = request.get_header_value("Content-Type");
    if (type.rfind("multipart/", 0) != 0)
        return;
    request.headers.erase("Content-Type");
    request.headers.emplace(KHiddenContentType, type);
}

void ErrorPage(httplib::Response& response, int status, const char* text)
{
    response.status = status;
    response.set_content(std::string("<html><body><h1>") + text + "</h1></body></html>", "text/html");
}

// Closes a file descriptor when the last transfer that reads it ends.
struct TFileHandle
{
    // Shared by a file body's reader, so the descriptor stays open as long as any copy of the
    // reader lives. A negative fd is never closed.
    explicit TFileHandle(int fd) : Fd(fd) {}
    ~TFileHandle()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Fd;
};

// The one range form a resuming client sends: "bytes=N-".
std::optional<int64_t> RangeStart(const httplib::Request& request)
{
    // Closed ranges, suffix ranges and range lists all give nullopt, and the full body is sent.
    // For example, "bytes=1000-" gives 1000, and "bytes=-" is too short.
    const std::string value = request.get_header_value("Range");
    const std::string prefix = "bytes=";
    if (value.size() <= prefix.size() + 1 || value.compare(0, prefix.size(), prefix) != 0 || value.back() != '-')
        return std::nullopt;
    const std::string digits = value.substr(prefix.size(), value.size() - prefix.size() - 1);
    // At most fifteen digits keeps stoll within int64 range.
    if (digits.size() > 15 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(digits);
}

// Shared by every site in the process. Each NewValidator answer raises it, giving a new ETag and
// Last-Modified.
std::atomic<int> GValidatorRound{0};
} // namespace

// One body as ServeBody sees it: its length, a tag that goes into the ETag, and a reader called
// once per piece on a server thread.
struct TDemoSite::TBodySource
{
    int64_t Size = 0;
    std::string Tag; // tells this content from other content of the same size
    // Fills out with count bytes from offset; false on a read failure.
    std::function<bool(int64_t offset, char* out, int64_t count)> Read;
};

TDemoSite::TDemoSite() : TDemoSite(TOptions{}) {}

TDemoSite::TDemoSite(TOptions options)
    : FOptions(std::move(options)), FSongs(DemoCatalogue()), FServer(std::make_unique<httplib::Server>())
{
    // An empty cache folder means the default folder for short or full-length media.
    if (FOptions.CacheDir.isEmpty())
        FOptions.CacheDir = DefaultCacheDir(FOptions.FullLength);
}

TDemoSite::~TDemoSite()
{
    Stop();
}

QString TDemoSite::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

bool TDemoSite::Start(int port)
{
    // A site starts only once. While it is listening, and after Stop (FStopping stays set), Start
    // refuses.
    if (FListenThread.joinable() || FStopping)
        return false;
    // Slow drips and aborted transfers hold a thread each; keep plenty.
    FServer->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // An idle keep-alive connection closes after one second.
    FServer->set_keep_alive_timeout(1);
    FServer->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        CountRequest(request.path);
        if (request.path == "/echo")
            HideMultipartType(const_cast<httplib::Request&>(request));
        // Ranges are answered by ServeBody, which can also answer them wrongly on purpose.
        const_cast<httplib::Request&>(request).ranges.clear();
        // TakeFault writes X-Demo-Fault into the request, and HandleStatusFault and later
        // ServeBody read it back. Unhandled passes the request on to the routes, so a status fault
        // that fires keeps any route from running.
        TakeFault(request);
        return HandleStatusFault(request, response, FaultFor(request)) ? httplib::Server::HandlerResponse::Handled
                                                                       : httplib::Server::HandlerResponse::Unhandled;
    });
    RegisterCoreRoutes();
    RegisterVideoRoutes(*this, *FServer);
    RegisterSearchRoutes(*this, *FServer);
    FUpdateServer.Register(*FServer, [this] { return BaseUrl(); });

    // Port 0 picks a free port. A given port that cannot be bound fails instead of moving
    // elsewhere.
    if (port == 0)
        FPort = FServer->bind_to_any_port("127.0.0.1");
    else
        FPort = FServer->bind_to_port("127.0.0.1", port) ? port : 0;
    if (FPort <= 0) {
        FPort = 0;
        return false;
    }
    return ListenOnThread(*FServer, FListenThread);
}

void TDemoSite::Stop()
{
    // Set first, so Pause loops and body providers return false and free their threads before
    // stop() and join() wait for them.
    FStopping = true;
    if (FListenThread.joinable()) {
        FServer->stop();
        FListenThread.join();
    }
}

void TDemoSite::RegisterCoreRoutes()
{
    // mp4 requests get the mp4tail file while FMp4IndexAtEnd is set, though the URL still ends in
    // .mp4.
    FServer->Get(R"(/media/([A-Za-z0-9_-]+)\.(flv|mp4))", [this](const httplib::Request& req, httplib::Response& res) {
        const QString ext = QString::fromStdString(req.matches[2]);
        const QString path = MediaFile(QString::fromStdString(req.matches[1]),
                                       ext == u"mp4" && FMp4IndexAtEnd ? QStringLiteral("mp4tail") : ext);
        if (path.isEmpty())
            return ErrorPage(res, 404, "Not Found");
        ServeFile(req, res, path, ext == u"flv" ? "video/x-flv" : "video/mp4");
    });

    // The video's picture, as the search pages show it and the covers take it.
    FServer->Get(R"(/thumb/([A-Za-z0-9_-]+)\.jpg)", [this](const httplib::Request& req, httplib::Response& res) {
        const QString path = MediaFile(QString::fromStdString(req.matches[1]), QStringLiteral("jpg"));
        if (path.isEmpty())
            return ErrorPage(res, 404, "Not Found");
        ServeFile(req, res, path, "image/jpeg");
    });

    FServer->Get(R"(/bytes/(\d{1,15}))", [this](const httplib::Request& req, httplib::Response& res) {
        auto source = std::make_shared<TBodySource>();
        // The size may have up to fifteen digits. The body is the DemoBytes pattern from offset 0,
        // produced piece by piece and never held whole in memory.
        source->Size = std::stoll(req.matches[1]);
        source->Read = [](int64_t offset, char* out, int64_t count) {
            DemoBytesInto(offset, out, count);
            return true;
        };
        ServeBody(req, res, std::move(source), "application/octet-stream");
    });

    FServer->Get(R"(/text/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
        const QString encoding = QString::fromStdString(req.matches[1]);
        const QByteArray body = DemoSampleBody(encoding);
        if (body.isEmpty())
            return ErrorPage(res, 404, "Not Found");
        const char* charset = encoding == u"latin1" ? "iso-8859-1" : encoding == u"utf16le" ? "utf-16le" : "utf-8";
        ServeData(req, res, body, std::string("text/plain; charset=") + charset);
    });

    // Header names are stored in lower case and mirrored back as X-Echo-<name> response headers,
    // with the hidden multipart type shown as content-type. The body goes back as it came.
    const auto echo = [this](const httplib::Request& req, httplib::Response& res, const std::string& body) {
        TRequestRecord record{req.method, req.path, req.version, {}, body};
        for (const auto& [name, value] : req.headers) {
            const std::string shown = name == KHiddenContentType ? std::string("Content-Type") : name;
            record.Headers.emplace(QByteArray::fromStdString(shown).toLower().toStdString(), value);
        }
        {
            std::lock_guard guard(FLock);
            FLastEcho = record;
        }
        for (const auto& [name, value] : record.Headers)
            res.set_header("X-Echo-" + name, value);
        res.set_header("X-Echo-Method", req.method);
        ServeData(req, res, QByteArray::fromStdString(body), "application/octet-stream");
    };
    FServer->Get("/echo", [echo](const httplib::Request& req, httplib::Response& res) { echo(req, res, {}); });
    // The raw reader keeps a multipart body as it came instead of parsing it.
    const auto echoWithBody = [echo](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
        std::string body;
        // The whole request body is gathered in memory before the echo.
        reader([&body](const char* data, size_t length) {
            body.append(data, length);
            return true;
        });
        echo(req, res, body);
    };
    FServer->Post("/echo", echoWithBody);
    FServer->Put("/echo", echoWithBody);
}

void TDemoSite::TakeFault(const httplib::Request& request)
{
    TDemoFault found;
    // A "fault" query parameter wins and leaves the table untouched.
    if (request.has_param("fault")) {
        found = ParseDemoFault(QString::fromStdString(request.get_param_value("fault")));
    } else {
        const QString path = QString::fromStdString(request.path);
        std::lock_guard guard(FLock);
        auto chosen = FFaults.end();
        // A key ending in '$' must equal the whole path without the '$'; any other key is a
        // prefix.
        const auto matches = [&path](const QString& prefix) {
            return prefix.endsWith(u'$') ? path == prefix.chopped(1) : path.startsWith(prefix);
        };
        // The longest key wins. With keys "/media" and "/media/x.flv$" and path "/media/x.flv",
        // the second is chosen.
        for (auto it = FFaults.begin(); it != FFaults.end(); ++it)
            if (matches(it->first) && (chosen == FFaults.end() || it->first.size() > chosen->first.size()))
                chosen = it;
        if (chosen != FFaults.end()) {
            found = chosen->second;
            // A positive Times counts down, and the entry goes when it reaches zero. Zero or less
            // keeps the entry for good.
            if (chosen->second.Times > 0 && --chosen->second.Times == 0)
                FFaults.erase(chosen);
        }
    }
    // Any X-Demo-Fault the client sent is replaced, so only the chosen fault counts. Without a
    // fault the header holds empty text, which parses as a default TDemoFault.
    auto& noted = const_cast<httplib::Request&>(request);
    noted.headers.erase("X-Demo-Fault");
    noted.headers.emplace("X-Demo-Fault", FormatDemoFault(found).toStdString());
}

void TDemoSite::SetFault(const QString& pathPrefix, TDemoFault fault)
{
    std::lock_guard guard(FLock);
    // Kind None removes the entry for exactly that prefix, and any other kind replaces it.
    if (fault.Kind == EDemoFault::None)
        FFaults.erase(pathPrefix);
    else
        FFaults[pathPrefix] = fault;
}

void TDemoSite::ClearFaults()
{
    std::lock_guard guard(FLock);
    FFaults.clear();
}

TDemoFault TDemoSite::FaultFor(const httplib::Request& request) const
{
    return ParseDemoFault(QString::fromStdString(request.get_header_value("X-Demo-Fault")));
}

// True means the response is complete and routing stops. False lets the route run, for StallHead
// only after the pause.
bool TDemoSite::HandleStatusFault(const httplib::Request& request, httplib::Response& response, const TDemoFault& fault)
{
    switch (fault.Kind) {
    case EDemoFault::NotFound:
        ErrorPage(response, 404, "Not Found");
        return true;
    case EDemoFault::ServerError:
        ErrorPage(response, 500, "Internal Server Error");
        return true;
    case EDemoFault::Unavailable:
    case EDemoFault::TooMany:
        // Retry-After, in seconds, is sent only for a positive parameter.
        if (fault.Param > 0)
            response.set_header("Retry-After", std::to_string(fault.Param));
        if (fault.Kind == EDemoFault::Unavailable)
            ErrorPage(response, 503, "Service Unavailable");
        else
            ErrorPage(response, 429, "Too Many Requests");
        return true;
    case EDemoFault::Forbidden:
        ErrorPage(response, 403, "Forbidden");
        return true;
    case EDemoFault::Gone:
        ErrorPage(response, 410, "Gone");
        return true;
    case EDemoFault::Redirect: {
        // Each answer raises hop by one until it reaches Param, and then the route serves
        // normally. For redirect:2, no hop leads to hop=1, hop=1 leads to hop=2, and hop=2 gets
        // the content. An unreadable hop counts as 0.
        const int hop = request.has_param("hop") ? std::atoi(request.get_param_value("hop").c_str()) : 0;
        if (hop >= fault.Param)
            return false;
        response.set_redirect(WithHop(request, hop + 1), 302);
        return true;
    }
    case EDemoFault::RedirectLoop:
        // Points back at the very same target, so following it never leads anywhere else.
        response.set_redirect(request.target, 302);
        return true;
    case EDemoFault::NoLocation:
        response.status = 302;
        response.set_content("Moved, but not saying where", "text/plain");
        return true;
    case EDemoFault::StallHead:
        // The answer (if the client still waits for it) comes after the pause.
        Pause(std::chrono::seconds(fault.Param));
        return false;
    default:
        return false;
    }
}

void TDemoSite::ServeData(const httplib::Request& request, httplib::Response& response, QByteArray data,
                          const std::string& contentType)
{
    // The array is moved into the reader. ServeBody keeps every read within Size.
    auto source = std::make_shared<TBodySource>();
    source->Size = data.size();
    source->Read = [data = std::move(data)](int64_t offset, char* out, int64_t count) {
        std::copy_n(data.constData() + offset, count, out);
        return true;
    };
    ServeBody(request, response, std::move(source), contentType);
}

void TDemoSite::ServeFile(const httplib::Request& request, httplib::Response& response, const QString& path,
                          const std::string& contentType)
{
    // Opened once per request, and lseek to the end gives the size. A failed open or seek becomes
    // a 404.
    auto file = std::make_shared<TFileHandle>(::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
    const off_t size = file->Fd >= 0 ? ::lseek(file->Fd, 0, SEEK_END) : -1;
    if (size < 0)
        return ErrorPage(response, 404, "Not Found");
    struct stat info = {};
    auto source = std::make_shared<TBodySource>();
    source->Size = size;
    // The modification time goes into the ETag, so a re-made file of the same size gets a new tag.
    source->Tag = ::fstat(file->Fd, &info) == 0 ? std::to_string(info.st_mtime) : std::string();
    source->Read = [file](int64_t offset, char* out, int64_t count) {
        while (count > 0) {
            // pread takes its own offset, so pieces read at the same time share the descriptor
            // without moving each other's position. Short reads loop, while end of file or an
            // error fails the piece and cuts the connection.
            const ssize_t n = ::pread(file->Fd, out, static_cast<size_t>(count), offset);
            if (n <= 0)
                return false;
            out += n;
            offset += n;
            count -= n;
        }
        return true;
    };
    ServeBody(request, response, std::move(source), contentType);
}

void TDemoSite::ServeBody(const httplib::Request& request, httplib::Response& response,
                          std::shared_ptr<TBodySource> source, const std::string& contentType)
{
    const TDemoFault fault = FaultFor(request);
    // The body is swapped for 64 KiB of 'x' whatever was asked for, and the content type is kept.
    if (fault.Kind == EDemoFault::NotMedia) {
        auto text = std::make_shared<TBodySource>();
        text->Size = 64 * 1024;
        text->Tag = "notmedia";
        text->Read = [](int64_t, char* out, int64_t count) {
            std::memset(out, 'x', static_cast<size_t>(count));
            return true;
        };
        source = std::move(text);
    }
    const int64_t size = source->Size;
    // An empty body is sent at once, with no validators and no range handling. ShortBody still
    // goes on, so that it can claim bytes it never sends.
    if (size == 0 && fault.Kind != EDemoFault::ShortBody) {
        response.set_content(std::string(), contentType);
        return;
    }
    // Validators, so that a client can resume with If-Range.
    const int round = fault.Kind == EDemoFault::NewValidator ? ++GValidatorRound : 0;
    // For a 5000-byte file tagged 1700, the ETag is "5000-1700-0". Last-Modified puts round into
    // the minutes and seconds of a fixed day, so round 61 shows 00:01:01.
    const std::string etag = "\"" + std::to_string(size) + "-" + source->Tag + "-" + std::to_string(round) + "\"";
    char lastModified[40];
    std::snprintf(lastModified, sizeof lastModified, "Mon, 01 Jan 2024 00:%02d:%02d GMT", round / 60 % 60, round % 60);
    response.set_header("ETag", etag);
    response.set_header("Last-Modified", lastModified);
    response.set_header("Accept-Ranges", "bytes");
    // Where the body starts: a range request whose If-Range still holds gets the rest.
    int64_t from = 0;
    const std::optional<int64_t> asked = RangeStart(request);
    const std::string ifRange = request.get_header_value("If-Range");
    // A missing If-Range always holds. A present one must equal the ETag or Last-Modified exactly,
    // otherwise the full body goes out with 200.
    const bool rangeHolds = ifRange.empty() || ifRange == etag || ifRange == lastModified;
    if (asked && rangeHolds && fault.Kind != EDemoFault::IgnoreRange) {
        // A start at or past the end gets 416 with the size in Content-Range and no body.
        if (*asked >= size) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        // WrongRange answers 206 from byte 0 whatever start was asked.
        from = fault.Kind == EDemoFault::WrongRange ? 0 : *asked;
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" +
                                                 std::to_string(size));
    }
    // Where the body is cut off (the connection then closes), counted from its start.
    int64_t limit = size;
    int64_t declared = size;
    // Reset stops at half the body and ResetAt at Param bytes, both counted from the body's start.
    // ShortBody announces a quarter more than it sends, at least one byte: 1000 bytes are declared
    // as 1250.
    if (fault.Kind == EDemoFault::Reset)
        limit = size / 2;
    else if (fault.Kind == EDemoFault::ResetAt)
        limit = std::min<int64_t>(size, fault.Param);
    else if (fault.Kind == EDemoFault::ShortBody)
        declared = size + std::max<int64_t>(1, size / 4);
    // -1 means no drip. drip:0 still splits the body into 1 KiB pieces, without waiting.
    const int dripMs = fault.Kind == EDemoFault::Drip ? fault.Param : -1;
    // A paced body waits after each piece for as long as the piece takes at its rate.
    const int64_t paceBytesPerSecond = fault.Kind == EDemoFault::Pace ? std::max(1, fault.Param) * int64_t{1024} : 0;
    // Where a stalling or trickling body slows down.
    const int64_t slowFrom = fault.Kind == EDemoFault::StallBody || fault.Kind == EDemoFault::Trickle ? size / 2 : size;

    // The transfer counts as in flight until the release callback runs.
    BeginTransfer();
    auto buffer = std::make_shared<std::vector<char>>(KChunk);
    // Sends the next piece; false cuts the connection.
    auto sendFrom = [this, path = request.path, source, buffer, limit, dripMs, paceBytesPerSecond, slowFrom,
                     fault](int64_t offset, int64_t wanted, httplib::DataSink& sink) {
        // Offsets are absolute within the body, so limit cuts a range answer at the same byte as a
        // full one.
        if (FStopping || offset >= limit)
            return false;
        int64_t n = std::min({wanted, KChunk, limit - offset});
        if (dripMs >= 0) {
            n = std::min(n, KDripPiece);
            if (!Pause(std::chrono::milliseconds(dripMs)))
                return false;
        }
        // From slowFrom on, StallBody pauses Param seconds and then cuts, while Trickle sends one
        // byte per Param milliseconds. Before slowFrom, pieces stop exactly at it.
        if (offset >= slowFrom) {
            if (fault.Kind == EDemoFault::StallBody) {
                Pause(std::chrono::seconds(fault.Param));
                return false;
            }
            n = 1;
            if (!Pause(std::chrono::milliseconds(fault.Param)))
                return false;
        } else {
            n = std::min(n, slowFrom - offset);
        }
        // For example, pace:256 gives 262144 bytes a second, so a 64 KiB piece waits 250 ms.
        if (paceBytesPerSecond > 0 && !Pause(std::chrono::microseconds(n * 1000000 / paceBytesPerSecond)))
            return false;
        if (!source->Read(offset, buffer->data(), n) || !sink.write(buffer->data(), static_cast<size_t>(n)))
            return false;
        // Only bytes actually written are counted, per path and under FLock, since many transfers
        // run at once.
        std::lock_guard guard(FLock);
        FBodyBytes[path] += n;
        return true;
    };
    const auto release = [this](bool) { EndTransfer(); };

    // Chunked with no length, this stops after 2^30 bytes. It ignores ranges and cut-off points,
    // and its bytes are not added to FBodyBytes.
    if (fault.Kind == EDemoFault::Endless) {
        response.set_chunked_content_provider(
            contentType,
            [this, buffer](size_t offset, httplib::DataSink& sink) {
                constexpr int64_t KEnd = int64_t(1) << 30;
                if (FStopping || static_cast<int64_t>(offset) >= KEnd)
                    return false;
                DemoBytesInto(static_cast<int64_t>(offset), buffer->data(), KChunk);
                return sink.write(buffer->data(), static_cast<size_t>(KChunk));
            },
            release);
        return;
    }
    if (fault.Kind == EDemoFault::Partial) {
        // Claims 206 with a range covering the whole body, though no range was asked.
        response.status = 206;
        response.set_header("Content-Range", "bytes 0-" + std::to_string(size - 1) + "/" + std::to_string(size));
    }
    // With no Content-Length, sink.done() marks the end, and sendFrom's other faults still apply.
    if (fault.Kind == EDemoFault::NoLength) {
        response.set_content_provider(
            contentType,
            [sendFrom, size](size_t offset, httplib::DataSink& sink) {
                if (static_cast<int64_t>(offset) >= size) {
                    sink.done();
                    return true;
                }
                return sendFrom(static_cast<int64_t>(offset), size - static_cast<int64_t>(offset), sink);
            },
            release);
        return;
    }
    // The length counts from "from". For size 1000 and "bytes=400-", 600 bytes are announced, and
    // offsets 0 to 599 map to bytes 400 to 999.
    response.set_content_provider(
        static_cast<size_t>(declared - from), contentType,
        [sendFrom, from](size_t offset, size_t length, httplib::DataSink& sink) {
            return sendFrom(from + static_cast<int64_t>(offset), static_cast<int64_t>(length), sink);
        },
        release);
}

// Sleeps in slices of at most 5 ms and checks FStopping between them. It returns false when
// stopping and true once the time has passed; a zero time returns at once.
bool TDemoSite::Pause(std::chrono::microseconds time) const
{
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
        if (FStopping)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::microseconds>(std::chrono::milliseconds(5), time));
    }
    return !FStopping;
}

void TDemoSite::CountRequest(const std::string& path)
{
    std::lock_guard guard(FLock);
    ++FRequestCounts[path];
}

// Keyed by path without the query, and counting requests that a status fault answered.
int TDemoSite::RequestCount(const QString& path) const
{
    std::lock_guard guard(FLock);
    const auto it = FRequestCounts.find(path.toStdString());
    return it == FRequestCounts.end() ? 0 : it->second;
}

int64_t TDemoSite::BodyBytesSent(const QString& path) const
{
    std::lock_guard guard(FLock);
    const auto it = FBodyBytes.find(path.toStdString());
    return it == FBodyBytes.end() ? 0 : it->second;
}

int TDemoSite::TotalRequests() const
{
    std::lock_guard guard(FLock);
    int total = 0;
    for (const auto& entry : FRequestCounts)
        total += entry.second;
    return total;
}

void TDemoSite::ResetCounters()
{
    std::lock_guard guard(FLock);
    FRequestCounts.clear();
    // The peak starts again from the transfers running right now.
    FMaxInFlight = FInFlight.load();
    FBodyBytes.clear();
}

TDemoSite::TRequestRecord TDemoSite::LastEcho() const
{
    std::lock_guard guard(FLock);
    return FLastEcho;
}

void TDemoSite::BeginTransfer()
{
    // compare_exchange_weak reloads seen on failure. The loop ends once the stored peak is at
    // least now, whether this thread or another stored it.
    const int now = ++FInFlight;
    int seen = FMaxInFlight.load();
    while (now > seen && !FMaxInFlight.compare_exchange_weak(seen, now)) {
    }
}

void TDemoSite::EndTransfer()
{
    --FInFlight;
}

// Content of the generic test routes and the fault names of the demo site.
#include <array>

#include <QStringConverter>

#include "DemoSite.h"

namespace
{
// Bytes repeat with a prime period so that shifted or dropped blocks never look right.
constexpr int64_t KPatternPeriod = 65521;

// Builds the repeating block once, on first use. Each byte is the low eight bits of a xorshift
// state after one more step. The function-local static is initialised only once even when several
// server threads call in at the same time.
const std::array<char, KPatternPeriod>& Pattern()
{
    static const std::array<char, KPatternPeriod> pattern = [] {
        std::array<char, KPatternPeriod> p{};
        uint32_t x = 0x9E3779B9u;
        for (char& c : p) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x & 0xFF);
        }
        return p;
    }();
    return pattern;
}
} // namespace

namespace
{
struct TFaultName
{
    // Links a fault kind to its text name and to the parameter used when the text gives none or a
    // negative one.
    EDemoFault Kind;
    const char* Name;
    int DefaultParam;
};

constexpr TFaultName KFaultNames[] = {
    {EDemoFault::Reset, "reset", 0},
    {EDemoFault::ShortBody, "short", 0},
    {EDemoFault::NoLength, "nolength", 0},
    {EDemoFault::Drip, "drip", 20},
    {EDemoFault::NotFound, "404", 0},
    {EDemoFault::ServerError, "500", 0},
    {EDemoFault::Redirect, "redirect", 1},
    {EDemoFault::RedirectLoop, "loop", 0},
    {EDemoFault::StallHead, "stall", 20},
    {EDemoFault::StallBody, "stallbody", 20},
    {EDemoFault::Trickle, "trickle", 500},
    {EDemoFault::Endless, "endless", 0},
    {EDemoFault::NoLocation, "nolocation", 0},
    {EDemoFault::Partial, "partial", 0},
    {EDemoFault::ResetAt, "resetat", 0},
    {EDemoFault::Unavailable, "503", 0},
    {EDemoFault::TooMany, "429", 0},
    {EDemoFault::Forbidden, "403", 0},
    {EDemoFault::Gone, "410", 0},
    {EDemoFault::IgnoreRange, "norange", 0},
    {EDemoFault::WrongRange, "badrange", 0},
    {EDemoFault::NewValidator, "newtag", 0},
    {EDemoFault::Pace, "pace", 256},
    {EDemoFault::NotMedia, "notmedia", 0},
};
} // namespace

TDemoFault ParseDemoFault(const QString& text)
{
    // The text is "name" or "name:param", and the name ignores letter case and surrounding blanks.
    // For example, "Drip" gives Drip with 20, "drip:5" gives 5, and "drip:-3" falls back to 20. An
    // unknown name gives a default TDemoFault.
    const QString name = text.section(u':', 0, 0).trimmed().toLower();
    bool hasParam = false;
    const int param = text.section(u':', 1, 1).toInt(&hasParam);
    for (const TFaultName& entry : KFaultNames)
        if (name == QLatin1String(entry.Name))
            return {entry.Kind, hasParam && param >= 0 ? param : entry.DefaultParam};
    return {};
}

QString FormatDemoFault(const TDemoFault& fault)
{
    // Writes the form that ParseDemoFault reads back, always with the parameter, e.g. "pace:256".
    // A kind missing from the table gives empty text.
    for (const TFaultName& entry : KFaultNames)
        if (entry.Kind == fault.Kind)
            return QStringLiteral("%1:%2").arg(QLatin1String(entry.Name)).arg(fault.Param);
    return QString();
}

QByteArray DemoBytes(int64_t offset, int64_t count)
{
    // Returns the pattern bytes starting at an absolute stream offset, so any slice of a /bytes
    // body can be checked against DemoBytes(offset, count). A negative offset or a non-positive
    // count gives an empty array.
    QByteArray out;
    if (offset < 0 || count <= 0)
        return out;
    out.resize(count);
    DemoBytesInto(offset, out.data(), count);
    return out;
}

void DemoBytesInto(int64_t offset, char* dst, int64_t count)
{
    const auto& p = Pattern();
    // Starts inside the period, copies up to its end and then wraps to 0. With offset 65520 and
    // count 3, one byte comes from the end and two from the start.
    int64_t pos = offset % KPatternPeriod;
    while (count > 0) {
        const int64_t n = std::min(count, KPatternPeriod - pos);
        std::copy_n(p.data() + pos, n, dst);
        dst += n;
        count -= n;
        pos = 0;
    }
}

QString DemoSampleText(bool latin1Only)
{
    const QString latin = QStringLiteral("Gr\u00FC\u00DFe aus K\u00F6ln & \"Caf\u00E9\" <b>\u00A9</b>\r\nZeile 2");
    if (latin1Only)
        return latin;
    return latin + QStringLiteral(" \u6771\u4EAC \u041C\u043E\u0441\u043A\u0432\u0430 \u03A9");
}

QByteArray DemoSampleBody(const QString& encoding)
{
    // An unknown encoding name gives an empty array, which the /text route answers with a 404.
    // latin1 uses the latin1Only text, so toLatin1 has a byte for every character. utf8bom
    // prefixes the three-byte UTF-8 byte order mark.
    if (encoding == u"latin1")
        return DemoSampleText(true).toLatin1();
    if (encoding == u"utf8")
        return DemoSampleText(false).toUtf8();
    if (encoding == u"utf8bom")
        return QByteArray("\xEF\xBB\xBF") + DemoSampleText(false).toUtf8();
    if (encoding == u"utf16le") {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return encoder(DemoSampleText(false));
    }
    return {};
}

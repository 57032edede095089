// Feeds outside text (a paste, a drop, a video-information answer) to the link reader and
// the title reader: whatever comes in, an identifier that comes out is a plain word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QRegularExpression>
#include <QString>

#include "DemoSearch.h"
#include "search/uVideoLink.h"
#include "video/VideoTitleLookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TNameValueList info = DemoServiceInfo(QStringLiteral("http://127.0.0.1:8080"));
    static const TVideoLinkPatterns demo{info.Values(QStringLiteral("LinkPattern.watch")),
                                         info.Values(QStringLiteral("LinkPattern.short")),
                                         info.Values(QStringLiteral("LinkPattern.id"))};
    // Careless patterns from outside must not let a hostile identifier through either.
    static const TVideoLinkPatterns loose{QStringLiteral("v=(.*)"), QStringLiteral("/v/(.*)"), QStringLiteral(".*")};
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9_-]{1,64}\\z"));

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const TVideoLinkPatterns& patterns : {demo, loose}) {
        const TVideoLink link = ReadVideoLink(text, patterns);
        if (link.Ok() != plain.match(link.Id).hasMatch())
            std::abort();
    }
    const QString title = VideoInfoTitle(text);
    for (const QChar c : title)
        if (c.category() == QChar::Other_Control)
            std::abort();
    return 0;
}

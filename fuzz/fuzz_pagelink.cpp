// Feeds outside text to the page-link reader: a link from a page either reads into an
// action record or is refused, and the navigation rule never fails.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "search/uCenterViewLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& link : {text, QStringLiteral("xmd:") + text}) {
        ReadPageLink(link);
        DecideNavigation(link, true);
        DecideNavigation(link, false);
    }
    return 0;
}

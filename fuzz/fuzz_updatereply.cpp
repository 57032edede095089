// Feeds outside text to the update check's reply reader: whatever the server sends, the
// reader ends, offers only web pages and lets no refused setting through.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "framework/KvUpdateReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& word : {QStringLiteral("varnelo"), QString()}) {
        const TUpdateReply reply = ParseUpdateReply(text, word);
        if (!reply.Page.isEmpty() && !reply.Page.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
            std::abort();
        for (const auto& [name, value] : reply.Settings)
            if (!IsRemoteSettingAllowed(name, value))
                std::abort();
    }
    ParseUpdateDate(text);
    return 0;
}

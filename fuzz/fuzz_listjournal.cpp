// The journal of the download list comes from disk: replaying any bytes over a list must
// not crash, and a change, once written as a line, must read back as itself (text the
// JSON writer cannot carry, such as a lone surrogate, is settled by the first writing).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "download/DownloadListJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<TDownloadListRecord> records(3);
    const TJournalReplay replay = ReplayJournal(bytes, QStringLiteral("fuzz"), records);
    if (replay.Applied < 0)
        std::abort();
    for (const QByteArray& line : bytes.split('\n')) {
        const std::optional<TListChange> change = DecodeListChange(line);
        if (!change)
            continue;
        const std::optional<TListChange> written = DecodeListChange(EncodeListChange(*change).chopped(1));
        if (!written)
            std::abort();
        const QByteArray again = EncodeListChange(*written);
        const std::optional<TListChange> back = DecodeListChange(again.chopped(1));
        if (!back || !(*back == *written) || again.count('\n') != 1)
            std::abort();
    }
    return 0;
}

// The saved download list comes from disk: the reader must survive any text, and what it
// reads must come back unchanged through a save and a load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "common/MemIniFile.h"
#include "download/DownloadListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<TDownloadListRecord> records =
        ReadDownloadListContent(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))).Records;

    const QList<TDownloadListRecord> back = ReadDownloadListText(DownloadListText(records)).Records;
    if (back.size() != records.size())
        std::abort();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const TDownloadListRecord& a = records[i];
        const TDownloadListRecord& b = back[i];
        if (a.URL != b.URL || a.FileName != b.FileName || a.Caption != b.Caption || a.State != b.State ||
            !(a.RedirectOptions == b.RedirectOptions) || !(a.Record == b.Record))
            std::abort();
    }
    return 0;
}

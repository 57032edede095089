// The library history comes from disk, where either program may have left any bytes: reading
// them must not crash, and a record read from them, once written, must read back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "download/LibraryHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TLibraryRead read = ReadLibraryHistory(bytes);
    if (read.Skipped < 0 || read.Records.size() + read.Skipped > bytes.count('\n') + 1)
        std::abort();
    // Text the JSON writer cannot carry (a lone surrogate) is settled by the first writing.
    const TLibraryRead written = ReadLibraryHistory(LibraryHistoryText(read.Records));
    if (written.Skipped != 0 || written.Records.size() != read.Records.size())
        std::abort();
    const TLibraryRead again = ReadLibraryHistory(LibraryHistoryText(written.Records));
    if (again.Records != written.Records)
        std::abort();
    return 0;
}

// Skin files come from anywhere a user downloads them: the reader must refuse what it
// cannot read and never read out of bounds or allocate without limit.
#include <cstddef>
#include <cstdint>

#include "framework/KvSkinFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReadSkinFile(bytes);
    // The same bytes as the unpacked entries of a well-formed file.
    ReadSkinFile(QByteArray("VSKN\x01", 5) + qCompress(bytes));
    return 0;
}

// Feeds outside bytes (the first bytes of a downloaded stream) to the check that decides
// whether a medium is converted while it arrives. A verdict, once given, must hold for any
// longer head: more bytes never turn "Yes" into "No".
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "convert/GrowingInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const EStreamable whole = StreamableMedium(bytes).Verdict;
    const EStreamable half = StreamableMedium(bytes.left(bytes.size() / 2)).Verdict;
    if (half != EStreamable::Undecided && half != whole)
        std::abort();
    return 0;
}

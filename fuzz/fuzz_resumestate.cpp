// Feeds outside bytes to the resume parsers: a state file from disk and a Content-Range
// value from a server. Whatever they accept must be a range inside its total and a state
// that writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/ResumeState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto state = ParseResumeState(bytes); state && ParseResumeState(FormatResumeState(*state)) != state)
        std::abort();
    if (const auto range = ParseContentRange(bytes);
        range && (range->First < 0 || range->First > range->Last || range->Last >= range->Total))
        std::abort();
    return 0;
}

// The split of an ID3v2 tag into its frames, on arbitrary file contents: a split tag joined
// again splits into the same frames and rest, and a changed text frame is there once.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "cli/RawID3v2Tag.h"

namespace
{
TRawID3v2Tag SplitOrAbort(const QByteArray& file)
{
    QString problem;
    const std::optional<TRawID3v2Tag> tag = SplitID3v2Tag(file, problem);
    if (!tag || !problem.isEmpty())
        std::abort();
    return *tag;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString problem;
    const std::optional<TRawID3v2Tag> tag = SplitID3v2Tag(bytes, problem);
    if (tag.has_value() == !problem.isEmpty())
        std::abort();
    if (!tag || tag->Version == 0)
        return 0;
    if (tag->StoredSize > bytes.size())
        std::abort();

    const TRawID3v2Tag again = SplitOrAbort(JoinID3v2Tag(*tag));
    if (again.Frames != tag->Frames || again.Rest != tag->Rest)
        std::abort();

    TRawID3v2Tag changed = *tag;
    SetTextFrame(changed, "TIT2", QStringLiteral(u"T\u00E9\u65E5"));
    int titles = 0;
    for (const QByteArray& frame : changed.Frames)
        titles += FrameIdOf(frame) == "TIT2";
    if (titles != 1)
        std::abort();
    SplitOrAbort(JoinID3v2Tag(changed));
    return 0;
}

/*
 * Splits each decoded block into a skipped head and a kept part, counting across blocks.
 */
#include "convert/SampleWindow.h"

#include <algorithm>

TSampleWindow::TSampleWindow(int64_t startSamples, int64_t limitSamples)
    : FStart(std::max<int64_t>(startSamples, 0)), FLimit(std::max<int64_t>(limitSamples, 0))
{}

// Start 1000, limit 500 and blocks of 1152: the first block gives offset 1000 and count 152, the
// second 0 and 348, later ones 0 and 0.
TSampleWindow::TPiece TSampleWindow::Take(int count)
{
    TPiece piece;
    if (count <= 0)
        return piece;
    if (FSkipped < FStart) {
        piece.Offset = static_cast<int>(std::min<int64_t>(count, FStart - FSkipped));
        FSkipped += piece.Offset;
    }
    int64_t keep = count - piece.Offset;
    if (FLimit > 0)
        keep = std::min<int64_t>(keep, FLimit - FKept);
    piece.Count = static_cast<int>(std::max<int64_t>(keep, 0));
    FKept += piece.Count;
    return piece;
}

#pragma once

#include <cstdint>

// Which decoded samples, counted from the song's first, the output keeps: the first
// startSamples are dropped, then at most limitSamples kept (0: all). Cutting here rather
// than at packets keeps a part of a song exact to the sample.
class TSampleWindow final
{
public:
    TSampleWindow() = default;
    TSampleWindow(int64_t startSamples, int64_t limitSamples);

    // The part of the next count samples that is kept: its first sample and its size.
    struct TPiece
    {
        int Offset = 0;
        int Count = 0;
    };
    TPiece Take(int count);

    int64_t Kept() const { return FKept; }
    // The start has not been reached yet: nothing was kept.
    bool BeforeStart() const { return FSkipped < FStart; }
    // Everything the window holds has been kept.
    bool Full() const { return FLimit > 0 && FKept >= FLimit; }

private:
    int64_t FStart = 0;
    int64_t FLimit = 0;
    int64_t FSkipped = 0;
    int64_t FKept = 0;
};

#pragma once

#include <optional>

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the download list window sits beside the main window: the edge it sticks to and
// its offset along that edge. The arithmetic lives here so it can be checked without
// windows; the list window applies it to frame geometries.
struct TMagnet
{
    enum EEdge
    {
        KNone = -1,
        KAbove = 0,
        KRight = 1,
        KBelow = 2,
        KLeft = 3,
    };
    int Flag = KNone;
    // Along the edge: for KRight and KLeft the list's top minus the main window's top,
    // for KAbove and KBelow the list's left minus the main window's left.
    int Pos = 0;
};

// Snap distance in pixels.
constexpr int KMagnetSize = 10;

// The list window's top-left corner for a docking state; nothing for a floating window
// (or a flag no edge has).
std::optional<QPoint> DockedPosition(const QRect& base, const QSize& list, const TMagnet& magnet);

struct TSnap
{
    TMagnet Magnet;
    QPoint Position; // where the list window goes to lie flush with the edge
};
// The docking state after the list window was moved to list: the first edge, in the order
// left, right, above, below, that the list lies closer to than snapDistance with the spans
// overlapping (touching counts); nothing when it floats.
std::optional<TSnap> SnapToBase(const QRect& base, const QRect& list, int snapDistance = KMagnetSize);

/*
 * Converts between a docking state and the list window's position. SnapToBase finds the edge and
 * offset after a move, and DockedPosition places the window from them again. For the same sizes,
 * the offset SnapToBase stores makes DockedPosition return the Position it computed.
 */
#include "app/uDownloadListDocking.h"

#include <cstdlib>

namespace
{
// Spans [aStart, aStart + aLength] and [bStart, bStart + bLength] share a point.
bool Overlap(int aStart, int aLength, int bStart, int bLength)
{
    // The spans are closed, so touching ends count. Example: 0,10 and 10,10 overlap because 0 <=
    // 20 and 10 <= 10.
    return aStart <= bStart + bLength && bStart <= aStart + aLength;
}
} // namespace

std::optional<QPoint> DockedPosition(const QRect& base, const QSize& list, const TMagnet& magnet)
{
    switch (magnet.Flag) {
    case TMagnet::KAbove:
        return QPoint(base.x() + magnet.Pos, base.y() - list.height());
    case TMagnet::KRight:
        return QPoint(base.x() + base.width(), base.y() + magnet.Pos);
    case TMagnet::KBelow:
        return QPoint(base.x() + magnet.Pos, base.y() + base.height());
    case TMagnet::KLeft:
        return QPoint(base.x() - list.width(), base.y() + magnet.Pos);
    default:
        return std::nullopt;
    }
}

std::optional<TSnap> SnapToBase(const QRect& base, const QRect& list, int snapDistance)
{
    const bool rows = Overlap(list.y(), list.height(), base.y(), base.height());
    const bool columns = Overlap(list.x(), list.width(), base.x(), base.width());
    // The distance must be strictly less: with 10, a gap of 9 snaps and a gap of 10 does not.
    const auto near = [snapDistance](int a, int b) { return std::abs(a - b) < snapDistance; };
    // Example: base x 100 and list x 5 with width 90 put the list's right edge 5 away, so the list
    // snaps to x 10.
    if (rows && near(list.x() + list.width(), base.x()))
        return TSnap{{TMagnet::KLeft, list.y() - base.y()}, {base.x() - list.width(), list.y()}};
    if (rows && near(list.x(), base.x() + base.width()))
        return TSnap{{TMagnet::KRight, list.y() - base.y()}, {base.x() + base.width(), list.y()}};
    if (columns && near(list.y() + list.height(), base.y()))
        return TSnap{{TMagnet::KAbove, list.x() - base.x()}, {list.x(), base.y() - list.height()}};
    if (columns && near(list.y(), base.y() + base.height()))
        return TSnap{{TMagnet::KBelow, list.x() - base.x()}, {list.x(), base.y() + base.height()}};
    return std::nullopt;
}

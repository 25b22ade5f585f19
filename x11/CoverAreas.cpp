// The cover rectangles of the full-screen saver.
#include "CoverAreas.h"

namespace tavrin {

namespace {

// `from` without `hole`: up to four rectangles, the bands above and below
// the hole and the parts beside it.
void subtract(const Rect &from, const Rect &hole, std::vector<Rect> &out) {
    const Rect common = from.intersected(hole);
    if (common.isEmpty()) {
        out.push_back(from);
        return;
    }
    const auto add = [&out](const Rect &r) {
        if (!r.isEmpty())
            out.push_back(r);
    };
    add(Rect::fromEdges(from.left(), from.top(), from.right(), common.top()));
    add(Rect::fromEdges(from.left(), common.top(), common.left(), common.bottom()));
    add(Rect::fromEdges(common.right(), common.top(), from.right(), common.bottom()));
    add(Rect::fromEdges(from.left(), common.bottom(), from.right(), from.bottom()));
}

} // namespace

std::vector<Rect> CoverAreas(const Rect &primary, const std::vector<Rect> &others) {
    std::vector<Rect> areas;
    std::vector<Rect> taken{primary};
    for (const Rect &monitor : others) {
        if (monitor.isEmpty())
            continue;
        std::vector<Rect> pieces{monitor};
        for (const Rect &hole : taken) {
            std::vector<Rect> rest;
            for (const Rect &piece : pieces)
                subtract(piece, hole, rest);
            pieces.swap(rest);
        }
        areas.insert(areas.end(), pieces.begin(), pieces.end());
        taken.insert(taken.end(), pieces.begin(), pieces.end());
    }
    return areas;
}

} // namespace tavrin

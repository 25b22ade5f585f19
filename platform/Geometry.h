// Sizes, points and rectangles in pixels, the plain geometry that every
// layer and every front end passes around.
#pragma once

#include <algorithm>

namespace tavrin {

struct Size {
    int width = 0;
    int height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const Size &) const = default;
};

struct Point {
    int x = 0;
    int y = 0;

    bool operator==(const Point &) const = default;
};

// A rectangle by its top-left corner and its size; right() and bottom() are
// the first column and row past it.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    static Rect fromEdges(int left, int top, int right, int bottom) {
        return Rect{left, top, right - left, bottom - top};
    }

    int left() const { return x; }
    int top() const { return y; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    Size size() const { return Size{width, height}; }
    Point topLeft() const { return Point{x, y}; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
    // The part of this rectangle that `other` also covers; empty when none.
    Rect intersected(const Rect &other) const {
        const int l = std::max(x, other.x);
        const int t = std::max(y, other.y);
        const int r = std::min(right(), other.right());
        const int b = std::min(bottom(), other.bottom());
        if (r <= l || b <= t)
            return Rect{};
        return fromEdges(l, t, r, b);
    }
    Rect translated(int dx, int dy) const { return Rect{x + dx, y + dy, width, height}; }
    bool operator==(const Rect &) const = default;
};

} // namespace tavrin

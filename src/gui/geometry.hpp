#pragma once
// Points, sizes and rectangles in pixels; a rectangle is its top-left corner
// and its size, and holds the pixels x .. x + cx - 1, y .. y + cy - 1.
#include <algorithm>

struct pointty {
  int x = 0;
  int y = 0;
  bool operator==(const pointty&) const = default;
  pointty operator+(const pointty& o) const { return {x + o.x, y + o.y}; }
  pointty operator-(const pointty& o) const { return {x - o.x, y - o.y}; }
};

struct sizety {
  int cx = 0;
  int cy = 0;
  bool operator==(const sizety&) const = default;
};

struct rectty {
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  bool operator==(const rectty&) const = default;

  pointty pos() const { return {x, y}; }
  sizety size() const { return {cx, cy}; }
  bool empty() const { return cx <= 0 || cy <= 0; }
  bool contains(pointty p) const { return p.x >= x && p.y >= y && p.x < x + cx && p.y < y + cy; }
  rectty moved(pointty delta) const { return {x + delta.x, y + delta.y, cx, cy}; }
  // The rectangle shrunk by the given widths on each side.
  rectty inflated(int left, int top, int right, int bottom) const {
    return {x - left, y - top, cx + left + right, cy + top + bottom};
  }
};

// The common part of two rectangles; empty (size 0) when they do not meet.
inline rectty intersectrect(const rectty& a, const rectty& b) {
  const int x1 = std::max(a.x, b.x), y1 = std::max(a.y, b.y);
  const int x2 = std::min(a.x + a.cx, b.x + b.cx), y2 = std::min(a.y + a.cy, b.y + b.cy);
  if (x2 <= x1 || y2 <= y1) return {x1, y1, 0, 0};
  return {x1, y1, x2 - x1, y2 - y1};
}

// The smallest rectangle holding both; an empty one does not count.
inline rectty unionrect(const rectty& a, const rectty& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x1 = std::min(a.x, b.x), y1 = std::min(a.y, b.y);
  const int x2 = std::max(a.x + a.cx, b.x + b.cx), y2 = std::max(a.y + a.cy, b.y + b.cy);
  return {x1, y1, x2 - x1, y2 - y1};
}

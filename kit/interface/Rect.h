/*
 * Holds four edges as floats and derives the size from them; moving shifts opposite edges by the
 * same amount, so the size stays.
 */
#ifndef _RECT_H
#define _RECT_H

#include <Point.h>

// A rectangle that includes its right and bottom edges: BRect(0, 0, 359, 299) covers 360 by 300
// pixels and its Width() is 359.
class BRect
{
public:
	float left;
	float top;
	float right;
	float bottom;

	// Empty by default: with right at -1, Width() is -1, which covers 0 pixels.
	BRect() : left(0), top(0), right(-1), bottom(-1) {}
	BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }

	BPoint LeftTop() const { return BPoint(left, top); }

	void OffsetTo(float x, float y)
	{
		// The far edges move first, while left and top still hold the old origin: (10, 10, 19, 19)
		// moved to (0, 0) gives (0, 0, 9, 9).
		right += x - left;
		bottom += y - top;
		left = x;
		top = y;
	}
	void OffsetTo(BPoint p) { OffsetTo(p.x, p.y); }
	void OffsetBy(float dx, float dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
	}
	bool operator==(const BRect& r) const
	{
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	bool operator!=(const BRect& r) const { return !(*this == r); }
};

#endif

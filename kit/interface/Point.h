/*
 * Holds a coordinate pair as floats, compared exactly, so values that differ only by rounding are
 * unequal.
 */
#ifndef _POINT_H
#define _POINT_H

#include <SupportDefs.h>

class BPoint
{
public:
	float x;
	float y;

	BPoint() : x(0), y(0) {}
	BPoint(float X, float Y) : x(X), y(Y) {}

	bool operator==(const BPoint& p) const { return x == p.x && y == p.y; }
	bool operator!=(const BPoint& p) const { return !(*this == p); }
};

#endif

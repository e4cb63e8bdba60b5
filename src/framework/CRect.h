/*
 * A RECT with constructors, computed sizes and a conversion for calls that take LPRECT.
 */
#pragma once
// A rectangle in pixels.

#include "framework/WindowTypes.h"

class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    CRect(const RECT& rect) : RECT(rect) {}

    // Negative when the edges are swapped; nothing here reorders them.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    operator LPRECT() { return this; }
};

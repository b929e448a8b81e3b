#pragma once
// The exact side of a plane for float points. Rounding in a plain floating
// evaluation can give the wrong sign for points (nearly) in the plane, most
// of all when the coordinates span many orders of magnitude; a hull built on
// such signs can fold. This answer is exact for every finite input.

namespace ObjectMath {

// The sign (-1, 0 or 1) of (q - p0) . ((p1 - p0) x (p2 - p0)): 1 when q lies
// on the side the normal of the triangle p0, p1, p2 points to, 0 when the
// four points lie in one plane. All coordinates must be finite.
int orientationSign(const float* p0, const float* p1, const float* p2, const float* q);

} // namespace ObjectMath

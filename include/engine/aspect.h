#pragma once
// Views for the display: an aspect holds the model-view and projection
// matrices with their inverses, the part of the window it draws into and its
// depth test. The orthographic aspect is the flat view used for overlays.
//
// Aspects are plain values owned by their users. Matrices are column-major
// (row r, column c at index 4c + r). Nothing rebuilds a matrix implicitly:
// after changing a placement field the owner calls build() again.

#include "engine/gl/renderer_enums.h"
#include "math/matrix.h"
#include "math/rect.h"
#include "math/vector.h"

namespace Engine {

template <typename F> class CAspect {
public:
    F modelview[16];
    F inverseModelview[16];
    F projection[16];
    F inverseProjection[16];
    // The world point the view is placed at.
    F location[3];
    // The part of the window drawn into, as fractions of the client area.
    Math::CRect<F> region;
    VisualEnum::eDepthTest depthTest;

    CAspect() : region(0, 0, 1, 1), depthTest(VisualEnum::DepthTestLessEqual) {
        Math::__eye4(modelview);
        Math::__eye4(inverseModelview);
        Math::__eye4(projection);
        Math::__eye4(inverseProjection);
        Math::_clear(location);
    }

    // Projects a world point (3 values) to normalised device coordinates
    // (2 values, -1 to 1 across region, y up). Returns false without writing
    // screen when the point lies in the eye plane; otherwise writes screen
    // and returns whether the point's depth is inside the view volume (a
    // point behind the eye is written but gives false).
    template <typename P, typename S> bool pointToScreen(const P* point, S* screen) const {
        F eye[4];
        Math::__transform(modelview, point, eye);
        eye[3] = F(1);
        F clip[4];
        Math::__mult441(projection, eye, clip);
        if (Math::vabs(clip[3]) < Math::getError<F>())
            return false;
        const F x = clip[0] / clip[3];
        const F y = clip[1] / clip[3];
        const F z = clip[2] / clip[3];
        screen[0] = S(x);
        screen[1] = S(y);
        return z >= F(-1) && z <= F(1);
    }
};

template <typename F> class COrthographicAspect : public CAspect<F> {
public:
    // The eye-to-world rotation of the placement.
    F orientation[9];

    COrthographicAspect() {
        Math::__eye<F, 3>(orientation);
        Math::_clear(this->location);
        this->depthTest = VisualEnum::DepthTestOff;
    }

    // Sets the projection pair for left x0, bottom y0, right x1, top y1 and
    // the depth range nearPlane..farPlane.
    void make(const F& x0, const F& y0, const F& x1, const F& y1, const F& nearPlane, const F& farPlane) {
        const F sx = F(2) / (x1 - x0);
        const F sy = F(2) / (y1 - y0);
        const F sz = F(2) / (farPlane - nearPlane);
        F* p = this->projection;
        Math::_clear(p, 16);
        p[0] = sx;
        p[5] = sy;
        p[10] = -sz;
        p[12] = -x0 * sx - F(1);
        p[13] = -y0 * sy - F(1);
        p[14] = -(nearPlane + farPlane) / F(2) * sz;
        p[15] = F(1);
        Math::__invertMatrix4(p, this->inverseProjection);
    }

    // Sets the model-view pair from orientation and location.
    void build() {
        F* inverse = this->inverseModelview;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                inverse[4 * c + r] = orientation[3 * c + r];
        Math::_copy3(this->location, inverse + 12);
        inverse[3] = inverse[7] = inverse[11] = F(0);
        inverse[15] = F(1);
        Math::__invertSystem(inverse, this->modelview);
    }
};

} // namespace Engine

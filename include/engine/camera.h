#pragma once
// Perspective cameras. A camera places the eye by a world-to-eye rotation,
// the world point it looks at (location) and an eye-space offset: a world
// point p lands in eye space at rotation x (p - location) + offset. With
// offset (0, 0, -d) the camera orbits location at distance d.
//
// make() touches only the projection pair and build() only the model-view
// pair; the owner calls build() after changing the placement.

#include "engine/aspect.h"

namespace Engine {

template <typename F> class CCamera : public CAspect<F> {
public:
    // Translation added in eye space after the rotation.
    F offset[3];
    // Vertical field of view in degrees.
    F fov;
    // World-to-eye rotation used by build().
    F rotation[9];
    // Eye-to-world rotation; kept in step with rotation by the angular
    // camera only.
    F orientation[9];

    CCamera() : fov(90) {
        Math::_clear(offset);
        Math::__eye<F, 3>(rotation);
        Math::__eye<F, 3>(orientation);
    }

    // Perspective projection for the given vertical field of view in degrees;
    // the horizontal scale follows the aspect of region times pixelAspect.
    void make(const F& pixelAspect, const F& nearPlane, const F& farPlane, const F& fieldOfView) {
        fov = fieldOfView;
        const double halfAngle = double(fov) * 3.14159265358979323846 / 180.0 / 2.0;
        const F t = F(Math::vtan<double>(halfAngle));
        const F a = this->region.aspect();
        F* p = this->projection;
        Math::_clear(p, 16);
        p[0] = (F(1) / a / pixelAspect) * (F(1) / t);
        p[5] = F(1) / t;
        p[10] = (nearPlane + farPlane) / (nearPlane - farPlane);
        p[11] = F(-1);
        p[14] = F(2) * nearPlane * farPlane / (nearPlane - farPlane);
        Math::__invertMatrix4(p, this->inverseProjection);
    }

    // Model-view pair from rotation, location and offset.
    void build() {
        F* m = this->modelview;
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r)
                m[4 * c + r] = rotation[3 * c + r];
            m[4 * c + 3] = F(0);
        }
        F turned[3];
        Math::__mult331(rotation, this->location, turned);
        Math::_subtract(offset, turned, m + 12);
        m[15] = F(1);
        Math::__invertSystem(m, this->inverseModelview);
    }
};

template <typename F> class CAngularCamera : public CCamera<F> {
public:
    // Degrees about the x, y and z axes. Raising angles[1] turns the line of
    // sight to the left, raising angles[0] tilts it down, angles[2] rolls.
    F angles[3];

    CAngularCamera() { Math::_clear(angles); }

    // Rotations from angles, then the model-view pair.
    void build() {
        const F toRadians = F(3.14159265358979323846 / 180.0);
        const F s0 = Math::vsin(angles[0] * toRadians), c0 = Math::vcos(angles[0] * toRadians);
        const F s1 = Math::vsin(angles[1] * toRadians), c1 = Math::vcos(angles[1] * toRadians);
        const F s2 = Math::vsin(angles[2] * toRadians), c2 = Math::vcos(angles[2] * toRadians);
        // Column-major: about y by +a1, about x by -a0, about z by -a2.
        const F aboutY[9] = {c1, 0, -s1, 0, 1, 0, s1, 0, c1};
        const F aboutX[9] = {1, 0, 0, 0, c0, -s0, 0, s0, c0};
        const F aboutZ[9] = {c2, -s2, 0, s2, c2, 0, 0, 0, 1};
        F xz[9];
        Math::__mult3(aboutX, aboutZ, xz);
        Math::__mult3(aboutY, xz, this->orientation);
        Math::__transpose<F, F, 3u>(this->orientation, this->rotation);
        CCamera<F>::build();
    }

    template <typename A, typename B, typename C> void alterAngles(const A& d0, const B& d1, const C& d2) {
        angles[0] += d0;
        angles[1] += d1;
        angles[2] += d2;
        build();
    }
};

} // namespace Engine

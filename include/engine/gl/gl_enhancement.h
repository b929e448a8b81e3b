#pragma once
// Small OpenGL helpers: readable names of error codes and component types,
// bits per texel of sized texture formats, and immediate-mode drawing of
// boxes and crosses. The drawing helpers issue one glBegin/glEnd pair on the
// current context and set no colour, normal or texture coordinate.

#include "engine/gl/renderer_enums.h"

#include <GL/gl.h>

// Static texts the caller must not free; "Unknown Error" for other codes.
const char* glGetErrorName(unsigned code);
// Takes one pending error; when there is one, shows a message box with the
// text "GL_ERROR" captioned with the error's name.
void glPrintError();
// "GL_BYTE" ... "GL_DOUBLE"; "GL_UNKNOWN" for other values.
const char* getTypeName(unsigned type);
// Bits per texel of a sized internal format; 0 for formats not listed
// (unsized, compressed, floating point). GL_INTENSITY counts as 8.
unsigned glFormatSize(unsigned internalFormat);

inline void glVertex(float x, float y, float z) {
    glVertex3f(x, y, z);
}
inline void glVertex(double x, double y, double z) {
    glVertex3d(x, y, z);
}

// The twelve edges of the box spanned by corners p and q, as GL_LINES.
template <typename T> void glWireCube(const T* p, const T* q) {
    glBegin(GL_LINES);
    glVertex(p[0], p[1], p[2]);
    glVertex(q[0], p[1], p[2]);
    glVertex(p[0], p[1], p[2]);
    glVertex(p[0], q[1], p[2]);
    glVertex(p[0], p[1], p[2]);
    glVertex(p[0], p[1], q[2]);
    glVertex(p[0], p[1], q[2]);
    glVertex(p[0], q[1], q[2]);
    glVertex(p[0], p[1], q[2]);
    glVertex(q[0], p[1], q[2]);
    glVertex(p[0], q[1], p[2]);
    glVertex(p[0], q[1], q[2]);
    glVertex(p[0], q[1], p[2]);
    glVertex(q[0], q[1], p[2]);
    glVertex(q[0], p[1], p[2]);
    glVertex(q[0], q[1], p[2]);
    glVertex(q[0], p[1], p[2]);
    glVertex(q[0], p[1], q[2]);
    glVertex(q[0], q[1], p[2]);
    glVertex(q[0], q[1], q[2]);
    glVertex(q[0], p[1], q[2]);
    glVertex(q[0], q[1], q[2]);
    glVertex(p[0], q[1], q[2]);
    glVertex(q[0], q[1], q[2]);
    glEnd();
}

// The six faces of the same box as GL_QUADS; counter-clockwise seen from
// outside when p is the lower and q the upper corner.
template <typename T> void glSolidCube(const T* p, const T* q) {
    glBegin(GL_QUADS);
    glVertex(p[0], p[1], p[2]);
    glVertex(p[0], q[1], p[2]);
    glVertex(q[0], q[1], p[2]);
    glVertex(q[0], p[1], p[2]);

    glVertex(p[0], q[1], q[2]);
    glVertex(p[0], p[1], q[2]);
    glVertex(q[0], p[1], q[2]);
    glVertex(q[0], q[1], q[2]);

    glVertex(p[0], p[1], p[2]);
    glVertex(p[0], p[1], q[2]);
    glVertex(p[0], q[1], q[2]);
    glVertex(p[0], q[1], p[2]);

    glVertex(q[0], p[1], q[2]);
    glVertex(q[0], p[1], p[2]);
    glVertex(q[0], q[1], p[2]);
    glVertex(q[0], q[1], q[2]);

    glVertex(p[0], p[1], p[2]);
    glVertex(q[0], p[1], p[2]);
    glVertex(q[0], p[1], q[2]);
    glVertex(p[0], p[1], q[2]);

    glVertex(q[0], q[1], p[2]);
    glVertex(p[0], q[1], p[2]);
    glVertex(p[0], q[1], q[2]);
    glVertex(q[0], q[1], q[2]);
    glEnd();
}

// Three segments through c, from c + size to c - size along x, y and z.
template <typename T> void glCross(const T* c, T size) {
    glBegin(GL_LINES);
    glVertex(c[0] + size, c[1], c[2]);
    glVertex(c[0] - size, c[1], c[2]);
    glVertex(c[0], c[1] + size, c[2]);
    glVertex(c[0], c[1] - size, c[2]);
    glVertex(c[0], c[1], c[2] + size);
    glVertex(c[0], c[1], c[2] - size);
    glEnd();
}

// Six segments, two per axis: c + from to c + to, then c - from to c - to.
template <typename T> void glCross(const T* c, T from, T to) {
    glBegin(GL_LINES);
    glVertex(c[0] + from, c[1], c[2]);
    glVertex(c[0] + to, c[1], c[2]);
    glVertex(c[0] - from, c[1], c[2]);
    glVertex(c[0] - to, c[1], c[2]);
    glVertex(c[0], c[1] + from, c[2]);
    glVertex(c[0], c[1] + to, c[2]);
    glVertex(c[0], c[1] - from, c[2]);
    glVertex(c[0], c[1] - to, c[2]);
    glVertex(c[0], c[1], c[2] + from);
    glVertex(c[0], c[1], c[2] + to);
    glVertex(c[0], c[1], c[2] - from);
    glVertex(c[0], c[1], c[2] - to);
    glEnd();
}

void glCross(float x, float y, float z, float size);
void glCross(float x, float y, float z, float from, float to);
void glBlack(float alpha);

inline void glLoadMatrix(const float* m) {
    glLoadMatrixf(m);
}
inline void glLoadMatrix(const double* m) {
    glLoadMatrixd(m);
}
inline void glMultMatrix(const float* m) {
    glMultMatrixf(m);
}
inline void glMultMatrix(const double* m) {
    glMultMatrixd(m);
}

// Occlusion queries over compiled proxy shapes, and single immediate-mode
// primitives.

#include "engine/renderer/opengl.h"

#include "general/sync_objects.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <initializer_list>

namespace Engine {

namespace {

// Display list and query of q, made when missing; the caller holds the lock.
void prepareQuery(CGLQueryObject& q) {
    // Each object has one display list, made on first use; later calls compile a new shape into
    // the same list.
    if (!q.display_list)
        q.display_list = glGenLists(1);
    // No null check here, because every caller checks glGenQueries before calling this.
    if (!q.query)
        OpenGLExtPointer::glGenQueries(1, &q.query);
}

void requireQueryMode(bool queryMode) {
    if (!queryMode)
        QUILL_THROW("trying to cast query outside query-mode");
}

} // namespace

// Only a query id is made, with no display list, so this object suits castPointQuery; with no
// query extension it is returned as constructed.
CGLQueryObject COpenGL::queryObject() {
    CGLQueryObject q;
    if (OpenGLExtPointer::glGenQueries) {
        System::CMutexLock lock(vs_mutex);
        OpenGLExtPointer::glGenQueries(1, &q.query);
    }
    return q;
}

// Returns false when queries are unsupported or point is null; otherwise the object holds one
// compiled point to test.
bool COpenGL::queryObject(CGLQueryObject& q, const float* point) {
    if (!OpenGLExtPointer::glGenQueries || !point)
        return false;
    System::CMutexLock lock(vs_mutex);
    prepareQuery(q);
    glNewList(q.display_list, GL_COMPILE);
    glBegin(GL_POINTS);
    glVertex3fv(point);
    glEnd();
    glEndList();
    return true;
}

bool COpenGL::queryObject(CGLQueryObject& q, const float* lower, const float* upper) {
    if (!OpenGLExtPointer::glGenQueries || !lower || !upper)
        return false;
    System::CMutexLock lock(vs_mutex);
    prepareQuery(q);
    const float* p = lower;
    const float* r = upper;
    // One quad for each face of the axis-aligned box spanned by lower and upper; the rows are, in
    // order: x at lower, x at upper, y at upper, y at lower, z at upper, z at lower.
    const float faces[6][4][3] = {
        {{p[0], p[1], p[2]}, {p[0], p[1], r[2]}, {p[0], r[1], r[2]}, {p[0], r[1], p[2]}},
        {{r[0], p[1], r[2]}, {r[0], p[1], p[2]}, {r[0], r[1], p[2]}, {r[0], r[1], r[2]}},
        {{p[0], r[1], p[2]}, {p[0], r[1], r[2]}, {r[0], r[1], r[2]}, {r[0], r[1], p[2]}},
        {{p[0], p[1], r[2]}, {p[0], p[1], p[2]}, {r[0], p[1], p[2]}, {r[0], p[1], r[2]}},
        {{p[0], p[1], r[2]}, {r[0], p[1], r[2]}, {r[0], r[1], r[2]}, {p[0], r[1], r[2]}},
        {{r[0], p[1], p[2]}, {p[0], p[1], p[2]}, {p[0], r[1], p[2]}, {r[0], r[1], p[2]}},
    };
    // The box is compiled here, not drawn; castQuery replays it later.
    glNewList(q.display_list, GL_COMPILE);
    glBegin(GL_QUADS);
    for (const auto& face : faces)
        for (const auto& corner : face)
            glVertex3fv(corner);
    glEnd();
    glEndList();
    return true;
}

CGLQueryObject COpenGL::queryObject(const float* point) {
    CGLQueryObject q;
    // The bool result is dropped, so after a failure the returned object has no display list.
    queryObject(q, point);
    return q;
}

CGLQueryObject COpenGL::queryObject(const float* lower, const float* upper) {
    CGLQueryObject q;
    queryObject(q, lower, upper);
    return q;
}

bool COpenGL::queryBegin(bool depthTest) {
    // A second begin would push the state twice and leave one copy behind.
    if (render_state.queryMode)
        return true;
    // Query mode starts only when the begin-query entry point was loaded; false tells the caller
    // that no counting is possible.
    render_state.queryMode = OpenGLExtPointer::glBeginQuery != nullptr;
    if (!render_state.queryMode)
        return false;
    // Saves the enable, colour-buffer and depth state; queryEnd restores it with a single pop.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Culling is off so every face of a proxy can be counted; texturing, lighting and blending are
    // switched off for the proxy draws.
    for (GLenum cap : {GL_CULL_FACE, GL_LIGHTING, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D,
                       GL_TEXTURE_CUBE_MAP, GL_BLEND})
        glDisable(cap);
    // Colour and depth writes are masked, so proxies only count samples and leave the frame and
    // the depth buffer unchanged.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    // With the depth test on, only samples that pass against what is already drawn are counted;
    // with it off, every covered sample counts.
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    return true;
}

void COpenGL::queryEnd() {
    if (!render_state.queryMode)
        return;
    glPopAttrib();
    render_state.queryMode = false;
}

void COpenGL::castQuery(const CGLQueryObject& q) {
    requireQueryMode(render_state.queryMode);
    // Counts the samples that pass while the compiled proxy is replayed.
    OpenGLExtPointer::glBeginQuery(GL_SAMPLES_PASSED, q.query);
    glCallList(q.display_list);
    OpenGLExtPointer::glEndQuery(GL_SAMPLES_PASSED);
}

void COpenGL::castPointQuery(const CGLQueryObject& q, const float* point) {
    requireQueryMode(render_state.queryMode);
    // A null point returns only after the mode check, so outside query mode the call still throws.
    if (!point)
        return;
    OpenGLExtPointer::glBeginQuery(GL_SAMPLES_PASSED, q.query);
    glBegin(GL_POINTS);
    glVertex3fv(point);
    glEnd();
    OpenGLExtPointer::glEndQuery(GL_SAMPLES_PASSED);
}

unsigned COpenGL::resolveObjectSize(const CGLQueryObject& q) {
    // Returns 0 for an object without a query or when the read entry point is missing, the same
    // value as a query in which nothing passed.
    if (!q.query || !OpenGLExtPointer::glGetQueryObjectuiv)
        return 0;
    // A query never begun leaves the result unwritten.
    GLuint samples = 0;
    // GL_QUERY_RESULT waits until the result is available, so this call can stall until the query
    // has finished.
    OpenGLExtPointer::glGetQueryObjectuiv(q.query, GL_QUERY_RESULT, &samples);
    return samples;
}

unsigned COpenGL::getContent(const CGLQueryObject& q) {
    return resolveObjectSize(q);
}

bool COpenGL::isValid(const CGLQueryObject& q) {
    // Ids of 0 count as valid; a nonzero id must name a live list or query, and a query id counts
    // as invalid when there is no glIsQuery entry point.
    bool list = q.display_list == 0 || glIsList(q.display_list) == GL_TRUE;
    bool query = q.query == 0 || (OpenGLExtPointer::glIsQuery && OpenGLExtPointer::glIsQuery(q.query));
    return list && query;
}

void COpenGL::discardObject(CGLQueryObject& q) {
    // Deletion takes the same lock as creation.
    System::CMutexLock lock(vs_mutex);
    if (q.display_list)
        glDeleteLists(q.display_list, 1);
    if (q.query && OpenGLExtPointer::glDeleteQueries)
        OpenGLExtPointer::glDeleteQueries(1, &q.query);
    // Both ids are zeroed, so a second discard deletes nothing.
    q.display_list = 0;
    q.query = 0;
}

// ---- Immediate primitives ---------------------------------------------------

namespace {

void emit(const TVertex& v) {
    // glVertex4fv reads four floats starting at x, so x, y, z and w must be adjacent; in the same
    // way the colour is read from red, the texture coordinate from s and the normal from nx.
    glVertex4fv(&v.x);
}
void emit(const TColorVertex& v) {
    // Colour, texture coordinate and normal are set before glVertex, because each vertex takes the
    // attributes current when it is emitted.
    glColor4fv(&v.red);
    glVertex4fv(&v.x);
}
void emit(const TTextureVertex& v) {
    glTexCoord2fv(&v.s);
    glVertex4fv(&v.x);
}
void emit(const TColorTextureVertex& v) {
    glColor4fv(&v.red);
    glTexCoord2fv(&v.s);
    glVertex4fv(&v.x);
}
void emit(const TNormalVertex& v) {
    glNormal3fv(&v.nx);
    glVertex4fv(&v.x);
}
void emit(const TNormalTextureVertex& v) {
    glNormal3fv(&v.nx);
    glTexCoord2fv(&v.s);
    glVertex4fv(&v.x);
}

// Vertices are emitted in argument order between one glBegin and one glEnd, so the order of the
// arguments decides the winding.
template <typename V> void primitive(GLenum mode, std::initializer_list<const V*> vertices) {
    glBegin(mode);
    for (const V* v : vertices)
        emit(*v);
    glEnd();
}

} // namespace

void COpenGL::segment(const TColorVertex& a, const TColorVertex& b) {
    primitive(GL_LINES, {&a, &b});
}
void COpenGL::segment(const TVertex& a, const TVertex& b) {
    primitive(GL_LINES, {&a, &b});
}
// Textured faces draw with whatever texture is bound and enabled at the time of the call.
void COpenGL::face(const TTextureVertex& a, const TTextureVertex& b, const TTextureVertex& c,
                   const TTextureVertex& d) {
    primitive(GL_QUADS, {&a, &b, &c, &d});
}
void COpenGL::face(const TTextureVertex& a, const TTextureVertex& b, const TTextureVertex& c) {
    primitive(GL_TRIANGLES, {&a, &b, &c});
}
void COpenGL::face(const TColorTextureVertex& a, const TColorTextureVertex& b, const TColorTextureVertex& c,
                   const TColorTextureVertex& d) {
    primitive(GL_QUADS, {&a, &b, &c, &d});
}
void COpenGL::face(const TColorTextureVertex& a, const TColorTextureVertex& b, const TColorTextureVertex& c) {
    primitive(GL_TRIANGLES, {&a, &b, &c});
}
void COpenGL::face(const TNormalTextureVertex& a, const TNormalTextureVertex& b,
                   const TNormalTextureVertex& c, const TNormalTextureVertex& d) {
    primitive(GL_QUADS, {&a, &b, &c, &d});
}
void COpenGL::face(const TNormalTextureVertex& a, const TNormalTextureVertex& b,
                   const TNormalTextureVertex& c) {
    primitive(GL_TRIANGLES, {&a, &b, &c});
}
void COpenGL::face(const TNormalVertex& a, const TNormalVertex& b, const TNormalVertex& c,
                   const TNormalVertex& d) {
    primitive(GL_QUADS, {&a, &b, &c, &d});
}
void COpenGL::face(const TNormalVertex& a, const TNormalVertex& b, const TNormalVertex& c) {
    // These vertices carry no texture coordinate, so 2-D texturing is switched off, and it stays
    // off after the call.
    glDisable(GL_TEXTURE_2D);
    primitive(GL_TRIANGLES, {&a, &b, &c});
}
void COpenGL::face(const TColorVertex& a, const TColorVertex& b, const TColorVertex& c,
                   const TColorVertex& d) {
    glDisable(GL_TEXTURE_2D);
    primitive(GL_QUADS, {&a, &b, &c, &d});
}
void COpenGL::face(const TColorVertex& a, const TColorVertex& b, const TColorVertex& c) {
    glDisable(GL_TEXTURE_2D);
    primitive(GL_TRIANGLES, {&a, &b, &c});
}
void COpenGL::face(const TVertex& a, const TVertex& b, const TVertex& c, const TVertex& d) {
    glDisable(GL_TEXTURE_2D);
    primitive(GL_QUADS, {&a, &b, &c, &d});
}
void COpenGL::face(const TVertex& a, const TVertex& b, const TVertex& c) {
    glDisable(GL_TEXTURE_2D);
    primitive(GL_TRIANGLES, {&a, &b, &c});
}

} // namespace Engine

// Material binding: a material configuration and its layer textures applied
// to the fixed-function state, recorded in the render state for the vertex
// binding and the generated programs; DOT3 bump mapping with the
// normalisation cube map.

#include "container/exception.h"
#include "engine/gl/extensions.h"
#include "engine/renderer/environment_matrix.h"
#include "engine/renderer/opengl.h"

#include <cmath>

namespace Engine {

namespace {

// Without the multitexture entry points every unit's settings land on the
// one texture unit there is.
void selectUnit(unsigned int unit) {
    if (OpenGLExtPointer::glActiveTexture)
        OpenGLExtPointer::glActiveTexture(GL_TEXTURE0 + unit);
}

// Switches back to GL_MODELVIEW afterwards, so matrix calls made after this one act on the
// model-view stack and not on the selected unit's texture stack.
void loadTextureMatrix(const float* matrix) {
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(matrix);
    glMatrixMode(GL_MODELVIEW);
}

void loadIdentityTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// Every element compared with 0 exactly: -0 counts as zero, NaN does not.
bool isZeroMatrix(const float* matrix) {
    for (int i = 0; i < 16; ++i)
        if (!(matrix[i] == 0.0f))
            return false;
    return true;
}

// Acts on the texture currently bound to target on the selected unit, so it must follow
// glBindTexture; clamp selects GL_CLAMP_TO_EDGE, otherwise GL_REPEAT.
void setWrap(GLenum target, GLenum coordinate, bool clamp) {
    glTexParameteri(target, coordinate, clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}

void disableTextureTargets() {
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
}

void disableTexgen() {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
}

// Appends at index coordArrayCount, which bindMaterial resets to 0; bindDot3 checks that an entry
// is free before calling.
void addCoordinateArray(CGLRenderState& state, const TVertexSection& section, unsigned int unit) {
    state.coordSections[state.coordArrayCount] = section;
    state.coordUnits[state.coordArrayCount] = unit;
    ++state.coordArrayCount;
}

// Throws unless a cube texture is given. An effective name of 0 leaves every target off and
// records the unit as NoTexture, but the coordinate setup still runs. A non-empty coordinate
// section switches texgen off; otherwise S, T and R are generated in normal-map mode, or in
// reflection-map mode with ReflectionMap, and texgenMode records which so that
// materialSampleExpression samples with the matching direction.
void bindCubeLayer(CGLRenderState& state, unsigned int u, const TMaterialLayer& layer,
                   const CGLTextureObject* texture) {
    CGLRenderSetup& setup = state.setup;
    if (!texture || texture->type != TextureCube)
        guardedThrow(TCodeLocation(__FILE__, "bindMaterial", __LINE__),
                     "expected cube-texture for binding but got type #" +
                         (texture ? CString(texture->type) : CString("NULL")));
    setup.textureType[u] = TextureCube;
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
    const unsigned int name = texture->effectiveName();
    if (name == 0) {
        glDisable(GL_TEXTURE_CUBE_MAP);
        setup.textureType[u] = NoTexture;
    } else {
        glEnable(GL_TEXTURE_CUBE_MAP);
        glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    }
    if (layer.coords.size) {
        addCoordinateArray(state, layer.coords, u);
        setup.texgenMode[u] = TexgenNone;
        disableTexgen();
        return;
    }
    const bool reflection = layer.flags & TMaterialLayer::ReflectionMap;
    const GLint mode = reflection ? GL_REFLECTION_MAP : GL_NORMAL_MAP;
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
    setup.texgenMode[u] = reflection ? TexgenReflectionMap : TexgenNormalMap;
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
}

// Throws on a cube texture; a null texture is allowed and binds nothing. Cube mapping and texgen
// go off first, so a cube layer bound earlier on this unit stops generating coordinates. Wrap
// modes are set only for the axes the texture's type has, and the layer's coordinate section is
// appended in every case.
void bindFlatLayer(CGLRenderState& state, unsigned int u, const TMaterialLayer& layer,
                   const CGLTextureObject* texture) {
    CGLRenderSetup& setup = state.setup;
    if (texture && texture->type == TextureCube)
        guardedThrow(TCodeLocation(__FILE__, "bindMaterial", __LINE__),
                     "expected 1d or 2d-texture for binding but got cube-texture");
    glDisable(GL_TEXTURE_CUBE_MAP);
    disableTexgen();
    // Without a texture the unit is still recorded as Texture2D, so the program generator declares
    // a sampler2D for it.
    setup.textureType[u] = texture ? texture->type : Texture2D;
    setup.texgenMode[u] = TexgenNone;
    const unsigned int name = texture ? texture->effectiveName() : 0;
    const bool clampS = layer.flags & TMaterialLayer::ClampS;
    const bool clampT = layer.flags & TMaterialLayer::ClampT;
    const bool clampR = layer.flags & TMaterialLayer::ClampR;
    // A texture whose effective name is 0 binds nothing and sets no wrap mode, yet its type stays
    // recorded as given.
    if (name == 0) {
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
    } else if (texture->type == Texture1D) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        glEnable(GL_TEXTURE_1D);
        glBindTexture(GL_TEXTURE_1D, name);
        setWrap(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, clampS);
    } else if (texture->type == Texture2D) {
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_3D);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, name);
        setWrap(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, clampS);
        setWrap(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clampT);
    } else if (texture->type == Texture3D) {
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_3D);
        glBindTexture(GL_TEXTURE_3D, name);
        setWrap(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, clampS);
        setWrap(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, clampT);
        setWrap(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, clampR);
    }
    addCoordinateArray(state, layer.coords, u);
}

// Keeps matrixState[u] in step with the unit's texture matrix. TextureMatrix with
// EnvironmentMatrix loads the environment matrix only when the unit does not already hold it.
// TextureMatrix alone loads the layer's matrix on every binding and throws if it is missing or all
// zero. Without TextureMatrix the identity is reloaded only when another matrix is recorded.
void setTextureMatrix(CGLRenderSetup& setup, unsigned int u, const TMaterialLayer& layer) {
    const bool ownMatrix = layer.flags & TMaterialLayer::TextureMatrix;
    if (ownMatrix && (layer.flags & TMaterialLayer::EnvironmentMatrix)) {
        // Kept while the unit holds it, even when the environment moved.
        if (setup.matrixState[u] != MatrixEnvironment) {
            glMatrixMode(GL_TEXTURE);
            glLoadMatrixf(environment_matrix);
            // glScalef multiplies on the right, so a coordinate (x, y, z) is looked up as
            // environment_matrix × (-x, -y, -z).
            glScalef(-1, -1, -1);
            glMatrixMode(GL_MODELVIEW);
        }
        setup.matrixState[u] = MatrixEnvironment;
    } else if (ownMatrix) {
        if (!layer.matrix)
            guardedThrow(TCodeLocation(__FILE__, "bindMaterial", __LINE__),
                         "trying to bind missing matrix to layer " + CString(u));
        if (isZeroMatrix(layer.matrix))
            guardedThrow(TCodeLocation(__FILE__, "bindMaterial", __LINE__),
                         "trying to bind zero matrix to layer " + CString(u));
        loadTextureMatrix(layer.matrix);
        setup.matrixState[u] = MatrixLayer;
    } else if (setup.matrixState[u] != MatrixIdentity) {
        loadIdentityTextureMatrix();
        setup.matrixState[u] = MatrixIdentity;
    }
}

// Sets the selected unit's RGB to the dot product of the previous stage's colour and this unit's
// texture; operands and the alpha path keep whatever the unit already had.
void setDot3Combiner() {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
}

struct TCubeFace {
    float m[3], s[3], t[3];
};

// Major axis, s axis and t axis of the faces +X, -X, +Y, -Y, +Z, -Z.
const TCubeFace normalCubeFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
};

} // namespace

// Copies the material into setup.material unless it is that object already, and applies the
// lighting colours and the alpha test. It switches off the previous binding's coordinate arrays,
// records the vertex layout, and binds each layer on its own unit. Units left over from the
// previous binding are disabled. setup.id ends as the last unit holding a bound non-colour
// texture, or -1. changed is set so the next draw rebuilds its program key.
void COpenGL::bindMaterial(const CMaterialConfiguration& material, const CGLTextureObject* textures) {
    CGLRenderSetup& setup = render_state.setup;
    // The CMaterialInfo overload passes setup.material itself; skipping the assignment avoids
    // copying the object onto itself.
    if (&material != &setup.material)
        setup.material = material;
    const CMaterialConfiguration& bound = setup.material;

    // With no layers recorded from the previous binding, the cleanup loop at the end runs over no
    // unit, so unit 0's 2D and cube targets are switched off here.
    if (setup.layerCount == 0) {
        selectUnit(0);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
    }
    if (bound.flags & CBaseMaterialConfig::Lighting) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, bound.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, bound.diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, bound.specular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, bound.emission);
        // Maps shininess 0 to 1 onto exponents 1 to 128, truncating: 0.1 gives int(12.7) + 1 = 13,
        // and 1.0 gives 128.
        glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, static_cast<GLint>(bound.shininess * 127) + 1);
    }
    if (bound.flags & CBaseMaterialConfig::AlphaTest) {
        glDisable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, bound.alphaThreshold);
    } else {
        glEnable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }
    // Without glClientActiveTexture no array is disabled here, but the coordinate table is still
    // emptied below.
    if (OpenGLExtPointer::glClientActiveTexture)
        for (unsigned int i = 0; i < render_state.coordArrayCount; ++i) {
            OpenGLExtPointer::glClientActiveTexture(GL_TEXTURE0 + render_state.coordUnits[i]);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }

    render_state.coordArrayCount = 0;
    render_state.vertexStride = bound.vertexSize;
    render_state.positionSection = bound.positionSection;
    render_state.normalSection = bound.normalSection;
    render_state.colorSection = bound.colorSection;
    setup.id = -1;

    // Layers bound = min(layer count, maxTextureCoords, MaxTextureUnits), and a non-positive
    // maxTextureCoords allows none. For example, 4 layers with 2 coordinate sets bind units 0 and
    // 1 only, and layerCount becomes 2.
    unsigned int units = bound.layers.length();
    const unsigned int coordinateSets =
        gl_extensions.maxTextureCoords > 0 ? gl_extensions.maxTextureCoords : 0;
    if (units > coordinateSets)
        units = coordinateSets;
    if (units > MaxTextureUnits)
        units = MaxTextureUnits;

    for (unsigned int u = 0; u < units; ++u) {
        const TMaterialLayer& layer = bound.layers[u];
        const CGLTextureObject* texture = textures ? &textures[u] : nullptr;
        selectUnit(u);
        // A bound texture whose content is not plain colour is taken as the normal map: the last
        // such unit becomes setup.id, and TangentNormal content marks tangent space.
        if (texture && texture->effectiveName() != 0 && texture->content_type != CImage::Color) {
            setup.id = static_cast<int>(u);
            setup.tangentSpace = texture->content_type == CImage::TangentNormal;
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(layer.combine));
        if (layer.flags & TMaterialLayer::LayerOff) {
            disableTextureTargets();
            disableTexgen();
            setup.textureType[u] = NoTexture;
            setup.texgenMode[u] = TexgenNone;
            continue;
        }
        setTextureMatrix(setup, u, layer);
        if (layer.flags & TMaterialLayer::CubeMapLayer)
            bindCubeLayer(render_state, u, layer, texture);
        else
            bindFlatLayer(render_state, u, layer, texture);
    }

    // Units the previous binding used beyond the new count, such as 3 and 4 when layerCount drops
    // from 5 to 3, are switched off, but their combine mode is left as it was.
    for (unsigned int u = units; u < setup.layerCount; ++u) {
        selectUnit(u);
        disableTextureTargets();
        disableTexgen();
        if (setup.matrixState[u] != MatrixIdentity) {
            loadIdentityTextureMatrix();
            setup.matrixState[u] = MatrixIdentity;
        }
    }
    setup.changed = true;
    setup.layerCount = units;
}

// When info is given, it is read into setup.material with a and b as positionFloats and request.
// With null info, the material already in setup is rebound. The trailing flag is ignored.
void COpenGL::bindMaterial(CGS::CMaterialInfo* info, unsigned a, unsigned b, const CGLTextureObject* textures,
                           bool) {
    if (info)
        render_state.setup.material.read(*info, a, b);
    bindMaterial(render_state.setup.material, textures);
}

// An empty texture list binds every layer without a texture; otherwise one texture is read per
// layer.
void COpenGL::bindMaterial(const CMaterialObject<COpenGL>& object) {
    // The textures run parallel to the layers; a shorter list would be read
    // past its end.
    if (object.textures.length() != 0 && object.textures.length() < object.layers.length())
        guardedThrow(TCodeLocation(__FILE__, "bindMaterial", __LINE__),
                     "material has fewer textures than layers");
    bindMaterial(object, object.textures.length() ? object.textures.data : nullptr);
}

// Does nothing without a normal-map unit (id -1) or without multitexture; otherwise it turns the
// cube target on at unit id and puts the DOT3 combiner on unit id + 1, the pair bindDot3 sets up.
void COpenGL::enableDot3() {
    const int id = render_state.setup.id;
    if (id < 0 || !OpenGLExtPointer::glActiveTexture)
        return;
    selectUnit(static_cast<unsigned int>(id));
    glEnable(GL_TEXTURE_CUBE_MAP);
    selectUnit(static_cast<unsigned int>(id) + 1);
    setDot3Combiner();
}

void COpenGL::disableDot3() {
    const int id = render_state.setup.id;
    if (id < 0 || !OpenGLExtPointer::glActiveTexture)
        return;
    selectUnit(static_cast<unsigned int>(id));
    glDisable(GL_TEXTURE_CUBE_MAP);
    selectUnit(static_cast<unsigned int>(id) + 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// unit is in-out: it names the unit that receives the normalisation cube map and returns the next
// unit, which carries the DOT3 combiner. The cube map, six 64 × 64 faces, is built once per render
// state, and a build that leaves it empty throws. Vertex positions serve as the cube unit's
// coordinates, and the unit passes the previous colour on through GL_REPLACE.
void COpenGL::bindDot3(unsigned& unit) {
    // The unit and the one after it must fit the per-unit tables, and the
    // coordinate table needs a free entry.
    if (unit + 1 >= MaxTextureUnits || render_state.coordArrayCount >= MaxTextureUnits)
        guardedThrow(TCodeLocation(__FILE__, "bindDot3", __LINE__), "texture unit out of range");
    CGLRenderSetup& setup = render_state.setup;
    setup.id = static_cast<int>(unit);

    if (render_state.normalizationCubeMap.isEmpty()) {
        CImage faces[6];
        for (unsigned int f = 0; f < 6; ++f) {
            const TCubeFace& face = normalCubeFaces[f];
            generateNormalCubeSide(faces[f], face.m[0], face.m[1], face.m[2], face.s[0], face.s[1], face.s[2],
                                   face.t[0], face.t[1], face.t[2]);
        }
        textureObject(render_state.normalizationCubeMap, faces, 6, VisualEnum::FilterTrilinear, 1.0f);
        if (render_state.normalizationCubeMap.isEmpty())
            guardedThrow(TCodeLocation(__FILE__, "bindDot3", __LINE__),
                         "OpenGL rendering context not properly set up");
    }

    // Marked MatrixLayer although the identity is loaded, so the next setTextureMatrix on this
    // unit reloads a matrix instead of trusting an identity record.
    setup.matrixState[unit] = MatrixLayer;
    loadIdentityTextureMatrix();

    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
    disableTexgen();
    glEnable(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, render_state.normalizationCubeMap.effectiveName());
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);

    // Vertex positions serve as the cube map's coordinates.
    addCoordinateArray(render_state, render_state.positionSection, unit);

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);

    ++unit;
    selectUnit(unit);
    setDot3Combiner();
}

// a and b run from -1 at texel 0 to +1 at texel 63, and each texel stores m + a·s + b·t
// normalised; on +X, texel (0, 0) gives (1, 1, 1)/√3. Every face's m is perpendicular to its s and
// t, so the length is at least 1.
void COpenGL::generateNormalCubeSide(CImage& image, float mx, float my, float mz, float sx, float sy,
                                     float sz, float tx, float ty, float tz) {
    image.setDimension(64, 64, 3);
    image.setContentType(CImage::ObjectNormal);
    for (unsigned int x = 0; x < 64; ++x)
        for (unsigned int y = 0; y < 64; ++y) {
            const float a = 2.0f * float(x) / 63.0f - 1.0f;
            const float b = 2.0f * float(y) / 63.0f - 1.0f;
            float n[3] = {mx + a * sx + b * tx, my + a * sy + b * ty, mz + a * sz + b * tz};
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (float& c : n)
                c /= length;
            image.setNormal(x, y, n);
        }
}

} // namespace Engine

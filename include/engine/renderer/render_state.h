#pragma once
// The records every renderer operation shares: GL object handles, the
// texture handle, the material setup and the render state kept between
// binding and drawing, and the cache entry of a generated material program.
// Handles are plain values: copying or destroying one frees nothing.
//
// Per-unit codes (the units are the bound material's layers in order):
// texture type 0 none, 1 1-D, 2 2-D, 3 3-D, 4 cube map; coordinate
// generation 0 from the vertices, 1 normal map, 2 reflection map, 3
// refraction; texture matrix 0 identity, 1 environment matrix, 2 the layer's
// own matrix.

#include "container/array.h"
#include "engine/gl/shader_object.h"
#include "engine/renderer/light.h"
#include "engine/renderer/material_configuration.h"
#include "image/image.h"
#include "io/data_table.h"
#include "platform/gl_context.h"
#include "string/str_class.h"
#include "string/string_buffer.h"

namespace Engine {

// The per-unit tables hold this many units; a material with more layers
// cannot be bound.
constexpr unsigned int MaxTextureUnits = 32;

enum TextureType { NoTexture = 0, Texture1D = 1, Texture2D = 2, Texture3D = 3, TextureCube = 4 };
enum TexgenMode { TexgenNone = 0, TexgenNormalMap = 1, TexgenReflectionMap = 2, TexgenRefraction = 3 };
enum MatrixState { MatrixIdentity = 0, MatrixEnvironment = 1, MatrixLayer = 2 };

template <typename Name> class COpenGLObject {
public:
    Name gl_name = 0; // 0 for none
};

// A texture is named by its shared-table entry when it has one (the entry's
// ident is the GL name), else by gl_name (a captured texture). The entry
// belongs to the table. A name means that texture only in its share group;
// another group has textures of its own under the same numbers.
class CGLTextureObject : public COpenGLObject<unsigned int> {
public:
    CDataModule<unsigned int>* entry = nullptr;
    int type = NoTexture;
    bool alpha = false; // some image had four colour channels
    CImage::ContentType content_type = CImage::Color;
    // The share group gl_name was captured in; 0 when not known (a name set
    // by hand), which is taken to be the current group.
    Platform::GLShareGroup gl_group = 0;

    unsigned int effectiveName() const { return entry ? entry->ident : gl_name; }
    bool isEmpty() const { return effectiveName() == 0; }
};

class CGLRenderSetup {
public:
    int id = -1; // unit whose layer holds a normal map; -1 for none
    unsigned int layerCount = 0;
    bool tangentSpace = false;
    bool reservedFlag1 = false;
    bool reservedFlag2 = false;
    bool lighting = false; // the lighting switch when the program was chosen
    bool changed = false;  // changed since the program was chosen
    CMaterialConfiguration material{0, true};
    CArray<CLight*> lights; // active lights in GL light order; not owned
    unsigned int lightCount = 0;
    int matrixState[MaxTextureUnits] = {};
    int textureType[MaxTextureUnits] = {};
    int texgenMode[MaxTextureUnits] = {};

    CGLRenderSetup();

    // Appends the key of the generated program for this setup: everything
    // the program text depends on, "&"-separated decimal numbers.
    void updateSpecs(CStringBuffer& out) const;
};

class CGLRenderState {
public:
    static constexpr unsigned int UnsignedIntIndices = 0x1405; // GL_UNSIGNED_INT

    unsigned int coordArrayCount = 0;
    unsigned int vertexStride = 0; // floats per vertex
    TVertexSection positionSection;
    TVertexSection normalSection;
    TVertexSection colorSection;
    TVertexSection coordSections[MaxTextureUnits];
    unsigned int coordUnits[MaxTextureUnits] = {};
    bool indexBufferBound = false;
    bool matrix_changed = false;
    bool queryMode = false;
    bool geometryUpload = true;
    bool geometryUploadLocked = false;
    bool dot3Available = false;
    // Client-side indices of the next draw; null until indices are bound,
    // and a draw without any index source is refused.
    const void* indexData = nullptr;
    unsigned int indexType = UnsignedIntIndices;
    unsigned int indexSize = 4;
    CGLRenderSetup setup;
    CGLShaderObject* currentShader = nullptr; // not owned
    CGLTextureObject normalizationCubeMap;
};

// One cached generated program with the key string it was generated for
// (`specification`).
class CGLShader {
public:
    CGLShaderObject shaderObject;
    CString specification;
    CString fragmentSource;
    CString vertexSource;
    CArray<int> samplerLocations; // per bound layer; -1 without texture or uniform
    bool hasEta = false;

    CGLShader() = default;
    CGLShader(const CGLShader&) = delete;
    CGLShader& operator=(const CGLShader&) = delete;
};

} // namespace Engine

#pragma once
// How a batch of interleaved float vertices is drawn: material colours,
// alpha test, where each attribute lies in a vertex, and the texture layers.
// A configuration owns its layer entries but not the matrices they point
// to; those must outlive every use of the layer. Copies share the matrices.
// No operation here reports an error.

#include "container/array.h"

#include <cstdint>

namespace CGS {
class CMaterialInfo;
}

namespace Engine {

// Where one attribute lies inside a vertex, counted in floats; size 0 means
// the attribute is absent.
struct TVertexSection {
    std::uint16_t offset = 0;
    std::uint16_t size = 0;

    bool operator==(const TVertexSection& other) const {
        return offset == other.offset && size == other.size;
    }
    bool operator!=(const TVertexSection& other) const { return !(*this == other); }
    bool operator<(const TVertexSection& other) const;
    bool operator>(const TVertexSection& other) const { return other < *this; }
};

struct TMaterialLayer {
    enum Flags : std::uint32_t {
        ReflectionMap = 0x0002, // generated coordinates are reflections, else normals
        ClampS = 0x0004,
        ClampT = 0x0008,
        ClampR = 0x0010,
        TextureMatrix = 0x0200,
        EnvironmentMatrix = 0x0400, // with TextureMatrix: the renderer's environment matrix
        CubeMapLayer = 0x0800,
        LayerOff = 0x1000, // binds no texture and takes no coordinates
    };
    static constexpr std::uint32_t Modulate = 0x2100; // the default combine mode

    TVertexSection coords; // size 0 when the binder generates them
    std::uint32_t flags = 0;
    std::uint32_t combine = Modulate; // texture-environment mode of the layer's unit
    const float* matrix = nullptr;    // 16 floats, column-major; read with TextureMatrix

    // With TextureMatrix the matrices take part; a missing matrix equals
    // only another missing one and orders before any matrix. == and > match
    // matrix elements that are exactly equal or within a tolerance; < compares them exactly, which
    // makes it a strict weak order (for sorting and sorted containers).
    bool operator==(const TMaterialLayer& other) const;
    bool operator!=(const TMaterialLayer& other) const { return !(*this == other); }
    bool operator<(const TMaterialLayer& other) const;
    bool operator>(const TMaterialLayer& other) const;
};

class CBaseMaterialConfig {
public:
    enum Flags : std::uint32_t {
        AlphaTest = 0x1,  // alpha test against alphaThreshold instead of blending
        Lighting = 0x100, // colours and shininess applied as fixed-function material
    };
    // Bits of the layout request of read().
    enum Request : unsigned int { RequestNormal = 1, RequestExtra = 2, RequestColor = 4 };

    unsigned int vertexSize = 6; // floats per vertex
    std::uint32_t flags = 0;
    float ambient[4] = {0, 0, 0, 0};
    float diffuse[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    float emission[4] = {0, 0, 0, 0};
    float shininess; // 0 to 1
    float alphaThreshold = 0.5f;
    TVertexSection positionSection;
    TVertexSection extraSection; // three floats, laid out but bound by no render path
    TVertexSection normalSection;
    TVertexSection colorSection; // RGBA

    CBaseMaterialConfig();
    CBaseMaterialConfig(const CGS::CMaterialInfo& info, unsigned int positionFloats, unsigned int request);
    // A null description reads nothing.
    CBaseMaterialConfig(const CGS::CMaterialInfo* info, unsigned int positionFloats, unsigned int request);
    virtual ~CBaseMaterialConfig() = default;
    CBaseMaterialConfig(const CBaseMaterialConfig&) = default;
    CBaseMaterialConfig& operator=(const CBaseMaterialConfig&) = default;

    // Colours, shininess, alpha test and the attribute layout of a
    // description; always sets Lighting.
    void read(const CGS::CMaterialInfo& info, unsigned int positionFloats, unsigned int request);

    // Store r, g, b and set that colour's alpha to 1.
    void setAmbient(float r, float g, float b);
    void setDiffuse(float r, float g, float b);
    void setSpecular(float r, float g, float b);
    void setEmission(float r, float g, float b);
};

class CMaterialConfiguration : public CBaseMaterialConfig {
public:
    CArray<TMaterialLayer> layers;

    CMaterialConfiguration(unsigned int layerCount, bool defaults);
    CMaterialConfiguration(const CGS::CMaterialInfo& info, unsigned int positionFloats, unsigned int request);
    // A null description reads nothing.
    CMaterialConfiguration(const CGS::CMaterialInfo* info, unsigned int positionFloats, unsigned int request);
    ~CMaterialConfiguration() override = default;
    CMaterialConfiguration(const CMaterialConfiguration&) = default;
    CMaterialConfiguration& operator=(const CMaterialConfiguration&) = default;

    // Each part only when its argument is true: the default colours (and
    // shininess 0.1); position, normal and two coordinates per layer; the
    // default layer entries. Matrices are left alone.
    void loadDefaults(bool colors, bool layout, bool layerDefaults);
    // The base reading plus one layer per description layer.
    void read(const CGS::CMaterialInfo& info, unsigned int positionFloats, unsigned int request);
    // New layer entries without the old ones unless layerCount is the current
    // count or all ones; vertexSize stays.
    virtual void resize(unsigned int layerCount);

    // The layers take no part in comparisons. == and > match colours and
    // single values that are exactly equal (the same infinity too) or within
    // a tolerance. < compares them exactly: it is a
    // strict weak order (for sorting and sorted containers), and two
    // configurations it leaves unordered are equal under == (unless they
    // hold a NaN).
    bool operator==(const CMaterialConfiguration& other) const;
    bool operator!=(const CMaterialConfiguration& other) const { return !(*this == other); }
    bool operator>(const CMaterialConfiguration& other) const;
    bool operator<(const CMaterialConfiguration& other) const;
};

} // namespace Engine

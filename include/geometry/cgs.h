#pragma once
// Renderer-neutral material and texture records.
//
// A material owns its layer array but not the textures the layers point to:
// copies share textures, and nothing here frees a texture. A texture owns its
// faces; each face is a texture field (image/texture_compression.h), one face
// for a plain texture, six for a cube map. Texture operations go through the
// texture field codec and share its one-caller-at-a-time rule.

#include "container/array.h"

#include <cstdint>

class CRiffChunk;
class CRiffFile;
class CString;

namespace CGS {

// Material defaults the renderer's material configurations start from.
extern const float ambient_default[4];
extern const float diffuse_default[4];
extern const float specular_default[4];
extern const float emission_default[4];
extern const float shininess_default;

// Eight characters as a little-endian 64-bit block type.
constexpr long long blockType(const char (&text)[9]) {
    unsigned long long value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(text[i]);
    return static_cast<long long>(value);
}

constexpr long long RIFF_DATA = blockType("DATA\0\0\0\0");
constexpr long long DATA_OBJECTS = blockType("OBJECTS ");
constexpr long long DATA_TEXTURES = blockType("TEXTURES");
constexpr long long DATA_MATERIAL = blockType("MATERIAL");
constexpr long long DATA_ANIMATOR = blockType("ANIMATOR");
constexpr long long DATA_CONNECTR = blockType("CONNECTR");

class CTexture {
public:
    std::uint32_t reserved1 = 0;
    std::uint32_t reserved2 = 0;
    std::int64_t key = 0; // identifies the texture within its source
    CArray<CArray<unsigned char>> faces;

    CTexture() = default;

    // True when no face holds more than its 8-byte header.
    bool isEmpty() const;
    // The same, also true for a null texture.
    static bool isEmpty(const CTexture* texture);
    // Takes over other's faces (other keeps none) and copies its key.
    void adoptFrom(CTexture& other);
    // Shrinks every face by levels halvings (no side below 2) and stores it
    // as a PNG field. Faces that cannot be handled keep their bytes and are
    // described in report (may be null), one text after the other.
    void downSample(unsigned char levels, CString* report);
    // Shrinks faces with a side above 2^maxExponent to that side the same
    // way; nothing for maxExponent 0.
    void limitSizeExponent(unsigned char maxExponent, CString* report);
};

struct TLayer {
    std::uint32_t environmentMode; // the layer's texture-environment mode
    unsigned char options[4];
    std::uint32_t reserved1;
    std::uint32_t reserved2;
    CTexture* texture; // not owned; null for a layer without texture
    std::uint32_t reserved3;
};

class CMaterialInfo {
public:
    std::uint32_t reserved1 = 0;
    std::uint32_t reserved2 = 0;
    std::uint8_t alphaTest = 0;
    CArray<TLayer> layers;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.5f;
    float alphaThreshold = 0.5f;

    CMaterialInfo() = default;
    CMaterialInfo(const CMaterialInfo& other) { *this = other; }

    // Layers without texture or with a one-face texture: those that take
    // texture coordinates from the vertices.
    unsigned int countCoordLayers() const;
    // Same layer count, alpha test, environment modes (and cube-map option 1),
    // colours within a squared distance of 1e-12, equal shininess and threshold.
    bool similar(const CMaterialInfo& other) const;
    // similar, and every layer's faces equal byte for byte; a layer without
    // texture on either side makes them unequal.
    bool operator==(const CMaterialInfo& other) const;
    bool operator!=(const CMaterialInfo& other) const { return !(*this == other); }
    // Copies everything but the reserved words; textures are shared.
    CMaterialInfo& operator=(const CMaterialInfo& other);
    // As assignment, but takes over other's layer array (other keeps none).
    void adoptFrom(CMaterialInfo& other);
};

// A source of textures by index or key. The base holds none.
class CTextureResource {
public:
    virtual ~CTextureResource() = default;
    virtual unsigned int countEntries();
    virtual CTexture* retrieve(const long long& key);
    virtual CTexture* entry(unsigned int index);
    // downSample(levels) on every entry.
    void downSampleAll(unsigned char levels);
};

class CLocalTexResource : public CTextureResource {
public:
    CArray<CTexture> textures;

    unsigned int countEntries() override;
    // The first texture of that key, or null.
    CTexture* retrieve(const long long& key) override;
    // Null for an index past the count.
    CTexture* entry(unsigned int index) override;
};

// A new copy owned by the caller; null for null.
CTexture* cloneTexture(const CTexture* texture);
// Appends a "DATA" chunk holding type (8 bytes, little-endian) and an empty
// "LIST" chunk to parent; returns the "LIST" chunk for the block's content.
CRiffChunk* openBlock(CRiffChunk& parent, long long type);
// Leaves the file's current container; false at the top level.
bool closeBlock(CRiffFile& file);

} // namespace CGS

// The part of path after its last '/' or '\'; path itself without either.
const char* shortenFile(const char* path);

/*
 * Tests the CGS material, texture and resource types, plus the RIFF block and file name helpers.
 * faceOf builds a patterned three-channel image and compresses it into a face byte array through
 * TextureCompression. The tests then read each side's exponent from bytes 4 and 5 of that array
 * and the codec from byte 7. setFaces and setLayers copy vectors into the CArray members, and
 * materials hold raw pointers to textures the test owns.
 */
#include "geometry/cgs.h"
#include "image/texture_compression.h"
#include "io/riff_chunk.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace CGS;

CArray<unsigned char> faceOf(unsigned int width, unsigned int height,
                             TextureCompression::Codec codec = TextureCompression::CodecRaw) {
    CImage image(width, height, 3, CImage::Color);
    for (unsigned int i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>(i % 7 * 30);
    CArray<unsigned char> face;
    TextureCompression::compress(image, face, codec);
    return face;
}

void setFaces(CTexture& texture, std::vector<CArray<unsigned char>> faces) {
    texture.faces.resize(unsigned(faces.size()));
    for (unsigned int i = 0; i < faces.size(); ++i)
        texture.faces[i] = faces[i];
}

// When a case does not vary them, the mode and option keep these defaults. option1 goes into
// options[1].
TLayer layer(CTexture* texture, std::uint32_t mode = 0x2100, unsigned char option1 = 0) {
    TLayer result{};
    result.environmentMode = mode;
    result.options[1] = option1;
    result.texture = texture;
    return result;
}

void setLayers(CMaterialInfo& material, std::vector<TLayer> layers) {
    material.layers.resize(unsigned(layers.size()));
    for (unsigned int i = 0; i < layers.size(); ++i)
        material.layers[i] = layers[i];
}

std::vector<float> values(const float* v) {
    return std::vector<float>(v, v + 4);
}

// The member shininess starts at 0.5, while shininess_default is 0; the test checks both values.
TEST(Material, NewMaterialHasTheDefaults) {
    const CMaterialInfo material;
    EXPECT_EQ(values(material.ambient), values(ambient_default));
    EXPECT_EQ(values(material.diffuse), values(diffuse_default));
    EXPECT_EQ(values(material.specular), values(specular_default));
    EXPECT_EQ(values(material.emission), values(emission_default));
    EXPECT_EQ(values(material.ambient), (std::vector<float>{0.2f, 0.2f, 0.2f, 1.0f}));
    EXPECT_EQ(values(material.diffuse), (std::vector<float>{0.8f, 0.8f, 0.8f, 1.0f}));
    EXPECT_EQ(values(material.emission), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(material.shininess, 0.5f);
    EXPECT_EQ(material.alphaThreshold, 0.5f);
    EXPECT_EQ(shininess_default, 0.0f);
    EXPECT_EQ(material.alphaTest, 0);
    EXPECT_EQ(material.layers.length(), 0u);
    EXPECT_EQ(material.countCoordLayers(), 0u);
}

TEST(Material, CoordinateLayersLeaveCubeMapsOut) {
    CTexture flat, cube;
    setFaces(flat, {faceOf(2, 2)});
    setFaces(cube, std::vector<CArray<unsigned char>>(6, faceOf(2, 2)));
    CMaterialInfo material;
    setLayers(material, {layer(nullptr), layer(&flat), layer(&cube)});
    // Of the three layers (no texture, one face, six faces), two are counted.
    EXPECT_EQ(material.countCoordLayers(), 2u);
}

// similar allows a small tolerance in the colours (1e-7 passes, 1e-5 fails) and compares layer
// settings, but not face bytes. == also compares the faces of the textures byte by byte. Layers
// without textures, and a six-face texture against a one-face one, are similar but not equal. NaN
// shininess makes both checks false.
TEST(Material, SimilarityAndEquality) {
    CTexture one, same, other, cube;
    setFaces(one, {faceOf(4, 4)});
    setFaces(same, {faceOf(4, 4)});
    setFaces(other, {faceOf(8, 4)});
    setFaces(cube, std::vector<CArray<unsigned char>>(6, faceOf(2, 2)));

    struct Case {
        const char* name;
        std::function<void(CMaterialInfo&, CMaterialInfo&)> change;
        bool similar;
        bool equal;
    };
    const Case cases[] = {
        {"new materials", [](CMaterialInfo&, CMaterialInfo&) {}, true, true},
        {"diffuse off by 1e-7", [](CMaterialInfo&, CMaterialInfo& b) { b.diffuse[1] += 1e-7f; }, true, true},
        {"diffuse off by 1e-5", [](CMaterialInfo&, CMaterialInfo& b) { b.diffuse[1] += 1e-5f; }, false,
         false},
        {"alpha test", [](CMaterialInfo&, CMaterialInfo& b) { b.alphaTest = 1; }, false, false},
        {"NaN shininess",
         [](CMaterialInfo& a, CMaterialInfo& b) { a.shininess = b.shininess = std::nanf(""); }, false, false},
        {"layers without textures",
         [](CMaterialInfo& a, CMaterialInfo& b) {
             setLayers(a, {layer(nullptr)});
             setLayers(b, {layer(nullptr)});
         },
         true, false},
        {"equal faces in different textures",
         [&](CMaterialInfo& a, CMaterialInfo& b) {
             setLayers(a, {layer(&one)});
             setLayers(b, {layer(&same)});
         },
         true, true},
        {"different faces",
         [&](CMaterialInfo& a, CMaterialInfo& b) {
             setLayers(a, {layer(&one)});
             setLayers(b, {layer(&other)});
         },
         true, false},
        {"environment mode",
         [&](CMaterialInfo& a, CMaterialInfo& b) {
             setLayers(a, {layer(&one, 1)});
             setLayers(b, {layer(&one, 2)});
         },
         false, false},
        {"cube-map option",
         [&](CMaterialInfo& a, CMaterialInfo& b) {
             setLayers(a, {layer(&cube, 1, 0)});
             setLayers(b, {layer(&cube, 1, 1)});
         },
         false, false},
        {"cube map against flat texture",
         [&](CMaterialInfo& a, CMaterialInfo& b) {
             setLayers(a, {layer(&cube)});
             setLayers(b, {layer(&one)});
         },
         true, false},
        {"layer counts", [&](CMaterialInfo& a, CMaterialInfo&) { setLayers(a, {layer(&one)}); }, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMaterialInfo a, b;
        c.change(a, b);
        EXPECT_EQ(a.similar(b), c.similar);
        EXPECT_EQ(a == b, c.equal);
    }
}

TEST(Material, AssignmentSharesTexturesAndAdoptionMovesLayers) {
    CTexture texture;
    setFaces(texture, {faceOf(2, 2)});
    CMaterialInfo source;
    source.reserved1 = 7;
    source.alphaTest = 1;
    source.shininess = 0.25f;
    source.ambient[0] = 0.5f;
    setLayers(source, {layer(&texture), layer(nullptr)});

    CMaterialInfo copy;
    // Assignment copies the values and the texture pointers of the layers, so both materials point
    // at the same texture, but reserved1 comes out as 0. Self-assignment keeps both layers.
    copy = source;
    EXPECT_EQ(copy.reserved1, 0u);
    EXPECT_EQ(copy.alphaTest, 1);
    EXPECT_EQ(copy.shininess, 0.25f);
    EXPECT_EQ(copy.ambient[0], 0.5f);
    ASSERT_EQ(copy.layers.length(), 2u);
    EXPECT_EQ(copy.layers[0].texture, &texture);
    copy = copy;
    EXPECT_EQ(copy.layers.length(), 2u);

    CMaterialInfo adopted;
    // adoptFrom moves the layers, leaving the source with none.
    adopted.adoptFrom(source);
    EXPECT_EQ(adopted.layers.length(), 2u);
    EXPECT_EQ(adopted.layers[0].texture, &texture);
    EXPECT_EQ(source.layers.length(), 0u);
    EXPECT_EQ(adopted.shininess, 0.25f);
}

class Texture : public TempDirTest {
protected:
    // The side is 2 raised to the exponent byte at offset 4 + axis of a compressed face.
    static unsigned int side(const CArray<unsigned char>& face, int axis) { return 1u << face[4 + axis]; }
};

TEST_F(Texture, DownSampleShrinksFacesAndReportsThoseItCannot) {
    CTexture texture;
    CArray<unsigned char> damaged = faceOf(4, 4);
    damaged[9] ^= 1;
    CArray<unsigned char> shortFace(5);
    setFaces(texture, {faceOf(256, 256), faceOf(2, 2), faceOf(4, 4), faceOf(1, 1), damaged, shortFace});
    CString report;
    // downSample(n) halves the sides n times and re-encodes the face as PNG. A 2x2 face is
    // reported and kept, a 1x1 face grows to 2, and a face with one flipped byte fails its CRC and
    // stays unchanged. A 5-byte face is too short to read. The report lines are joined with no
    // separator, and each face is numbered from 0.
    texture.downSample(1, &report);
    EXPECT_EQ(side(texture.faces[0], 0), 128u);
    EXPECT_EQ(side(texture.faces[0], 1), 128u);
    EXPECT_EQ(texture.faces[0][7], TextureCompression::CodecPNG);
    std::unique_ptr<CImage> decoded(TextureCompression::decompress(texture.faces[0]));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 128u);
    EXPECT_EQ(side(texture.faces[2], 0), 2u);
    EXPECT_EQ(side(texture.faces[3], 0), 2u); // a side of 1 grows to 2
    EXPECT_EQ(texture.faces[4].length(), damaged.length());
    EXPECT_STREQ(report.c_str(), "Face #1: already too small (2x2)"
                                 "Face #4: extraction failed (CRC mismatch)"
                                 "Face #5: insufficient size (5 byte(s))");

    CTexture raw;
    setFaces(raw, {faceOf(64, 64), faceOf(4, 4)});
    // A count of 0 keeps the 64 side but still re-encodes the face as PNG.
    raw.downSample(0, nullptr);
    EXPECT_EQ(side(raw.faces[0], 0), 64u);
    EXPECT_EQ(raw.faces[0][7], TextureCompression::CodecPNG);
    // 64 halved three times gives 8, while the 4x4 face stops at 2.
    raw.downSample(3, nullptr);
    EXPECT_EQ(side(raw.faces[1], 0), 2u);
    EXPECT_EQ(side(raw.faces[0], 0), 8u);
}

TEST_F(Texture, SizeLimitOnlyTouchesLargerFaces) {
    CTexture texture;
    const CArray<unsigned char> small = faceOf(256, 64);
    setFaces(texture, {small, faceOf(1024, 512)});
    // An exponent limit of 0 leaves every face unchanged.
    texture.limitSizeExponent(0, nullptr);
    EXPECT_EQ(side(texture.faces[1], 0), 1024u);
    CString report;
    // With a limit of 8, the 256x64 face stays byte-identical and the 1024x512 face becomes
    // 256x256. Nothing is reported.
    texture.limitSizeExponent(8, &report);
    EXPECT_TRUE(texture.faces[0] == small);
    EXPECT_EQ(side(texture.faces[1], 0), 256u);
    EXPECT_EQ(side(texture.faces[1], 1), 256u);
    EXPECT_STREQ(report.c_str(), "");
}

TEST_F(Texture, EmptinessCloningAndSources) {
    CTexture texture;
    // A texture with no faces, a null texture, or a texture whose six faces are only 8 zero bytes
    // each all count as empty. One real face is enough to make it non-empty.
    EXPECT_TRUE(texture.isEmpty());
    EXPECT_TRUE(CTexture::isEmpty(nullptr));
    setFaces(texture, std::vector<CArray<unsigned char>>(6, CArray<unsigned char>(8)));
    EXPECT_TRUE(texture.isEmpty());
    texture.faces[5] = faceOf(2, 2);
    EXPECT_FALSE(texture.isEmpty());

    texture.key = 42;
    texture.reserved2 = 3;
    // The clone copies key and reserved2, and its faces get their own byte buffers with equal
    // contents.
    std::unique_ptr<CTexture> clone(cloneTexture(&texture));
    EXPECT_EQ(clone->key, 42);
    EXPECT_EQ(clone->reserved2, 3u);
    ASSERT_EQ(clone->faces.length(), 6u);
    EXPECT_TRUE(clone->faces[5] == texture.faces[5]);
    EXPECT_NE(clone->faces[5].data, texture.faces[5].data);

    CTexture taker;
    taker.adoptFrom(*clone);
    EXPECT_EQ(taker.faces.length(), 6u);
    EXPECT_EQ(clone->faces.length(), 0u);

    CLocalTexResource source;
    source.textures.resize(2);
    source.textures[0].key = 5;
    source.textures[1].key = 9;
    setFaces(source.textures[1], {faceOf(8, 8)});
    // retrieve looks a texture up by key, and an unknown key gives null. entry past the count
    // gives null. downSampleAll(1) halves 8 to 4.
    EXPECT_EQ(source.countEntries(), 2u);
    EXPECT_EQ(source.retrieve(9), &source.textures[1]);
    EXPECT_EQ(source.retrieve(1), nullptr);
    EXPECT_EQ(source.entry(2), nullptr);
    source.downSampleAll(1);
    EXPECT_EQ(side(source.textures[1].faces[0], 0), 4u);
    CTextureResource none;
    EXPECT_EQ(none.countEntries(), 0u);
    EXPECT_EQ(none.entry(0), nullptr);
}

TEST(Blocks, OpenBlockWritesTheTypeAndAnEmptyList) {
    CRiffChunk parent;
    // openBlock adds to the parent a DATA chunk holding the 8-character type name and then an
    // empty LIST chunk, and returns the LIST.
    CRiffChunk* list = openBlock(parent, DATA_TEXTURES);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isID("LIST"));
    EXPECT_EQ(list->firstChildChunk(), nullptr);
    CRiffChunk* data = parent.firstChildChunk();
    ASSERT_TRUE(data->isID("DATA"));
    char bytes[9] = {};
    ASSERT_EQ(data->get(bytes, 8), 8u);
    EXPECT_STREQ(bytes, "TEXTURES");
    EXPECT_EQ(data->nextChunk(), list);
    EXPECT_EQ(RIFF_DATA, 0x41544144LL);
}

TEST(Blocks, ShortenFileKeepsTheLastComponent) {
    // shortenFile returns what follows the last / or \. A path ending in a separator, or an empty
    // path, gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"a\\b\\c/d.png", "d.png"}, {"name.png", "name.png"}, {"dir\\file", "file"}, {"", ""}, {"end/", ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(shortenFile(c.first), c.second) << c.first;
}

} // namespace

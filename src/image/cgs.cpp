/*
 * Manages texture faces and material settings. A texture holds an array of faces; each face is a
 * byte array whose first eight bytes form a header, and bytes 4 and 5 of that header are read as
 * the base-2 exponents of width and height. Down-sampling and size limiting read those exponents,
 * decode the face through TextureCompression, scale it and store it again as PNG, and append a
 * note for each face that cannot be handled to an optional report. Materials hold colour values
 * plus layers that point at textures; similar compares everything except the face bytes, and ==
 * adds a byte-wise face comparison. Texture resources find textures by key or index, and the free
 * functions clone textures and open keyed RIFF blocks.
 */
#include "geometry/cgs.h"

#include "image/image.h"
#include "image/texture_compression.h"
#include "io/riff_chunk.h"
#include "io/riff_handler.h"
#include "string/str_class.h"

#include <algorithm>
#include <cstring>

namespace CGS {

const float ambient_default[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const float diffuse_default[4] = {0.8f, 0.8f, 0.8f, 1.0f};
const float specular_default[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float emission_default[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float shininess_default = 0.0f;

namespace {

// True when the squared distance of two RGBA colours is below 1e-12, which means every channel
// differs by less than 1e-6; for example, 0.8 against 0.8000001 counts as the same colour.
bool closeColours(const float* a, const float* b) {
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum < 1e-12f;
}

// Needs equal lengths and equal bytes; at length zero memcmp is skipped, so two empty arrays
// compare equal without their data pointers being touched.
bool sameBytes(const CArray<unsigned char>& a, const CArray<unsigned char>& b) {
    return a.length() == b.length() && (a.length() == 0 || std::memcmp(a.data, b.data, a.length()) == 0);
}

// Copies the colour values, shininess and alpha threshold, but neither layers nor alphaTest;
// operator= and adoptFrom set those themselves and then call this.
void copyValues(CMaterialInfo& to, const CMaterialInfo& from) {
    std::memcpy(to.ambient, from.ambient, sizeof to.ambient);
    std::memcpy(to.diffuse, from.diffuse, sizeof to.diffuse);
    std::memcpy(to.specular, from.specular, sizeof to.specular);
    std::memcpy(to.emission, from.emission, sizeof to.emission);
    to.shininess = from.shininess;
    to.alphaThreshold = from.alphaThreshold;
}

// Side length for a size exponent: 5 gives 32. Taking the exponent modulo 32 keeps the shift
// defined for any header byte, so 33 also gives 2.
std::uint32_t sideOf(unsigned int exponent) {
    return std::uint32_t(1) << (exponent % 32);
}

// Appends "Face #<index>: <text>" to the report; with a null report the note is dropped, so
// callers can pass nullptr to work silently.
void reportFace(CString* report, unsigned int index, const CString& text) {
    if (!report)
        return;
    *report += "Face #";
    *report += CString(index);
    *report += ": ";
    *report += text;
}

// Note for a face shorter than its eight-byte header, such as "insufficient size (5 byte(s))".
CString insufficientSize(unsigned int length) {
    CString text("insufficient size (");
    text += CString(length);
    text += " byte(s))";
    return text;
}

// Decodes face, scales it to 2^widthExponent x 2^heightExponent and stores
// it as a PNG field; a face that cannot be decoded keeps its bytes.
void rescaleFace(CArray<unsigned char>& face, unsigned int index, unsigned int widthExponent,
                 unsigned int heightExponent, CString* report) {
    CImage image;
    if (!TextureCompression::decompress(face, image)) {
        CString text("extraction failed (");
        text += TextureCompression::getError();
        text += ")";
        reportFace(report, index, text);
        return;
    }
    // Exponents 7 and 6 give a 128 x 64 image; the PNG bytes then replace the face in place.
    image.scaleTo(sideOf(widthExponent), sideOf(heightExponent));
    TextureCompression::compress(image, face, TextureCompression::CodecPNG);
}

} // namespace

// ---------------------------------------------------------------------------
// CTexture

bool CTexture::isEmpty() const {
    // A face counts as content only when it is longer than its eight-byte header; a texture with
    // no faces, or with only header-sized faces, is empty.
    for (unsigned int i = 0; i < faces.length(); ++i)
        if (faces[i].length() > 8)
            return false;
    return true;
}

// Static form that also treats a null texture as empty.
bool CTexture::isEmpty(const CTexture* texture) {
    return !texture || texture->isEmpty();
}

// The key is copied and the faces are taken over through faces.adoptFrom; adopting from itself
// leaves the faces alone.
void CTexture::adoptFrom(CTexture& other) {
    key = other.key;
    if (&other != this)
        faces.adoptFrom(other.faces);
}

void CTexture::downSample(unsigned char levels, CString* report) {
    for (unsigned int i = 0; i < faces.length(); ++i) {
        CArray<unsigned char>& face = faces[i];
        if (face.length() < 8) {
            reportFace(report, i, insufficientSize(face.length()));
            continue;
        }
        // Header bytes 4 and 5 hold the width and height exponents.
        const unsigned int widthExponent = face[4], heightExponent = face[5];
        // A 2 x 2 face cannot shrink, because the new exponents below are clamped to 1.
        if (widthExponent == 1 && heightExponent == 1) {
            CString text("already too small (");
            text += CString(sideOf(widthExponent));
            text += "x";
            text += CString(sideOf(heightExponent));
            text += ")";
            reportFace(report, i, text);
            continue;
        }
        // Each exponent drops by levels but not below 1. Levels 2 on exponents 7 and 3 gives 5 and
        // 1, so 128 x 8 becomes 32 x 2.
        const int newWidth = std::max(int(widthExponent) - int(levels), 1);
        const int newHeight = std::max(int(heightExponent) - int(levels), 1);
        rescaleFace(face, i, unsigned(newWidth), unsigned(newHeight), report);
    }
}

void CTexture::limitSizeExponent(unsigned char maxExponent, CString* report) {
    // A limit of zero means no limit.
    if (maxExponent == 0)
        return;
    for (unsigned int i = 0; i < faces.length(); ++i) {
        CArray<unsigned char>& face = faces[i];
        if (face.length() < 8) {
            reportFace(report, i, insufficientSize(face.length()));
            continue;
        }
        const unsigned int widthExponent = face[4], heightExponent = face[5];
        // Faces already within the limit are neither decoded nor re-encoded.
        if (widthExponent <= maxExponent && heightExponent <= maxExponent)
            continue;
        // Only the oversized side shrinks. A limit of 6 on exponents 8 and 5 gives 6 and 5, so 256
        // x 32 becomes 64 x 32.
        rescaleFace(face, i, std::min<unsigned>(widthExponent, maxExponent),
                    std::min<unsigned>(heightExponent, maxExponent), report);
    }
}

// ---------------------------------------------------------------------------
// CMaterialInfo

unsigned int CMaterialInfo::countCoordLayers() const {
    // Counts layers that have no texture or whose texture holds exactly one face; layers whose
    // textures have more faces are not counted.
    unsigned int count = 0;
    for (unsigned int i = 0; i < layers.length(); ++i)
        if (!layers[i].texture || layers[i].texture->faces.length() == 1)
            ++count;
    return count;
}

// Compares everything except the texture bytes: layer count, alphaTest, colours within
// closeColours' tolerance, exact shininess and threshold, each layer's environment mode, and
// options[1] only when this side's texture has six faces.
bool CMaterialInfo::similar(const CMaterialInfo& other) const {
    if (layers.length() != other.layers.length() || alphaTest != other.alphaTest)
        return false;
    if (!closeColours(ambient, other.ambient) || !closeColours(diffuse, other.diffuse) ||
        !closeColours(specular, other.specular) || !closeColours(emission, other.emission))
        return false;
    // Written as !(a == b), so a NaN on either side makes the materials differ.
    if (!(shininess == other.shininess) || !(alphaThreshold == other.alphaThreshold))
        return false;
    for (unsigned int i = 0; i < layers.length(); ++i) {
        const TLayer& mine = layers[i];
        const TLayer& theirs = other.layers[i];
        if (mine.environmentMode != theirs.environmentMode)
            return false;
        if (mine.texture && mine.texture->faces.length() == 6 && mine.options[1] != theirs.options[1])
            return false;
    }
    return true;
}

// Adds a byte comparison of the textures to similar. A layer with no texture, or with a texture
// without faces, on either side makes the materials unequal; six-face textures compare all six
// faces, others only their first.
bool CMaterialInfo::operator==(const CMaterialInfo& other) const {
    if (!similar(other))
        return false;
    for (unsigned int i = 0; i < layers.length(); ++i) {
        const CTexture* mine = layers[i].texture;
        const CTexture* theirs = other.layers[i].texture;
        if (!mine || !theirs || !mine->faces.length() || !theirs->faces.length())
            return false;
        const bool cube = mine->faces.length() == 6;
        if (cube != (theirs->faces.length() == 6))
            return false;
        for (unsigned int f = 0; f < (cube ? 6u : 1u); ++f)
            if (!sameBytes(mine->faces[f], theirs->faces[f]))
                return false;
    }
    return true;
}

// After a resize, layers are copied element by element; the self check skips only that copy, while
// the values are copied in both cases.
CMaterialInfo& CMaterialInfo::operator=(const CMaterialInfo& other) {
    alphaTest = other.alphaTest;
    if (&other != this) {
        layers.resize(other.layers.length());
        for (unsigned int i = 0; i < layers.length(); ++i)
            layers[i] = other.layers[i];
    }
    copyValues(*this, other);
    return *this;
}

// Works like operator= but takes over other's layer array through layers.adoptFrom instead of
// copying each layer.
void CMaterialInfo::adoptFrom(CMaterialInfo& other) {
    alphaTest = other.alphaTest;
    if (&other != this)
        layers.adoptFrom(other.layers);
    copyValues(*this, other);
}

// ---------------------------------------------------------------------------
// Texture sources

unsigned int CTextureResource::countEntries() {
    // The base resource holds no textures, so each of its three lookups reports none.
    return 0;
}

CTexture* CTextureResource::retrieve(const long long&) {
    return nullptr;
}

CTexture* CTextureResource::entry(unsigned int) {
    return nullptr;
}

// Down-samples every texture reached by index through countEntries and entry, without a report; in
// the base class that reaches none.
void CTextureResource::downSampleAll(unsigned char levels) {
    for (unsigned int i = 0; i < countEntries(); ++i)
        if (CTexture* texture = entry(i))
            texture->downSample(levels, nullptr);
}

unsigned int CLocalTexResource::countEntries() {
    return textures.length();
}

// Linear search by key; if keys repeat, the first texture with that key wins.
CTexture* CLocalTexResource::retrieve(const long long& key) {
    for (unsigned int i = 0; i < textures.length(); ++i)
        if (textures[i].key == key)
            return &textures[i];
    return nullptr;
}

CTexture* CLocalTexResource::entry(unsigned int index) {
    // An index out of range gives nullptr instead of touching the array.
    return index < textures.length() ? &textures[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Free functions

CTexture* cloneTexture(const CTexture* texture) {
    // A null source gives null. Otherwise the result is a new texture that the caller owns and
    // must delete, with the reserved fields, key and faces assigned from the source.
    if (!texture)
        return nullptr;
    CTexture* copy = new CTexture();
    copy->reserved1 = texture->reserved1;
    copy->reserved2 = texture->reserved2;
    copy->key = texture->key;
    copy->faces = texture->faces;
    return copy;
}

CRiffChunk* openBlock(CRiffChunk& parent, long long type) {
    // The type is written as eight bytes, least significant first, into a DATA block; the LIST
    // block appended after it is what is returned.
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<unsigned long long>(type) >> (8 * i));
    parent.appendBlock("DATA", bytes, 8);
    return parent.appendBlock("LIST", nullptr, 0);
}

bool closeBlock(CRiffFile& file) {
    return file.dropBack();
}

} // namespace CGS

// Returns the part after the last '/' or '\\': "src/image/cgs.cpp" gives "cgs.cpp". A path without
// separators comes back whole, a null path comes back null, and the result points into the given
// string.
const char* shortenFile(const char* path) {
    if (!path)
        return path;
    const char* rest = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            rest = p + 1;
    return rest;
}

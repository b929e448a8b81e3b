/*
 * Builds material configurations from CGS material info and compares them. read lays each vertex
 * out as the position floats, then the requested normal, extra and colour sections, then two
 * floats per coordinate layer. It then derives each layer's coordinates and flags from its
 * texture's face count and options. == and > accept float differences within a tolerance, while <
 * orders on exact values so that sorted containers get a strict weak order. compareOrdered and
 * compareLayers walk the keys in one fixed order for both kinds of comparison and differ only in
 * the float comparison they are given.
 */
#include "engine/renderer/material_configuration.h"

#include "geometry/cgs.h"

#include <cmath>

namespace Engine {
namespace {

// Tolerance squared: vectors count as equal while their summed squared differences stay below it,
// so one component off by more than about 1e-6 already makes them unequal.
constexpr float SquaredTolerance = 1e-12f;
constexpr float Tolerance = 1e-6f;

// -1, 0 or 1 as a is below, within tolerance of, or above b.
int compareWithin(float a, float b) {
    const float d = a - b;
    if (d < -Tolerance)
        return -1;
    if (d > Tolerance)
        return 1;
    return 0;
}

// Uses only <. On bools false comes first, which puts numbers before NaN in compareOrderKey and a
// missing matrix first in compareLayers.
template <typename T> int compareExact(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The ordering's float key: numbers by value (-0 and +0 alike), every NaN
// after all numbers and alike, so that the order stays a strict weak one.
int compareOrderKey(float a, float b) {
    const bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return compareExact(aNaN, bNaN);
    return compareExact(a, b);
}

int compareSections(const TVertexSection& a, const TVertexSection& b) {
    if (int c = compareExact(a.offset, b.offset))
        return c;
    return compareExact(a.size, b.size);
}

// a - b, but 0 for values that are exactly equal: the difference of two
// equal infinities is NaN, which no tolerance would accept.
float difference(float a, float b) {
    return a == b ? 0.0f : a - b;
}

// Sums squared component differences: (1, 0, 0, 1) against (1, 0.001, 0, 1) gives 1e-6, and equal
// infinities add 0 through difference.
float squaredDistance(const float* a, const float* b, unsigned int n) {
    float sum = 0;
    for (unsigned int i = 0; i < n; ++i) {
        const float d = difference(a[i], b[i]);
        sum += d * d;
    }
    return sum;
}

void copyColor(float* to, const float* from) {
    for (int i = 0; i < 4; ++i)
        to[i] = from[i];
}

void setColor(float* to, float r, float g, float b) {
    to[0] = r;
    to[1] = g;
    to[2] = b;
    to[3] = 1.0f;
}

// Narrows to 16 bits, so a count above 65535 keeps only its low 16 bits.
std::uint16_t floats(unsigned int n) {
    return static_cast<std::uint16_t>(n);
}

// Colours component by component, then shininess and threshold, each through
// compare (tolerant or exact).
template <typename Compare>
int compareValues(const CBaseMaterialConfig& a, const CBaseMaterialConfig& b, Compare compare) {
    const float* left[] = {a.ambient, a.diffuse, a.specular, a.emission};
    const float* right[] = {b.ambient, b.diffuse, b.specular, b.emission};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i)
            if (int r = compare(left[c][i], right[c][i]))
                return r;
    if (int r = compare(a.shininess, b.shininess))
        return r;
    return compare(a.alphaThreshold, b.alphaThreshold);
}

// The ordering keys up to the first difference, the floats through
// compareValue; 0 when none decides.
template <typename Compare>
int compareOrdered(const CBaseMaterialConfig& a, const CBaseMaterialConfig& b, Compare compareValue) {
    if (int c = compareExact(a.vertexSize, b.vertexSize))
        return c;
    if (int c = compareExact(a.flags, b.flags))
        return c;
    if (int c = compareValues(a, b, compareValue))
        return c;
    if (int c = compareSections(a.positionSection, b.positionSection))
        return c;
    if (int c = compareSections(a.normalSection, b.normalSection))
        return c;
    if (int c = compareSections(a.extraSection, b.extraSection))
        return c;
    // The colour section counts only with Lighting, as in operator==, so other configurations that
    // differ only there tie.
    if (!(a.flags & CBaseMaterialConfig::Lighting))
        return 0;
    return compareSections(a.colorSection, b.colorSection);
}

// Coordinates, flags and combine mode, then with TextureMatrix the matrix
// (a missing one first) element by element through compareValue.
template <typename Compare>
int compareLayers(const TMaterialLayer& a, const TMaterialLayer& b, Compare compareValue) {
    if (int c = compareSections(a.coords, b.coords))
        return c;
    if (int c = compareExact(a.flags, b.flags))
        return c;
    if (int c = compareExact(a.combine, b.combine))
        return c;
    if (!(a.flags & TMaterialLayer::TextureMatrix))
        return 0;
    // Reached with at least one matrix missing; two missing matrices compare false against false
    // and tie.
    if (!a.matrix || !b.matrix)
        return compareExact(a.matrix != nullptr, b.matrix != nullptr);
    for (int i = 0; i < 16; ++i)
        if (int c = compareValue(a.matrix[i], b.matrix[i]))
            return c;
    return 0;
}

} // namespace

bool TVertexSection::operator<(const TVertexSection& other) const {
    return compareSections(*this, other) < 0;
}

// Matrices are compared only under TextureMatrix, by summed squared element difference against
// SquaredTolerance; two missing matrices are equal, one missing is not.
bool TMaterialLayer::operator==(const TMaterialLayer& other) const {
    if (coords != other.coords || flags != other.flags || combine != other.combine)
        return false;
    if (!(flags & TextureMatrix))
        return true;
    if (!matrix || !other.matrix)
        return matrix == other.matrix;
    return squaredDistance(matrix, other.matrix, 16) < SquaredTolerance;
}

bool TMaterialLayer::operator<(const TMaterialLayer& other) const {
    return compareLayers(*this, other, compareOrderKey) < 0;
}

// Uses the tolerant comparison, so a > b is not the converse of b < a: two layers a hair apart tie
// here yet are ordered by <.
bool TMaterialLayer::operator>(const TMaterialLayer& other) const {
    return compareLayers(*this, other, compareWithin) > 0;
}

CBaseMaterialConfig::CBaseMaterialConfig() : shininess(CGS::shininess_default) {}

CBaseMaterialConfig::CBaseMaterialConfig(const CGS::CMaterialInfo& info, unsigned int positionFloats,
                                         unsigned int request)
    : CBaseMaterialConfig() {
    read(info, positionFloats, request);
}

CBaseMaterialConfig::CBaseMaterialConfig(const CGS::CMaterialInfo* info, unsigned int positionFloats,
                                         unsigned int request)
    : CBaseMaterialConfig() {
    if (info)
        read(*info, positionFloats, request);
}

// Example: positionFloats 3 and request RequestNormal | RequestColor give position {0, 3}, normal
// {3, 3}, an empty extra section and colour {6, 4}. o ends at 10, and if countCoordLayers()
// returns 2 the vertex size is 10 + 4 = 14.
void CBaseMaterialConfig::read(const CGS::CMaterialInfo& info, unsigned int positionFloats,
                               unsigned int request) {
    copyColor(ambient, info.ambient);
    copyColor(diffuse, info.diffuse);
    copyColor(specular, info.specular);
    copyColor(emission, info.emission);
    // Lighting is always set, and flags from an earlier read or loadDefaults are replaced, not
    // merged.
    flags = Lighting | (info.alphaTest ? AlphaTest : 0u);
    shininess = info.shininess;
    alphaThreshold = info.alphaThreshold;
    positionSection = {0, floats(positionFloats)};
    unsigned int o = positionFloats;
    // An unrequested section is a default TVertexSection and does not advance o, so later sections
    // move up.
    auto place = [&o, request](unsigned int bit, unsigned int size) {
        if (!(request & bit))
            return TVertexSection{};
        const TVertexSection section{floats(o), floats(size)};
        o += size;
        return section;
    };
    normalSection = place(RequestNormal, 3);
    extraSection = place(RequestExtra, 3);
    colorSection = place(RequestColor, 4);
    vertexSize = o + 2 * info.countCoordLayers();
}

void CBaseMaterialConfig::setAmbient(float r, float g, float b) {
    setColor(ambient, r, g, b);
}
void CBaseMaterialConfig::setDiffuse(float r, float g, float b) {
    setColor(diffuse, r, g, b);
}
void CBaseMaterialConfig::setSpecular(float r, float g, float b) {
    setColor(specular, r, g, b);
}
void CBaseMaterialConfig::setEmission(float r, float g, float b) {
    setColor(emission, r, g, b);
}

CMaterialConfiguration::CMaterialConfiguration(unsigned int layerCount, bool defaults) : layers(layerCount) {
    if (defaults)
        loadDefaults(true, true, true);
}

CMaterialConfiguration::CMaterialConfiguration(const CGS::CMaterialInfo& info, unsigned int positionFloats,
                                               unsigned int request) {
    read(info, positionFloats, request);
}

CMaterialConfiguration::CMaterialConfiguration(const CGS::CMaterialInfo* info, unsigned int positionFloats,
                                               unsigned int request) {
    if (info)
        read(*info, positionFloats, request);
}

// Each flag resets one group on its own. The layout keeps layer i's coordinates at 6 + 2i after
// position and normal, so two layers sit at 6 and 8 with vertexSize 10. The colour defaults set
// shininess to 0.1, not the CGS default the base constructor uses.
void CMaterialConfiguration::loadDefaults(bool colors, bool layout, bool layerDefaults) {
    if (colors) {
        copyColor(ambient, CGS::ambient_default);
        copyColor(diffuse, CGS::diffuse_default);
        copyColor(specular, CGS::specular_default);
        copyColor(emission, CGS::emission_default);
        shininess = 0.1f;
    }
    if (layout) {
        positionSection = {0, 3};
        normalSection = {3, 3};
        extraSection = {0, 0};
        colorSection = {0, 0};
        vertexSize = 6 + 2 * layers.length();
        flags = 0;
    }
    if (layerDefaults)
        for (unsigned int i = 0; i < layers.length(); ++i) {
            layers[i].flags = 0;
            layers[i].combine = TMaterialLayer::Modulate;
            layers[i].coords = {floats(6 + 2 * i), 2};
        }
}

// o restarts where the base read's sections end. A layer with no texture or a one-face texture
// takes the next two floats and its clamp options. A multi-face texture with options[0] becomes a
// cube layer with generated coordinates, and with options[1] a reflection map; otherwise it
// becomes LayerOff. For example, with positionFloats 3 and a normal requested, two flat layers
// land at 6 and 8.
void CMaterialConfiguration::read(const CGS::CMaterialInfo& info, unsigned int positionFloats,
                                  unsigned int request) {
    CBaseMaterialConfig::read(info, positionFloats, request);
    unsigned int o = positionFloats + (request & RequestNormal ? 3 : 0) + (request & RequestExtra ? 3 : 0) +
                     (request & RequestColor ? 4 : 0);
    resize(info.layers.length());
    for (unsigned int i = 0; i < info.layers.length(); ++i) {
        const CGS::TLayer& source = info.layers[i];
        TMaterialLayer& layer = layers[i];
        layer.combine = source.environmentMode;
        // Only layers that the vertex size counts take coordinates, so that
        // no layer reads past the vertex (a texture without faces included).
        const bool flat = !source.texture || source.texture->faces.length() == 1;
        if (flat) {
            layer.coords = {floats(o), 2};
            o += 2;
            layer.flags = (source.options[2] ? TMaterialLayer::ClampS : 0u) |
                          (source.options[3] ? TMaterialLayer::ClampT : 0u);
        } else if (source.options[0]) {
            layer.coords = {0, 0};
            layer.flags = TMaterialLayer::TextureMatrix | TMaterialLayer::EnvironmentMatrix |
                          TMaterialLayer::CubeMapLayer |
                          (source.options[1] ? TMaterialLayer::ReflectionMap : 0u);
        } else {
            layer.flags = TMaterialLayer::LayerOff;
        }
    }
}

void CMaterialConfiguration::resize(unsigned int layerCount) {
    layers.resize(layerCount);
}

// Integer keys and sections must match exactly. Each colour passes when its summed squared
// difference is below SquaredTolerance.
bool CMaterialConfiguration::operator==(const CMaterialConfiguration& other) const {
    if (vertexSize != other.vertexSize || flags != other.flags)
        return false;
    const float* left[] = {ambient, diffuse, specular, emission};
    const float* right[] = {other.ambient, other.diffuse, other.specular, other.emission};
    for (int c = 0; c < 4; ++c)
        if (!(squaredDistance(left[c], right[c], 4) < SquaredTolerance))
            return false;
    // Written as !(x < Tolerance) so that a NaN fails equality, even against itself.
    if (!(std::fabs(difference(shininess, other.shininess)) < Tolerance) ||
        !(std::fabs(difference(alphaThreshold, other.alphaThreshold)) < Tolerance))
        return false;
    if (positionSection != other.positionSection || normalSection != other.normalSection ||
        extraSection != other.extraSection)
        return false;
    // The colour section matters only with Lighting, matching compareOrdered.
    return colorSection == other.colorSection || !(flags & Lighting);
}

bool CMaterialConfiguration::operator>(const CMaterialConfiguration& other) const {
    return compareOrdered(*this, other, compareWithin) > 0;
}

// Exact values: no order built on a tolerance is transitive. Values snapped
// to a grid would be, but neighbouring cells would still order two
// configurations a hair apart, and one cell would hold configurations that
// == tells apart (several components each nearly the tolerance apart).
// Exact values tie only configurations that == finds equal, so a sorted
// container never merges two different ones.
bool CMaterialConfiguration::operator<(const CMaterialConfiguration& other) const {
    return compareOrdered(*this, other, compareOrderKey) < 0;
}

} // namespace Engine

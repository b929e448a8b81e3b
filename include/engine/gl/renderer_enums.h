#pragma once
// Codes shared by the shader templates, the renderer, the cameras and the
// viewer. Passed as integers and compared by value.

namespace Engine {

// The light type codes. The light class derives from this, so that
// CLight::Type and CLight::Spot name them.
struct CLightTypes {
    enum Type {
        Disabled = 0,
        Direct = 1, // position is a direction
        Omni = 2,   // the type of a new light
        Spot = 3,
    };
};

namespace VisualEnum {

// Texture filters; 1 to 3 set no filter, every value but 0 is mipmapped.
enum eTextureMode {
    FilterNearestLinear = 0,
    FilterNearestMipmap = 4,
    FilterLinearMipmap = 5,
    FilterTrilinear = 6,
};

// Depth test of a camera aspect; other values change nothing.
enum eDepthTest {
    DepthTestOff = 0,
    DepthTestLessEqual = 1,
    DepthTestGreater = 2,
};

// Content of an off-screen buffer.
enum ePBufferType {
    PBufferRGB = 0,
    PBufferRGBA = 1,
    PBufferDepth = 2,
    PBufferCubeRGB = 3,
    PBufferCubeRGBA = 4,
};

} // namespace VisualEnum
} // namespace Engine

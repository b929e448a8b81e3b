#pragma once
// The frame-buffer request a window's GL context is made from. Bit counts
// are what the caller asks for; the renderer may grant more, and clears
// samples when multisampling cannot be had.

namespace Engine {

struct TVisualConfig {
    unsigned char colorBits;
    unsigned char depthBits;
    unsigned char alphaBits;
    unsigned char accumBits;
    unsigned char stencilBits;
    unsigned char auxBuffers;
    unsigned char samples;      // 0: no multisampling
    unsigned char swapInterval; // 0: present without waiting for the retrace
};

// Colour 24, depth 16, stencil 4, everything else 0. Constant-initialised,
// so it holds its values during static start-up.
extern TVisualConfig default_buffer_config;

} // namespace Engine

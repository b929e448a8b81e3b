#pragma once
// The viewer's settings from config.ini. Keys, by slash path, and defaults:
//   display/width, display/height   the desktop size
//   display/bpp                     24 (colour bits, 1 to 32)
//   display/node_size               1
//   display/shadows                 true (a boolean word)
//   display/line_width              1
//   builder/node_max_speed          5
//   builder/simulation_factor       5
//   builder/related_ideal_distance  4
//   builder/unrelated_min_distance  20
// A missing key, a value that does not convert, and a value outside its
// sensible range (a size, speed, factor or distance that is zero, negative
// or not finite; a builder value above layout_parameter_max, 10000, at
// which the layout's arithmetic could overflow; colour bits outside 1 to
// 32) give the default, so that no setting can drive the layout or the
// window into a degenerate state.

#include "app/layout.h"
#include "io/config/container.h"

namespace Viewer {

struct TViewerSettings {
    unsigned width = 0;
    unsigned height = 0;
    unsigned char bpp = 24;
    bool shadows = true;
    float node_size = 1;
    float line_width = 1;
    TLayoutParameters layout; // group_max_distance has no key
};

// Reads the keys above from config; screenWidth and screenHeight are the
// current display mode's size, the default window size.
TViewerSettings readViewerSettings(const Config::CContext& config, unsigned screenWidth,
                                   unsigned screenHeight);

// Loads fileName into config. When the file is missing or has faulty lines,
// shows "Configuration error:\n" and the reader's report in a message box
// and returns false; the values of correct lines still apply.
bool loadViewerConfiguration(Config::CContainer& config, const CString& fileName);

} // namespace Viewer

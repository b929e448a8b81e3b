#pragma once
// The text state shared by the raster font and the text output: colour,
// position, scale and the current line. Plain values.

namespace Engine {

// Red, green, blue and alpha, 0 to 1.
struct TFontColor {
    float r, g, b, a;
};

struct TFontState {
    TFontColor color = {1, 1, 1, 1};
    // Start of line 0 (the baseline origin); y = 1 is the top of the overlay.
    float position[3] = {0, 1, 0};
    // x multiplies measured widths, y the line advance (one pixel in view
    // units, so a line is one character height).
    float scale[2] = {1, 1};
    // Line n is drawn n character heights below position.
    unsigned int line = 0;
};

} // namespace Engine

/*
 * Reads viewer settings from a parsed configuration and replaces any unusable value with a default
 * instead of failing. readViewerSettings takes its fallbacks from a default-constructed
 * TViewerSettings, except width and height, which fall back to the screen size the caller passes.
 * loadViewerConfiguration loads the file and shows the container's report when loading fails.
 */
#include "app/viewer_settings.h"

#include "string/message.h"

#include <cmath>
#include <limits>

namespace Viewer {

namespace {

// Returns fallback when the value read is NaN, infinite, zero, negative or above maximum; for
// example -2 or 0 gives fallback, while 0.5 is kept.
float positiveFloat(const Config::CContext& config, const char* path, float fallback,
                    float maximum = std::numeric_limits<float>::max()) {
    const float value = config.getFloat(path, fallback);
    return std::isfinite(value) && value > 0 && value <= maximum ? value : fallback;
}

float layoutFloat(const Config::CContext& config, const char* path, float fallback) {
    return positiveFloat(config, path, fallback, layout_parameter_max);
}

// A configured 0 counts as unset, so a display width of 0 gives the screen width passed to
// readViewerSettings.
unsigned positiveUnsigned(const Config::CContext& config, const char* path, unsigned fallback) {
    const unsigned value = config.getUnsigned(path, fallback);
    return value ? value : fallback;
}

} // namespace

TViewerSettings readViewerSettings(const Config::CContext& config, unsigned screenWidth,
                                   unsigned screenHeight) {
    TViewerSettings settings;
    const TViewerSettings defaults;
    settings.width = positiveUnsigned(config, "display/width", screenWidth);
    settings.height = positiveUnsigned(config, "display/height", screenHeight);
    settings.node_size = positiveFloat(config, "display/node_size", defaults.node_size);
    TLayoutParameters& layout = settings.layout;
    layout.node_max_speed = layoutFloat(config, "builder/node_max_speed", defaults.layout.node_max_speed);
    layout.simulation_factor =
        layoutFloat(config, "builder/simulation_factor", defaults.layout.simulation_factor);
    layout.related_ideal_distance =
        layoutFloat(config, "builder/related_ideal_distance", defaults.layout.related_ideal_distance);
    layout.unrelated_min_distance =
        layoutFloat(config, "builder/unrelated_min_distance", defaults.layout.unrelated_min_distance);
    settings.shadows = config.getBool("display/shadows", defaults.shadows);
    const unsigned bpp = config.getUnsigned("display/bpp", defaults.bpp);
    // The range check runs before the narrowing cast, so 300 falls back to the default instead of
    // wrapping to 44.
    settings.bpp = bpp >= 1 && bpp <= 32 ? static_cast<unsigned char>(bpp) : defaults.bpp;
    settings.line_width = positiveFloat(config, "display/line_width", defaults.line_width);
    return settings;
}

bool loadViewerConfiguration(Config::CContainer& config, const CString& fileName) {
    if (config.loadFromFile(fileName))
        return true;
    // On failure the user sees the container's report, and the caller gets false.
    ErrMessage(CString("Configuration error:\n") + config.report());
    return false;
}

} // namespace Viewer

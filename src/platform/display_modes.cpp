// Display modes: the registry mode taken at first use, enumeration and
// switching by matching a request against the listed modes.

#include "platform/display_modes.h"

#include "platform/last_error.h"
#include "window_layer.h"

namespace Platform {

namespace {

// Every mode that enumDisplaySettings reports claims all four fields, whatever the backend filled
// in.
constexpr std::uint32_t all_fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;

struct RegistryMode {
    // This is set once the desktop mode has been read. Until forgetRegistryMode clears it, later
    // backend changes do not alter the saved copy.
    bool taken = false;
    DisplayMode mode;
};

RegistryMode& registry() {
    static RegistryMode* instance = new RegistryMode;
    return *instance;
}

bool registryMode(DisplayMode& mode) {
    RegistryMode& saved = registry();
    if (!saved.taken) {
        // A failure leaves taken false, so the next call asks the backend again.
        if (!activeBackend().desktopMode(saved.mode)) {
            setLastErrorText("no display");
            return false;
        }
        saved.taken = true;
    }
    mode = saved.mode;
    return true;
}

} // namespace

void forgetRegistryMode() {
    registry().taken = false;
}

bool enumDisplaySettings(std::uint32_t index, DisplayMode& mode) {
    DisplayMode found;
    bool ok = false;
    // Whatever is asked first, the registry mode is the desktop as it was
    // before this program changed anything.
    DisplayMode desktop;
    bool haveDesktop = registryMode(desktop);
    if (index == ENUM_REGISTRY_SETTINGS) {
        ok = haveDesktop;
        found = desktop;
    } else if (index == ENUM_CURRENT_SETTINGS) {
        ok = activeBackend().currentMode(found);
    } else if (index <= 0x7FFFFFFFu) {
        ok = activeBackend().mode(static_cast<int>(index), found);
    }
    if (!ok) {
        setLastErrorText("no such display mode");
        return false;
    }
    // Only the four mode fields and dmFields of the caller's structure are written; the rest is
    // left as it was.
    mode.dmFields = all_fields;
    mode.dmBitsPerPel = found.dmBitsPerPel;
    mode.dmPelsWidth = found.dmPelsWidth;
    mode.dmPelsHeight = found.dmPelsHeight;
    mode.dmDisplayFrequency = found.dmDisplayFrequency;
    return true;
}

long changeDisplaySettings(const DisplayMode* mode, std::uint32_t flags) {
    WindowBackend& backend = activeBackend();
    DisplayMode desktop;
    // The desktop mode is read before any switch, so the saved mode is the one in effect before
    // this call, even though the result is not used here.
    registryMode(desktop);
    // A null mode is passed to the backend as null, unless CDS_TEST asks only for a report.
    if (!mode)
        return (flags & CDS_TEST) ? DISP_CHANGE_SUCCESSFUL : backend.switchMode(nullptr);
    DisplayMode current;
    if (!backend.currentMode(current)) {
        setLastErrorText("no display");
        return DISP_CHANGE_FAILED;
    }
    // A width or height not named in dmFields falls back to the current mode, so a request for
    // depth alone keeps the present resolution.
    std::uint32_t width = (mode->dmFields & DM_PELSWIDTH) ? mode->dmPelsWidth : current.dmPelsWidth;
    std::uint32_t height = (mode->dmFields & DM_PELSHEIGHT) ? mode->dmPelsHeight : current.dmPelsHeight;
    bool anyDepth = !(mode->dmFields & DM_BITSPERPEL);
    // A zero refresh rate counts as any rate, just like an absent one.
    bool anyRate = !(mode->dmFields & DM_DISPLAYFREQUENCY) || mode->dmDisplayFrequency == 0;
    int count = backend.modeCount();
    // The first listed mode that matches wins. With the rate left open, two 1024x768 32-bit modes
    // at 60 and 75 Hz resolve to whichever is listed first.
    for (int index = 0; index < count; ++index) {
        DisplayMode listed;
        // A failed mode read ends the search early, and the call returns DISP_CHANGE_BADMODE.
        if (!backend.mode(index, listed))
            break;
        if (listed.dmPelsWidth != width || listed.dmPelsHeight != height)
            continue;
        if (!anyDepth && listed.dmBitsPerPel != mode->dmBitsPerPel)
            continue;
        if (!anyRate && listed.dmDisplayFrequency != mode->dmDisplayFrequency)
            continue;
        if (flags & CDS_TEST)
            return DISP_CHANGE_SUCCESSFUL;
        return backend.switchMode(&listed);
    }
    setLastErrorText("no listed display mode matches");
    return DISP_CHANGE_BADMODE;
}

} // namespace Platform

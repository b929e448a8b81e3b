#pragma once
// Display modes of the primary display: enumeration, the current mode,
// the "registry" mode (the desktop mode, taken when first asked for) and
// mode changes. The record keeps the field names callers know from the
// Windows display-mode record; only the fields below exist. GUI thread.

#include <cstdint>

namespace Platform {

// Bits of dmFields: which fields of a mode are meant.
constexpr std::uint32_t DM_BITSPERPEL = 0x00040000u;
constexpr std::uint32_t DM_PELSWIDTH = 0x00080000u;
constexpr std::uint32_t DM_PELSHEIGHT = 0x00100000u;
constexpr std::uint32_t DM_DISPLAYFREQUENCY = 0x00400000u;

struct DisplayMode {
    std::uint16_t dmSize = sizeof(DisplayMode); // kept for callers; not checked
    std::uint16_t dmDriverExtra = 0;            // kept for callers; not checked
    std::uint32_t dmFields = 0;
    std::uint32_t dmBitsPerPel = 0;
    std::uint32_t dmPelsWidth = 0;
    std::uint32_t dmPelsHeight = 0;
    std::uint32_t dmDisplayFrequency = 0; // Hz; 0 when the driver does not say
};

// Special indices of enumDisplaySettings.
constexpr std::uint32_t ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
constexpr std::uint32_t ENUM_REGISTRY_SETTINGS = 0xFFFFFFFEu;

// Fills the mode of that index (0, 1, ... until false), the current mode
// or the registry mode, with all four fields and their bits set. False for
// an index past the last mode or when there is no display. The listed
// modes are the display's; the same size may come with several rates.
bool enumDisplaySettings(std::uint32_t index, DisplayMode& mode);

// Flags of changeDisplaySettings.
constexpr std::uint32_t CDS_TEST = 0x00000002u;
constexpr std::uint32_t CDS_FULLSCREEN = 0x00000004u;
// Results.
constexpr long DISP_CHANGE_SUCCESSFUL = 0;
constexpr long DISP_CHANGE_FAILED = -1;
constexpr long DISP_CHANGE_BADMODE = -2;

// Switches the display to the mode (fields not marked in dmFields keep
// their current values); the closest listed mode of that size is taken
// and a frequency of 0 means any. With CDS_TEST only checks. A null mode
// goes back to the registry mode. DISP_CHANGE_BADMODE when no listed mode
// matches, DISP_CHANGE_FAILED when the switch fails (the SDL backend needs
// a window of the layer to switch, and X servers without mode switching
// refuse).
long changeDisplaySettings(const DisplayMode* mode, std::uint32_t flags);

} // namespace Platform

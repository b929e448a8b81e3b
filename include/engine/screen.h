#pragma once
// Display-mode lists: the resolutions the primary display offers, each with
// its refresh rates, and one sorted list of all refresh rates. The window
// context fills them (CContext::queryScreen, engine/context.h); a chosen
// resolution gives the TDisplayMode that CContext::setScreen takes.

#include "container/vector.h"
#include "platform/display_modes.h"
#include "string/str_class.h"

#include <cstdint>

namespace Engine {

// A requested display mode; frequency 0 stands for any rate.
struct TDisplayMode {
    std::uint32_t width;
    std::uint32_t height;
    std::int16_t frequency;
};

// One resolution with its refresh rates. Owns its rate entries.
class CScreenResolution {
public:
    struct TRate {
        short rate;
        // Position of the rate in the frequency list given to queryScreen;
        // 0 until then.
        int frequencyIndex;
        TRate* next;
    };

    unsigned width = 0;
    unsigned height = 0;
    // Strictly descending, no duplicates.
    TRate* rates = nullptr;
    unsigned rateCount = 0;

    CScreenResolution() = default;
    explicit CScreenResolution(const Platform::DisplayMode& mode);
    CScreenResolution(const CScreenResolution&) = delete;
    CScreenResolution& operator=(const CScreenResolution&) = delete;
    virtual ~CScreenResolution();

    // Puts the rate at its place in the descending list; a rate already
    // listed is ignored.
    void insertFrequency(short rate);
    bool supported(short rate) const;
    // For 0 the highest rate; otherwise the lowest rate of at least `rate`,
    // or the highest when all are lower. 0 without rates.
    short closestPossibleRate(short rate) const;
    TDisplayMode createDisplayMode(short rate) const;

    // Ordered by width, then height (unsigned).
    bool operator<(const CScreenResolution& other) const;
    bool operator>(const CScreenResolution& other) const;
    bool operator<(const Platform::DisplayMode& mode) const;
    bool operator>(const Platform::DisplayMode& mode) const;
};

// The resolutions, ascending by width and then height, no two alike. Owns
// them (a CVector).
class CResolutionList : public CVector<CScreenResolution> {
public:
    // Adds the mode's rate to the resolution of its size, creating that at
    // its sorted place first when missing.
    void insert(const Platform::DisplayMode& mode);
    // "800*600 (75, 60)\n" per resolution; "" when empty.
    CString list() const;
};

// Refresh rates, ascending, no duplicates, at most 255.
class CFrequencyList {
public:
    short rates[256];

    CFrequencyList() : rates(), used(0) {}

    // Puts the rate at its sorted place; a rate already listed is ignored.
    // Throws "frequency-list-capacity exceeded" once 255 rates are held
    // (duplicates included: capacity is checked first).
    void insert(short rate);
    // 0-based position of the rate, or -1.
    int find(short rate) const;
    // The rate at index; throws "illegal index-lookup" at or past count().
    short get(unsigned index) const;
    unsigned char count() const { return used; }
    // "60 hz\n75 hz"; "" when empty.
    CString list() const;

private:
    // Index of the first held rate not below rate (used when there is none).
    unsigned lowerBound(short rate) const;

    unsigned char used;
};

// "width=..\nheight=..\nfrequency=..\n", each line only when the mode's
// field mask has that field; "" when it has none of them.
CString mode2str(const Platform::DisplayMode& mode);

} // namespace Engine

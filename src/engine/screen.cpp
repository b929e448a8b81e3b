/*
 * Gathers the display modes the platform reports into two sorted views. The first is a resolution
 * list ordered by width then height, where each resolution holds its refresh rates as a descending
 * linked list without duplicates. The second is a flat ascending frequency list holding each
 * distinct rate. queryScreen fills both from the platform enumeration, then links each
 * per-resolution rate to its position in the frequency list. Helpers pick the nearest supported
 * rate and render the lists as text.
 */
#include "engine/screen.h"

#include "container/exception.h"
#include "engine/context.h"

#include <algorithm>

namespace Engine {

CScreenResolution::CScreenResolution(const Platform::DisplayMode& mode)
    : width(unsigned(mode.dmPelsWidth)), height(unsigned(mode.dmPelsHeight)) {}

CScreenResolution::~CScreenResolution() {
    while (rates) {
        TRate* entry = rates;
        rates = entry->next;
        delete entry;
    }
}

void CScreenResolution::insertFrequency(short rate) {
    TRate** slot = &rates;
    // Stops at the first rate not above the new one, which keeps the list descending: inserting 70
    // into 75, 60 yields 75, 70, 60.
    while (*slot && (*slot)->rate > rate)
        slot = &(*slot)->next;
    if (*slot && (*slot)->rate == rate)
        return;
    *slot = new TRate{rate, 0, *slot};
    ++rateCount;
}

bool CScreenResolution::supported(short rate) const {
    for (const TRate* entry = rates; entry; entry = entry->next)
        if (entry->rate == rate)
            return true;
    return false;
}

short CScreenResolution::closestPossibleRate(short rate) const {
    if (!rates)
        return 0;
    if (rate == 0)
        return rates->rate;
    // Descending: the last entry still at or above the rate is the lowest.
    short best = rates->rate;
    // Picks the lowest rate at or above the request, or the highest rate when the request exceeds
    // them all: with 75, 60, 50, asking 55 gives 60, asking 40 gives 50, and asking 80 gives 75.
    for (const TRate* entry = rates; entry && entry->rate >= rate; entry = entry->next)
        best = entry->rate;
    return best;
}

TDisplayMode CScreenResolution::createDisplayMode(short rate) const {
    return TDisplayMode{width, height, std::int16_t(closestPossibleRate(rate))};
}

namespace {

bool lessThan(unsigned w0, unsigned h0, unsigned w1, unsigned h1) {
    // Orders by width first and compares height only on equal widths, so 800x600 sorts before
    // 1024x480.
    return w0 < w1 || (w0 == w1 && h0 < h1);
}

} // namespace

bool CScreenResolution::operator<(const CScreenResolution& other) const {
    return lessThan(width, height, other.width, other.height);
}

bool CScreenResolution::operator>(const CScreenResolution& other) const {
    return lessThan(other.width, other.height, width, height);
}

bool CScreenResolution::operator<(const Platform::DisplayMode& mode) const {
    return lessThan(width, height, unsigned(mode.dmPelsWidth), unsigned(mode.dmPelsHeight));
}

bool CScreenResolution::operator>(const Platform::DisplayMode& mode) const {
    return lessThan(unsigned(mode.dmPelsWidth), unsigned(mode.dmPelsHeight), width, height);
}

void CResolutionList::insert(const Platform::DisplayMode& mode) {
    // Lower bound: the first resolution not below the mode's size.
    unsigned low = 0, high = count();
    while (low < high) {
        const unsigned middle = low + (high - low) / 2;
        if (*get(middle) < mode)
            low = middle + 1;
        else
            high = middle;
    }
    CScreenResolution* resolution = get(low);
    // A null at the lower bound, or a larger size there, means no entry of this size exists.
    // Otherwise the entry has the same size and only gains the rate.
    if (!resolution || *resolution > mode) {
        resolution = new CScreenResolution(mode);
        CVector<CScreenResolution>::insert(resolution, low);
    }
    resolution->insertFrequency(short(mode.dmDisplayFrequency));
}

CString CResolutionList::list() const {
    CString text;
    for (unsigned i = 0; i < count(); ++i) {
        const CScreenResolution* resolution = get(i);
        // Each line reads like 800*600 (75, 60), with rates from highest to lowest.
        text += CString(resolution->width) + "*" + CString(resolution->height) + " (";
        for (const CScreenResolution::TRate* entry = resolution->rates; entry; entry = entry->next) {
            text += CString(int(entry->rate));
            if (entry->next)
                text += ", ";
        }
        text += ")\n";
    }
    return text;
}

unsigned CFrequencyList::lowerBound(short rate) const {
    return unsigned(std::lower_bound(rates, rates + used, rate) - rates);
}

void CFrequencyList::insert(short rate) {
    // The count is capped at 255. The check comes before the duplicate test, so a full list throws
    // even for a rate it already holds.
    if (used >= 255)
        QUILL_THROW("frequency-list-capacity exceeded");
    const unsigned low = lowerBound(rate);
    if (low < used && rates[low] == rate)
        return;
    // Shifts the tail up by one to open the slot, keeping rates ascending and unique.
    for (unsigned i = used; i > low; --i)
        rates[i] = rates[i - 1];
    rates[low] = rate;
    ++used;
}

int CFrequencyList::find(short rate) const {
    const unsigned low = lowerBound(rate);
    return low < used && rates[low] == rate ? int(low) : -1;
}

short CFrequencyList::get(unsigned index) const {
    if (index >= used)
        QUILL_THROW("illegal index-lookup");
    return rates[index];
}

CString CFrequencyList::list() const {
    CString text;
    for (unsigned i = 0; i < used; ++i) {
        text += CString(int(rates[i]));
        // Only entries before the last end in a newline, so the text has no trailing newline.
        text += i + 1 < used ? " hz\n" : " hz";
    }
    return text;
}

CString mode2str(const Platform::DisplayMode& mode) {
    CString text;
    // Only fields flagged in dmFields are written, one name=value line each.
    if (mode.dmFields & Platform::DM_PELSWIDTH)
        text += "width=" + CString(unsigned(mode.dmPelsWidth)) + "\n";
    if (mode.dmFields & Platform::DM_PELSHEIGHT)
        text += "height=" + CString(unsigned(mode.dmPelsHeight)) + "\n";
    if (mode.dmFields & Platform::DM_DISPLAYFREQUENCY)
        text += "frequency=" + CString(unsigned(mode.dmDisplayFrequency)) + "\n";
    return text;
}

void CContext::queryScreen(CResolutionList* resolutions, CFrequencyList* frequencies, unsigned long minWidth,
                           unsigned long minHeight, unsigned long minFrequency) {
    Platform::DisplayMode mode;
    // Indexes count up from 0 until the platform reports no more modes. Modes below any minimum
    // are skipped for both lists.
    for (std::uint32_t index = 0; Platform::enumDisplaySettings(index, mode); ++index) {
        if (mode.dmPelsWidth < minWidth || mode.dmPelsHeight < minHeight ||
            mode.dmDisplayFrequency < minFrequency)
            continue;
        resolutions->insert(mode);
        if (frequencies)
            frequencies->insert(short(mode.dmDisplayFrequency));
    }
    if (!frequencies)
        return;
    // Runs only when a frequency list was given. Each rate entry then gets the index of its value
    // in that list.
    for (unsigned i = 0; i < resolutions->count(); ++i)
        for (CScreenResolution::TRate* entry = resolutions->get(i)->rates; entry; entry = entry->next) {
            entry->frequencyIndex = frequencies->find(entry->rate);
            if (entry->frequencyIndex < 0)
                QUILL_THROW(CString("Given frequency(") + CString(int(entry->rate)) +
                            " hz) not found in frequency_list");
        }
}

} // namespace Engine

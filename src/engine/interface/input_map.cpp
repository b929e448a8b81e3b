/*
 * Routes key, mouse-button and joystick-button codes to handler slots and keeps one pressed byte
 * per code. Each slot holds a down handler, an up handler and a Ctrl handler, with an int
 * parameter for each pair. keyDown and keyUp dispatch through the slot, and keyDown picks the Ctrl
 * handler while the Ctrl byte is set. Named actions are registered with regKey, then placed onto
 * slots by readFromCFG, linkKey and linkOthers; linkOthers then empties the table. Profiles hold
 * copies of the slot array, so chooseProfile, pushProfile and popProfile can swap whole binding
 * sets. Analog sources are registered and looked up by lowercased name.
 */
#include "engine/interface/input_map.h"

#include "io/typed_config/config_file.h"
#include "platform/ascii.h"

#include <algorithm>
#include <cstring>

namespace Engine {

namespace {

// Codes below FirstButton count as keys for profiles; codes from FirstButton up to CodeCount count
// as joystick buttons.
constexpr unsigned CodeCount = Key::CodeCount;
constexpr unsigned FirstButton = Key::FirstJoystickButton;

// Folds any name into the slot array by taking it modulo CodeCount, so a name equal to CodeCount +
// 3 lands in slot 3.
unsigned slotOf(Key::Name key) {
    return static_cast<unsigned>(key) % CodeCount;
}

// Unlike slotOf, this folds nothing: a name at or past CodeCount is rejected.
bool isCode(Key::Name key) {
    return static_cast<unsigned>(key) < CodeCount;
}

// A profile with both flags false copies nothing, so switching to it leaves the live slots
// unchanged.
void copySlots(const TKeySlot* from, TKeySlot* to, bool keys, bool buttons) {
    if (keys)
        std::copy(from, from + FirstButton, to);
    if (buttons)
        std::copy(from + FirstButton, from + CodeCount, to + FirstButton);
}

} // namespace

// The joystick, keyboard and mouse globals are constructed on this map and feed their events into
// it.
CInputMap input;

// Saves the live slots into the profile, limited to the ranges its keys and buttons flags select.
void CInputProfile::importFrom(CInputMap* map) {
    copySlots(map->slots, slots, keys, buttons);
}

// Loads the profile's slots back into the live map, limited to the same ranges.
void CInputProfile::exportTo(CInputMap* map) {
    copySlots(slots, map->slots, keys, buttons);
}

CInputMap::CInputMap() {
    resetKeys();
}

// Returns whether a handler actually ran. An unbound slot or an out-of-range code gives false.
bool CInputMap::keyDown(unsigned key) {
    if (key >= CodeCount)
        return false;
    const TKeySlot& slot = slots[key];
    // The handler runs before the byte is set, so it can tell a first
    // press (0) from an auto-repeat (1).
    const bool called = state[Key::Ctrl] ? slot.ctrl.call(slot.ctrlParam) : slot.down.call(slot.param);
    // The byte stays 1 until keyUp, so a repeated keyDown reaches the handler while the byte
    // already reads 1.
    state[key] = 1;
    return called;
}

bool CInputMap::keyUp(unsigned key) {
    if (key >= CodeCount)
        return false;
    // The byte is cleared before the handler runs, so the up handler already sees the key as
    // released.
    state[key] = 0;
    // Releasing Ctrl only clears its byte: its up handler is never called and the result is false.
    if (key == unsigned(Key::Ctrl))
        return false;
    const TKeySlot& slot = slots[key];
    return slot.up.call(slot.param);
}

// Uses the slots of the profile on top of the stack, but the live Ctrl byte. It changes no pressed
// byte and does nothing while the stack is empty.
void CInputMap::forwardKeyDownToStack(unsigned key) {
    CInputProfile* top = profileStack.last();
    if (key >= CodeCount || !top)
        return;
    const TKeySlot& slot = top->slots[key];
    if (state[Key::Ctrl])
        slot.ctrl.call(slot.ctrlParam);
    else
        slot.down.call(slot.param);
}

void CInputMap::forwardKeyUpToStack(unsigned key) {
    CInputProfile* top = profileStack.last();
    if (key >= CodeCount || !top)
        return;
    const TKeySlot& slot = top->slots[key];
    slot.up.call(slot.param);
}

// Without an explicit parameter, the handler receives the key's own code.
void CInputMap::bind(Key::Name key, TKeyPointer down) {
    bind(key, down, unbound, int(key));
}

void CInputMap::bind(Key::Name key, TKeyPointer down, int param) {
    bind(key, down, unbound, param);
}

void CInputMap::bind(Key::Name key, TKeyPointer down, TKeyPointer up) {
    bind(key, down, up, int(key));
}

// Leaves the Ctrl handler and ctrlParam of the slot as they were.
void CInputMap::bind(Key::Name key, TKeyPointer down, TKeyPointer up, int param) {
    TKeySlot& slot = slots[slotOf(key)];
    slot.down = down;
    slot.up = up;
    slot.param = param;
}

void CInputMap::bindCtrl(Key::Name key, TKeyPointer handler) {
    bindCtrl(key, handler, int(key));
}

void CInputMap::bindCtrl(Key::Name key, TKeyPointer handler, int param) {
    TKeySlot& slot = slots[slotOf(key)];
    slot.ctrl = handler;
    slot.ctrlParam = param;
}

// Clears all three handlers but keeps both parameters, so a later bind without a parameter
// overwrites param but leaves ctrlParam as it was.
void CInputMap::unbind(Key::Name key) {
    TKeySlot& slot = slots[slotOf(key)];
    slot.down = unbound;
    slot.up = unbound;
    slot.ctrl = unbound;
}

// Gives every slot its own code as both parameters and marks every code released. The constructor
// relies on this to start from a clean table.
void CInputMap::resetKeys() {
    for (unsigned code = 0; code < CodeCount; ++code) {
        TKeySlot& slot = slots[code];
        slot.down = slot.up = slot.ctrl = unbound;
        slot.param = slot.ctrlParam = int(code);
        state[code] = 0;
    }
}

// Scans slots in code order and names the lowest code where the handler sits in any of the three
// positions. Returns an empty string when there is no match.
const char* CInputMap::keyName(const TKeyPointer& handler) const {
    for (unsigned code = 0; code < CodeCount; ++code) {
        const TKeySlot& slot = slots[code];
        if (slot.down == handler || slot.up == handler || slot.ctrl == handler)
            return resolveKeyName(Key::Name(code));
    }
    return "";
}

// A match needs the parameter paired with the matching handler: param for down or up, ctrlParam
// for Ctrl.
const char* CInputMap::keyName(const TKeyPointer& handler, int param) const {
    for (unsigned code = 0; code < CodeCount; ++code) {
        const TKeySlot& slot = slots[code];
        if (((slot.down == handler || slot.up == handler) && slot.param == param) ||
            (slot.ctrl == handler && slot.ctrlParam == param))
            return resolveKeyName(Key::Name(code));
    }
    return "";
}

// Later registrations start again at index 0 and overwrite earlier entries.
void CInputMap::regInit() {
    namedCount = 0;
}

// The overloads without a parameter set hasParam to false, so place keeps whatever param the
// target slot already holds.
void CInputMap::regKey(const char* name, TKeyPointer down, Key::Name key) {
    addNamedKey(name, down, unbound, key, int(key), false);
}

void CInputMap::regKey(const char* name, TKeyPointer down, Key::Name key, int param) {
    addNamedKey(name, down, unbound, key, param, true);
}

void CInputMap::regKey(const char* name, TKeyPointer down, TKeyPointer up, Key::Name key) {
    addNamedKey(name, down, up, key, int(key), false);
}

void CInputMap::regKey(const char* name, TKeyPointer down, TKeyPointer up, Key::Name key, int param) {
    addNamedKey(name, down, up, key, param, true);
}

// Rejects a null name, a name whose terminator would not fit in NameCapacity, and a default key
// outside the code range.
void CInputMap::addNamedKey(const char* name, TKeyPointer down, TKeyPointer up, Key::Name key, int param,
                            bool hasParam) {
    // A full table refuses, so no registered entry is ever overwritten.
    if (!name || std::strlen(name) >= TNamedKey::NameCapacity || !isCode(key) ||
        namedCount >= NamedKeyCapacity)
        return;
    TNamedKey& entry = namedKeys[namedCount++];
    std::strcpy(entry.name, name);
    entry.down = down;
    entry.up = up;
    entry.param = param;
    entry.hasParam = hasParam;
    entry.linked = false;
    entry.defaultKey = key;
}

// Copies only down and up; the Ctrl handler is never touched by named placement.
void CInputMap::place(const TNamedKey& entry, unsigned key) {
    TKeySlot& slot = slots[key];
    slot.down = entry.down;
    slot.up = entry.up;
    if (entry.hasParam)
        slot.param = entry.param;
}

// Looks up "prefix.name" for each entry, and a defined Key value overrides the default. An entry
// is placed only if the target slot's down handler is still unbound. So if two entries resolve to
// the same key, the first registered wins and the second is skipped.
void CInputMap::readFromCFG(const CString& prefix) {
    Config::CConfigFile& file = config();
    for (unsigned i = 0; i < namedCount; ++i) {
        const TNamedKey& entry = namedKeys[i];
        const CString path = prefix + "." + entry.name;
        Key::Name key = entry.defaultKey;
        if (file.defined(path, "Key"))
            key = file.getKey(path, entry.defaultKey);
        if (isCode(key) && slots[key].down.kind == TKeyPointer::Unbound)
            place(entry, unsigned(key));
    }
}

// Tries an exact match first, then an ASCII case-insensitive one, taking the earliest registration
// each time. Unlike readFromCFG, it overwrites whatever the slot holds.
void CInputMap::linkKey(const char* name, Key::Name key) {
    if (!name || !isCode(key))
        return;
    TNamedKey* found = nullptr;
    for (unsigned i = 0; i < namedCount && !found; ++i)
        if (std::strcmp(namedKeys[i].name, name) == 0)
            found = &namedKeys[i];
    for (unsigned i = 0; i < namedCount && !found; ++i)
        if (Platform::asciiCompareNoCase(namedKeys[i].name, name) == 0)
            found = &namedKeys[i];
    if (!found)
        return;
    place(*found, unsigned(key));
    // Marking the entry linked keeps linkOthers from also placing it at its default key.
    found->linked = true;
}

// Places every unlinked entry at its default key when that slot's down handler is free. It then
// empties the table, so later linkKey calls find nothing until new regKey calls.
void CInputMap::linkOthers() {
    for (unsigned i = 0; i < namedCount; ++i) {
        const TNamedKey& entry = namedKeys[i];
        if (!entry.linked && slots[entry.defaultKey].down.kind == TKeyPointer::Unbound)
            place(entry, unsigned(entry.defaultKey));
    }
    namedCount = 0;
}

// The outgoing profile first saves the live slots, so edits made while it was active survive.
// profile must already point to a profile.
void CInputMap::chooseProfile(CInputProfile& p) {
    if (&p == profile)
        return;
    profile->importFrom(this);
    profile = &p;
    p.exportTo(this);
}

// The active profile stays the same after the push, so the stack top and the active profile are
// one object until chooseProfile switches.
void CInputMap::pushProfile() {
    profile->importFrom(this);
    profileStack.append(profile);
}

// Does nothing on an empty stack. Otherwise it saves the live slots into the active profile, makes
// the popped profile active and loads it.
void CInputMap::popProfile() {
    if (!profileStack.count())
        return;
    profile->importFrom(this);
    profile = profileStack.dropLast();
    profile->exportTo(this);
}

// Only a pointer to the caller's float is kept, so that float must outlive the entry. Names that
// differ only in case share one entry, and registering again replaces its pointer and range.
void CInputMap::regAnalog(const CString& name, float& value, float min, float max) {
    const CString key = name.LowerCase();
    TAnalogSource& source = analogTable.find(CStdHash::hash(key), key, true, nullptr)->value;
    source.name = name;
    source.value = &value;
    source.min = min;
    source.max = max;
}

// Returns null when no occupied entry exists for the lowercased name.
TAnalogSource* CInputMap::findAnalog(const CString& name) {
    const CString key = name.LowerCase();
    auto* carrier = analogTable.find(CStdHash::hash(key), key, false, nullptr);
    return carrier->occupied ? &carrier->value : nullptr;
}

} // namespace Engine

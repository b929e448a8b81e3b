#pragma once
// The input map: every digital input (keyboard keys 0-255, joystick buttons
// 256-287, mouse buttons 288-292) is dispatched through one slot per code
// with a down, an up and a Ctrl handler, and a key-state byte per code.
// On top: profiles (saved sets of bindings, switched and stacked), named
// keys (actions with a default key that the typed configuration or the
// caller may move) and named analog inputs (floats that devices update).
//
// Everything runs on the one thread that receives the window messages;
// nothing is locked. Handlers are called synchronously from keyDown/keyUp.

#include "container/hashtable.h"
#include "container/vector.h"
#include "engine/interface/key_pointer.h"
#include "engine/key_codes.h"
#include "string/str_class.h"

#include <cstdint>

namespace Engine {

class CInputMap;

struct TKeySlot {
    TKeyPointer down; // called on a key-down while Ctrl is up
    TKeyPointer up;   // called on a key-up
    TKeyPointer ctrl; // called instead of down while Ctrl is held
    int param = 0;    // value for down and up
    int ctrlParam = 0;
};

// A saved set of bindings. It covers codes 0-255 when keys is set and
// 256-292 when buttons is set; it never touches key-state bytes. Profiles
// belong to the caller and must outlive their use by a map.
class CInputProfile {
public:
    bool keys;
    bool buttons;
    TKeySlot slots[Key::CodeCount]; // all unbound with parameters 0 at start

    CInputProfile(bool keys, bool buttons) : keys(keys), buttons(buttons) {}
    virtual ~CInputProfile() = default;

    // Copies the covered ranges from the map's slots, or back into them.
    void importFrom(CInputMap* map);
    void exportTo(CInputMap* map);
};

struct TNamedKey {
    static constexpr unsigned NameCapacity = 64;
    char name[NameCapacity] = {}; // at most 63 characters
    TKeyPointer down;
    TKeyPointer up;
    int param = 0;
    bool hasParam = false; // param was given and is copied into the slot
    bool linked = false;   // placed by linkKey
    Key::Name defaultKey = Key::Undefined;
};

struct TAnalogSource {
    CString name;           // as registered
    float* value = nullptr; // kept up to date by its device
    float min = 0.0f;
    float max = 0.0f;
};

class CInputMap {
public:
    static constexpr unsigned NamedKeyCapacity = 256;

    TKeySlot slots[Key::CodeCount];
    CInputProfile defaultProfile{true, true};
    CInputProfile* profile = &defaultProfile; // the current profile
    TNamedKey namedKeys[NamedKeyCapacity];
    unsigned namedCount = 0; // entries in use
    CReferenceVector<CInputProfile> profileStack;
    CHashTable<TAnalogSource> analogTable; // keyed by the lower-cased name
    // 1 while a code is down, read directly by the application. Only keyUp
    // and resetKeys clear a byte, so a lost release leaves it set.
    std::uint8_t state[Key::CodeCount] = {};

    // Every handler unbound, both parameters of slot k equal to k.
    CInputMap();
    CInputMap(const CInputMap&) = delete;
    CInputMap& operator=(const CInputMap&) = delete;
    // Releases the profile stack but never the profiles it points to.
    virtual ~CInputMap() = default;

    // Dispatch. A code above 292 is ignored (false). keyDown calls the
    // slot's ctrl handler with ctrlParam while code 17 is down (with no
    // fallback to down), else down with param, and then sets the state
    // byte; keyUp clears the byte and calls up with param, except for code
    // 17, whose release calls nothing. The result says whether a handler
    // was called.
    bool keyDown(unsigned key);
    bool keyUp(unsigned key);
    // The same on the profile at the top of the stack, without touching any
    // state byte (the up form calls even for code 17); nothing happens when
    // the stack is empty.
    void forwardKeyDownToStack(unsigned key);
    void forwardKeyUpToStack(unsigned key);

    // Binding; the key is reduced modulo 293. bind sets down and up (up
    // unbound when not given) and param (the key when not given), leaving
    // ctrl alone; bindCtrl sets ctrl and ctrlParam.
    void bind(Key::Name key, TKeyPointer down);
    void bind(Key::Name key, TKeyPointer down, int param);
    void bind(Key::Name key, TKeyPointer down, TKeyPointer up);
    void bind(Key::Name key, TKeyPointer down, TKeyPointer up, int param);
    void bindCtrl(Key::Name key, TKeyPointer handler);
    void bindCtrl(Key::Name key, TKeyPointer handler, int param);
    // Unbinds all three handlers; the parameters stay.
    void unbind(Key::Name key);
    // Every slot and state byte as in a new map.
    void resetKeys();
    // The display name of the first code whose down, up or ctrl handler
    // equals handler (with the matching parameter in the second form); ""
    // when none holds it.
    const char* keyName(const TKeyPointer& handler) const;
    const char* keyName(const TKeyPointer& handler, int param) const;

    // Named keys: regInit, regKey for every action, then readFromCFG and/or
    // linkKey for the keys the user chose, then linkOthers. regKey ignores
    // a name of 64 characters or more, a key above 292 and a registration
    // into a full table.
    void regInit();
    void regKey(const char* name, TKeyPointer down, Key::Name key);
    void regKey(const char* name, TKeyPointer down, Key::Name key, int param);
    void regKey(const char* name, TKeyPointer down, TKeyPointer up, Key::Name key);
    void regKey(const char* name, TKeyPointer down, TKeyPointer up, Key::Name key, int param);
    // Places every entry at the key of the "Key" node prefix.name of the
    // program's typed configuration, or at its default key, unless that
    // slot's down handler is already bound.
    void readFromCFG(const CString& prefix);
    // Places the entry of that name (an exact match first, else the first
    // one equal without regard to case) at key, overwriting the slot, and
    // marks it linked. An unknown name or a key above 292 does nothing.
    void linkKey(const char* name, Key::Name key);
    // Places every unlinked entry at its default key where that slot's down
    // handler is unbound, then empties the table.
    void linkOthers();

    // Profiles. chooseProfile saves the slots into the current profile,
    // makes p current and loads its slots, each copy under the profile's
    // own range flags; choosing the current profile does nothing.
    CInputProfile* currentProfile() const { return profile; }
    void chooseProfile(CInputProfile& p);
    void bindProfile(CInputProfile& p) { chooseProfile(p); }
    void activateProfile(CInputProfile& p) { chooseProfile(p); }
    // Saves the slots into the current profile and pushes it.
    void pushProfile();
    // Saves the slots into the current profile, then makes the popped one
    // current and loads it; nothing happens on an empty stack.
    void popProfile();

    // Analog inputs. value must outlive its registration; registering a
    // name again replaces the entry.
    void regAnalog(const CString& name, float& value, float min, float max);
    // The source of that name without regard to case, or null. The pointer
    // stays valid until the next regAnalog.
    TAnalogSource* findAnalog(const CString& name);

private:
    void place(const TNamedKey& entry, unsigned key);
    void addNamedKey(const char* name, TKeyPointer down, TKeyPointer up, Key::Name key, int param,
                     bool hasParam);
};

// The program's input map, fed by the mouse, keyboard and joystick. Its
// constructor uses no other global, and nothing may use the map before
// static construction ends.
extern CInputMap input;

} // namespace Engine

/*
 * Holds the state a shader template is specialised on, a list of light types and numbered integer
 * variables, and turns it into an int key. Variables are numbered from 1 in the order define first
 * sees them, and 0 means none. Every change marks the key stale, and getKey rebuilds it only then.
 */
#include "engine/gl/template_status.h"

#include <cstdarg>

namespace Engine {

CGLTemplateStatus::CGLTemplateStatus() : lightTypes(1024), values(1024) {
    resetVariables();
}

// In a fresh status fog is 1 and lighting is 2; define("x") then appends a 0 value and returns 3,
// stored at values[2]. A known name returns its existing number.
unsigned CGLTemplateStatus::define(const CString& name) {
    unsigned number = 0;
    if (variables.query(name, number))
        return number;
    values << 0;
    number = values.count();
    variables.set(name, number);
    keyStale = true;
    return number;
}

unsigned CGLTemplateStatus::locate(const CString& name) const {
    unsigned number = 0;
    return variables.query(name, number) ? number : 0;
}

int CGLTemplateStatus::value(unsigned number) const {
    // Number 0 and numbers past the last are rejected.
    if (number == 0 || number > values.count())
        return 0;
    return values[number - 1];
}

bool CGLTemplateStatus::set(unsigned number, int value) {
    if (number == 0 || number > values.count())
        return false;
    values[number - 1] = value;
    keyStale = true;
    return true;
}

bool CGLTemplateStatus::setByName(const CString& name, int value) {
    return set(locate(name), value);
}

void CGLTemplateStatus::setLights(unsigned count, ...) {
    lightTypes.reset();
    va_list codes;
    va_start(codes, count);
    // Enumerators are promoted to int when passed through the ellipsis.
    for (unsigned i = 0; i < count; ++i)
        lightTypes << static_cast<LightType>(va_arg(codes, int));
    va_end(codes);
    keyStale = true;
}

void CGLTemplateStatus::resetVariables() {
    variables.clear();
    values.reset();
    // Fog and lighting are defined first so that they take values[0] and values[1], the slots
    // redetect writes.
    define("fog");
    define("lighting");
    keyStale = true;
}

void CGLTemplateStatus::clear() {
    lightTypes.reset();
    resetVariables();
    lighting = false;
}

// The key holds the light types first, then the values, so two lights with fog and lighting give
// four ints.
void CGLTemplateStatus::toArray(CArray<int>& out) const {
    const unsigned lights = lightTypes.count();
    const unsigned length = lights + values.count();
    if (out.length() != length)
        out.resize(length);
    for (unsigned i = 0; i < lights; ++i)
        out[i] = static_cast<int>(lightTypes[i]);
    for (unsigned i = 0; i < values.count(); ++i)
        out[lights + i] = values[i];
}

CArray<int>& CGLTemplateStatus::getKey() {
    if (keyStale) {
        toArray(key);
        keyStale = false;
    }
    return key;
}

} // namespace Engine

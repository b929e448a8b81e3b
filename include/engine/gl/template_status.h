#pragma once
// The state shader templates are expanded against: named integer variables
// read by template conditions, one light type code per light slot and a
// lighting flag. Light types and variable values together form the key
// under which a shader template caches the programs it built.
//
// Variables are numbered from 1 in order of definition; "fog" (1) and
// "lighting" (2) always exist. Out-of-range numbers are no error: value()
// gives 0 and set() false. The lighting flag is not part of the key.

#include "container/array.h"
#include "container/buffer.h"
#include "container/hashtable.h"
#include "engine/gl/renderer_enums.h"
#include "string/str_class.h"

namespace Engine {

using LightType = CLightTypes::Type;

class CGLTemplateStatus {
public:
    CGLTemplateStatus();
    CGLTemplateStatus(const CGLTemplateStatus&) = delete;
    CGLTemplateStatus& operator=(const CGLTemplateStatus&) = delete;

    // The number of the name, defining it with value 0 when it is new.
    unsigned define(const CString& name);
    // 0 when the name is not defined.
    unsigned locate(const CString& name) const;
    int value(unsigned number) const;
    bool set(unsigned number, int value);
    bool setByName(const CString& name, int value);
    // Changes neither the "lighting" variable nor the key.
    void setLighting(bool on) { lighting = on; }
    // Replaces the light list by count codes (ints), slot 0 first.
    void setLights(unsigned count, ...);
    // Reads lights, lighting and fog from the current GL context; needs one.
    void redetect();
    // Drops every variable, then defines "fog" and "lighting" as 0.
    void resetVariables();
    void clear();
    void toArray(CArray<int>& out) const;
    // Rebuilt only after a change.
    CArray<int>& getKey();

    bool isLighting() const { return lighting; }
    unsigned lightCount() const { return lightTypes.count(); }
    LightType lightType(unsigned slot) const { return lightTypes[slot]; }
    unsigned variableCount() const { return values.count(); }

private:
    CHashTable<unsigned int> variables;
    CBuffer<LightType> lightTypes;
    CBuffer<int> values;
    bool keyStale = true;
    bool lighting = false;
    CArray<int> key;
};

} // namespace Engine

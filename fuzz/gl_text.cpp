// Driver-supplied and file-supplied texts of the GL layer: extension strings
// (split, searched, listed), geometry sources and assembly-program reports.

#include "engine/gl/extensions.h"
#include "engine/gl/shader_object.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const unsigned char columns = data[0];
    const unsigned maxWidth = data[1];
    const unsigned position = data[2];
    std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string terminated = text.c_str(); // up to the first NUL

    Engine::CExtCont list;
    list.divide(CString(text.data(), static_cast<unsigned>(text.size())));
    for (unsigned i = 1; i < list.count(); ++i)
        if (list[i - 1] > list[i])
            __builtin_trap();
    for (unsigned i = 0; i < list.count(); ++i)
        if (!list.lookup(list[i]))
            __builtin_trap();
    list.listColumns("> ", columns);
    list.listExtensions("  ", maxWidth);

    const std::size_t half = terminated.size() / 2;
    Engine::composeGeometrySource(terminated.substr(0, half).c_str(), terminated.substr(half).c_str());
    Engine::describeProgramError(terminated.c_str(), position, "error");
    return 0;
}

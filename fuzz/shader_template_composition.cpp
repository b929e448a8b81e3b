// Fuzzes shader template reading: the input is a composition text with
// section tags, scanned into block trees; when it loads, it is assembled
// against a status without lights, one with four lights of every kind and
// one with every variable set.
#include "engine/gl/shader_template.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CString text(reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    Engine::CGLShaderTemplate shader;
    if (!shader.loadComposition(text, 4, 5, 12)) {
        shader.report();
        return 0;
    }
    Engine::CGLTemplateStatus& status = shader.getStatus();
    shader.assembleSource();
    status.setLights(4, Engine::CLightTypes::Omni, Engine::CLightTypes::Disabled, Engine::CLightTypes::Spot,
                     Engine::CLightTypes::Direct);
    status.setLighting(true);
    shader.assembleSource();
    for (unsigned number = 1; number <= status.variableCount(); ++number)
        status.set(number, static_cast<int>(number));
    shader.assembleSource();
    return 0;
}

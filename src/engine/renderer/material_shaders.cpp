#include "engine/renderer/material_shaders.h"

#include "container/exception.h"
#include "engine/gl/extensions.h"
#include "engine/gl/share_group.h"
#include "engine/renderer/opengl.h"
#include "engine/renderer/visual_interface.h"

#include <GL/gl.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine {

namespace {

const char* flag(bool value) {
    return value ? "1" : "0";
}

unsigned int boundUnits(const CGLRenderSetup& setup) {
    return setup.layerCount < MaxTextureUnits ? setup.layerCount : MaxTextureUnits;
}

// The active lights the setup records, in GL light order.
template <typename F> void forEachActiveLight(const CGLRenderSetup& setup, F&& visit) {
    const unsigned int count =
        setup.lightCount < setup.lights.length() ? setup.lightCount : setup.lights.length();
    for (unsigned int i = 0; i < count; ++i)
        if (setup.lights[i])
            visit(*setup.lights[i]);
}

bool refractionUsed(const CGLRenderSetup& setup) {
    for (unsigned int u = 0; u < boundUnits(setup); ++u)
        if (setup.textureType[u] == TextureCube && setup.texgenMode[u] == TexgenRefraction)
            return true;
    return false;
}

[[noreturn]] void refuseSample(unsigned int line, const char* message) {
    guardedThrow(TCodeLocation(__FILE__, "sampleTexture", line), message);
}

void appendAttenuation(CStringBuffer& out, const CString& c) {
    out << "*1.0/(gl_LightSource[" << c << "].constantAttenuation+gl_LightSource[" << c
        << "].linearAttenuation*d+gl_LightSource[" << c << "].quadraticAttenuation*d*d);\n";
}

// One light's share of the ambient, diffuse and specular sums. Directions
// are in eye space: light positions and spot axes are stored transformed.
void appendLightBlock(CStringBuffer& out, const CLight& light) {
    const CString c(static_cast<unsigned int>(CVisualInterface::getIndexOf(const_cast<CLight*>(&light))));
    out << "{\n";
    switch (light.getType()) {
    case CLight::Direct:
        out << "//type direct\n"
            << "float intensity = dot(gl_LightSource[" << c << "].position.xyz,normal);\n"
            << "specular += gl_FrontLightProduct[" << c << "].specular.xyz*dot(gl_LightSource[" << c
            << "].position.xyz,reflected);\n"
            << "diffuse += gl_FrontLightProduct[" << c << "].diffuse.xyz*intensity;\n";
        break;
    case CLight::Omni:
        out << "//type omni\n"
            << "vec3 delta = gl_LightSource[" << c << "].position.xyz - base_position;\n"
            << "float d = length(delta);\n"
            << "delta/=d;\n"
            << "float intensity = dot(delta,normal);\n"
            << "specular += gl_FrontLightProduct[" << c << "].specular.xyz*dot(delta,reflected);\n"
            << "diffuse += gl_FrontLightProduct[" << c << "].diffuse.xyz*intensity";
        appendAttenuation(out, c);
        break;
    case CLight::Spot:
        // As the fixed-function pipeline does it: the surface is inside the
        // cone when the axis and the light-to-surface direction make an
        // angle within the cut-off (compared as cosines), and the diffuse
        // term follows the direction towards the light.
        out << "//type spot\n"
            << "vec3 delta = gl_LightSource[" << c << "].position.xyz - base_position;\n"
            << "float d = length(delta);\n"
            << "delta/=d;\n"
            << "float intensity = dot(delta,normal),\n"
            << "      cos_angle = dot(-delta,normalize(gl_LightSource[" << c << "].spotDirection.xyz)),\n"
            << "      visible = step(gl_LightSource[" << c << "].spotCosCutoff,cos_angle);\n"
            << "specular += gl_FrontLightProduct[" << c << "].specular.xyz*dot(delta,reflected)*visible;\n"
            << "diffuse += gl_FrontLightProduct[" << c
            << "].diffuse.xyz*visible*pow(max(cos_angle,0.0),gl_LightSource[" << c
            << "].spotExponent)*intensity";
        appendAttenuation(out, c);
        break;
    default:
        break;
    }
    out << "ambient += gl_FrontLightProduct[" << c << "].ambient.xyz;\n"
        << "}\n";
}

void appendSamplerDeclarations(CStringBuffer& out, const CGLRenderSetup& setup) {
    for (unsigned int u = 0; u < boundUnits(setup); ++u) {
        const CString unit(u);
        switch (setup.textureType[u]) {
        case Texture1D:
            out << "uniform sampler1D sampler" << unit << ";\n";
            break;
        case Texture2D:
            out << "uniform sampler2D sampler" << unit << ";\n";
            break;
        case Texture3D:
            out << "uniform sampler3D sampler" << unit << ";\n";
            break;
        case TextureCube:
            out << "uniform samplerCube sampler" << unit << ";\n";
            break;
        default:
            break;
        }
    }
}

void appendNormal(CStringBuffer& out, const CGLRenderSetup& setup, bool refraction) {
    if (setup.id < 0 || setup.id >= static_cast<int>(MaxTextureUnits))
        refuseSample(__LINE__, "unsupported sample request");
    const unsigned int id = static_cast<unsigned int>(setup.id);
    const bool mapped = setup.textureType[id] != NoTexture;
    const bool declared = !mapped || setup.texgenMode[id] != TexgenNone;
    if (declared) {
        out << "vec3 normal = base_normal;\n"
            << "vec3 reflected = normalize(reflect(base_position,normal));\n";
        if (refraction)
            out << "vec3 refracted = normalize(refract(base_position,normal,eta));\n";
    }
    if (mapped) {
        const char* prefix = declared ? "" : "vec3 ";
        out << prefix << "normal = gl_NormalMatrix*(" << materialSampleExpression(setup, id)
            << ".xyz*2.0-1.0);\n"
            << prefix << "reflected = normalize(reflect(base_position,normal));\n";
        if (refraction)
            out << prefix << "refracted = normalize(refract(base_position,normal,eta));\n";
    }
}

void appendLighting(CStringBuffer& out, const CGLRenderSetup& setup) {
    if (!setup.lighting || setup.lightCount == 0) {
        out << "gl_FragColor = vec4(1,1,1,1);\n";
        return;
    }
    out << "vec3 ambient = vec3(0.0),\n"
        << "     diffuse = vec3(0.0),\n"
        << "     specular = vec3(0.0);\n";
    forEachActiveLight(setup, [&](const CLight& light) { appendLightBlock(out, light); });
    out << "gl_FragColor.xyz = ambient+diffuse/*+specular*/;\ngl_FragColor.w = 1.0;\n";
}

// The other layers, combined as their fixed-function texture environments
// would combine them.
void appendLayers(CStringBuffer& out, const CGLRenderSetup& setup) {
    out << "vec4 texture_color = vec4(1,1,1,1);\n";
    const unsigned int layers = setup.material.layers.length();
    for (unsigned int u = 0; u < boundUnits(setup); ++u) {
        if (static_cast<int>(u) == setup.id || setup.textureType[u] == NoTexture || u >= layers)
            continue;
        switch (setup.material.layers[u].combine) {
        case GL_MODULATE:
            out << "texture_color *= " << materialSampleExpression(setup, u) << ";\n";
            break;
        case GL_BLEND:
            out << "{\nvec4 sampled = " << materialSampleExpression(setup, u) << ";\n"
                << "texture_color = vec4(1.0)-((vec4(1.0)-texture_color)*(vec4(1.0)-sampled));\n}\n";
            break;
        case GL_DECAL:
            out << "{\nvec4 sampled = " << materialSampleExpression(setup, u) << ";\n"
                << "texture_color = mix(texture_color,sampled,sampled.w);\n}\n";
            break;
        default:
            break; // declared but not sampled
        }
    }
}

} // namespace

void CGLRenderSetup::updateSpecs(CStringBuffer& out) const {
    out << CString(static_cast<unsigned int>(id)) << "&" << flag(tangentSpace) << "&" << flag(reservedFlag1)
        << "&" << flag(reservedFlag2) << "&" << flag(lighting) << "&" << CString(material.flags) << "&"
        << CString(layerCount) << "&";
    // The per-unit tables end at MaxTextureUnits; no more units can be bound.
    const unsigned int layers =
        material.layers.length() < MaxTextureUnits ? material.layers.length() : MaxTextureUnits;
    for (unsigned int i = 0; i < layers; ++i) {
        const TMaterialLayer& layer = material.layers[i];
        // The coordinate generation decides how the layer is sampled, so it
        // is part of the key.
        out << "&" << CString(layer.flags) << "&" << CString(layer.combine) << "&"
            << CString(static_cast<unsigned int>(textureType[i])) << "&"
            << CString(static_cast<unsigned int>(texgenMode[i]));
    }
    out << "&";
    if (lighting)
        forEachActiveLight(*this, [&](const CLight& light) {
            out << "&" << CString(static_cast<unsigned int>(light.getType()));
        });
}

CString materialSampleExpression(const CGLRenderSetup& setup, unsigned int unit) {
    if (unit >= MaxTextureUnits)
        refuseSample(__LINE__, "unsupported sample request");
    const CString u(unit);
    switch (setup.textureType[unit]) {
    case NoTexture:
        refuseSample(__LINE__, "trying to sample disabled texture");
    case Texture1D:
        return "texture1D(sampler" + u + ",(gl_TexCoord[" + u + "]).x)";
    case Texture2D:
        return "texture2D(sampler" + u + ",(gl_TexCoord[" + u + "]).xy)";
    case Texture3D:
        return "texture3D(sampler" + u + ",(gl_TexCoord[" + u + "]).xyz)";
    case TextureCube:
        switch (setup.texgenMode[unit]) {
        case TexgenNone:
            return "textureCube(sampler" + u + ",gl_TexCoord[" + u + "].xyz)";
        case TexgenNormalMap:
            return "textureCube(sampler" + u + ",normal)";
        case TexgenReflectionMap:
            return "textureCube(sampler" + u + ",reflected)";
        case TexgenRefraction:
            return "textureCube(sampler" + u + ",refracted)";
        default:
            break;
        }
        break;
    default:
        break;
    }
    refuseSample(__LINE__, "unsupported sample request");
}

TMaterialProgramText generateMaterialProgram(const CGLRenderSetup& setup) {
    const bool refraction = refractionUsed(setup);
    const char* eta = refraction ? "uniform float eta;\n" : "";
    const char* varyings = "varying vec3 base_normal;\nvarying vec3 base_position;\n";

    CStringBuffer vertex(1024);
    vertex
        << eta << varyings << "\nvoid main()\n{\ngl_Position = ftransform();\n"
        << "base_normal = gl_NormalMatrix*gl_Normal;\nbase_position =(gl_ModelViewMatrix*gl_Vertex).xyz;\n";
    for (unsigned int u = 0; u < boundUnits(setup); ++u)
        if (setup.textureType[u] != NoTexture && setup.texgenMode[u] == TexgenNone) {
            const CString unit(u);
            vertex << "gl_TexCoord[" << unit << "] = gl_TextureMatrix[" << unit << "] * gl_MultiTexCoord"
                   << unit << ";\n";
        }
    vertex << "}\n";

    CStringBuffer fragment(2048);
    fragment << eta;
    appendSamplerDeclarations(fragment, setup);
    fragment << varyings << "\nvoid main()\n{\n";
    appendNormal(fragment, setup, refraction);
    appendLighting(fragment, setup);
    appendLayers(fragment, setup);
    fragment << "gl_FragColor *= texture_color;\n"
             << "}\n";

    return {vertex.toString(), fragment.toString()};
}

namespace {

// The share group whose contexts may use each cached program. shader_cache
// holds one entry per key; when a key's entry there belongs to another
// group that is still alive, a group gets its own entry for that key beside
// the table. Entries holding no record (set into the cache from outside)
// count as usable by every group. The end of a group is seen on the thread
// that ends it, so the lock guards these records and shader_cache's
// structure. Never destroyed: a group may end while the process shuts down.
struct ProgramGroups {
    std::mutex lock;
    std::unordered_map<const CGLShader*, Platform::GLShareGroup> owner;
    std::map<std::pair<Platform::GLShareGroup, std::string>, std::unique_ptr<CGLShader>> beside;
};

ProgramGroups& programGroups() {
    static ProgramGroups* groups = new ProgramGroups;
    return *groups;
}

// The group's programs went with its last context: its entries leave the
// cache, and their GL names are forgotten, not deleted.
void forgetGroupPrograms(Platform::GLShareGroup group) {
    ProgramGroups& groups = programGroups();
    std::lock_guard<std::mutex> hold(groups.lock);
    std::vector<CString> keys;
    std::vector<CGLShader*> ended;
    for (unsigned int i = 0; i < COpenGL::shader_cache.carriers.length(); ++i) {
        const auto& carrier = COpenGL::shader_cache.carriers[i];
        if (!carrier.occupied || !carrier.value)
            continue;
        auto record = groups.owner.find(carrier.value);
        if (record == groups.owner.end() || record->second != group)
            continue;
        keys.push_back(carrier.key);
        ended.push_back(carrier.value);
        groups.owner.erase(record);
    }
    // Records of entries that left the table some other way.
    for (auto it = groups.owner.begin(); it != groups.owner.end();)
        it = it->second == group ? groups.owner.erase(it) : std::next(it);
    for (const CString& key : keys)
        COpenGL::shader_cache.unset(key);
    for (CGLShader* entry : ended) {
        abandonGLObjects(entry->shaderObject);
        delete entry;
    }
    for (auto it = groups.beside.begin(); it != groups.beside.end();) {
        if (it->first.first != group) {
            ++it;
            continue;
        }
        abandonGLObjects(it->second->shaderObject);
        it = groups.beside.erase(it);
    }
}

// The cached entry of the key that the group may use; null when there is
// none yet.
CGLShader* findProgram(const CString& key, Platform::GLShareGroup group) {
    ProgramGroups& groups = programGroups();
    std::lock_guard<std::mutex> hold(groups.lock);
    if (!groups.beside.empty()) {
        auto own = groups.beside.find({group, std::string(key.c_str(), key.Length())});
        if (own != groups.beside.end())
            return own->second.get();
    }
    CGLShader* entry = nullptr;
    if (!COpenGL::shader_cache.query(key, entry) || !entry)
        return nullptr;
    auto record = groups.owner.find(entry);
    return record == groups.owner.end() || record->second == group ? entry : nullptr;
}

// Caches a new entry of the group under the key and returns it.
CGLShader* keepProgram(const CString& key, Platform::GLShareGroup group, std::unique_ptr<CGLShader> fresh) {
    static const bool listening = (Platform::addGLShareGroupEndHandler(&forgetGroupPrograms), true);
    (void)listening;
    ProgramGroups& groups = programGroups();
    std::lock_guard<std::mutex> hold(groups.lock);
    CGLShader* held = nullptr;
    if (COpenGL::shader_cache.query(key, held) && held) {
        std::unique_ptr<CGLShader>& own = groups.beside[{group, std::string(key.c_str(), key.Length())}];
        own = std::move(fresh);
        return own.get();
    }
    CGLShader* entry = fresh.release();
    COpenGL::shader_cache.set(key, entry);
    groups.owner[entry] = group;
    return entry;
}

// Builds the cache entry's program and looks up its uniforms. Samplers the
// compiler dropped (a layer whose combine mode samples nothing) are ordinary:
// they are noted in the renderer's log, not shown to the user.
void buildProgram(CGLShader& entry, const CGLRenderSetup& setup, const TMaterialProgramText& text,
                  CLog& log) {
    log << "installing vertex shader" << StrStream::nl << text.vertex << StrStream::nl
        << "installing fragment shader" << StrStream::nl << text.fragment << StrStream::nl;
    entry.vertexSource = text.vertex;
    entry.fragmentSource = text.fragment;
    CGLShaderObject& program = entry.shaderObject;
    if (!program.load("", text.vertex, text.fragment, "", 4, 5, 12))
        guardedThrow(TCodeLocation(__FILE__, "renderExplict", __LINE__), program.report());

    const bool warned = CGLShaderObject::warn_on_failure;
    CGLShaderObject::disableFailureWarning();
    entry.samplerLocations.resize(setup.layerCount);
    for (unsigned int i = 0; i < setup.layerCount; ++i) {
        entry.samplerLocations[i] = -1;
        if (i >= MaxTextureUnits || setup.textureType[i] == NoTexture)
            continue;
        entry.samplerLocations[i] = program.locate(("sampler" + CString(i)).c_str()).location;
        if (entry.samplerLocations[i] == -1)
            log << "generated program '" << entry.specification << "' does not use sampler" << CString(i)
                << StrStream::nl;
    }
    entry.hasEta = program.locate("eta").location != -1;
    CGLShaderObject::warn_on_failure = warned;
}

} // namespace

void COpenGL::renderExplict(unsigned mode, unsigned first, unsigned count) {
    CGLRenderState& state = render_state;
    CGLRenderSetup& setup = state.setup;
    if (setup.id != -1 && OpenGLExtPointer::glCreateShaderObject) {
        if (setup.lighting != lightingEnabled())
            setup.changed = true;
        setup.lighting = lightingEnabled();
        if (setup.changed) {
            CStringBuffer key(1024);
            setup.updateSpecs(key);
            const CString programKey = key.toString();
            const Platform::GLShareGroup group = currentShareGroup();
            CGLShader* entry = findProgram(programKey, group);
            if (!entry) {
                // Generated before the entry exists: a setup that cannot be
                // sampled leaves nothing behind in the cache.
                const TMaterialProgramText text = generateMaterialProgram(setup);
                std::unique_ptr<CGLShader> fresh(new CGLShader);
                fresh->specification = programKey;
                entry = keepProgram(programKey, group, std::move(fresh));
                buildProgram(*entry, setup, text, log_file);
            }
            // The remembered program stays only while it is this entry's and
            // still installed. It may be gone with a group that ended on
            // another thread, so it is taken out by address only; a new
            // entry may even sit at its old address. An entry the renderer
            // cached belongs to the group whose context is current here, so
            // no other thread changes its flag. One set into the cache from
            // outside has no group record: a thread ending the group its
            // program was installed in may clear the flag as it is read here.
            CGLShaderObject* program = &entry->shaderObject;
            if (state.currentShader != program || !program->installed) {
                CGLShaderObject::uninstallIfInstalled(state.currentShader);
                // Only a program that is really current is remembered, so a
                // failed installation is never uninstalled later.
                state.currentShader = program->install() ? program : nullptr;
                if (entry->samplerLocations.length() != setup.layerCount)
                    guardedThrow(TCodeLocation(__FILE__, "renderExplict", __LINE__),
                                 "layer mismatch. shader requires " +
                                     CString(entry->samplerLocations.length()) +
                                     " bound layers but current is " + CString(setup.layerCount) +
                                     "\nid is '" + programKey + "'");
                if (state.currentShader && OpenGLExtPointer::glUniform1i)
                    for (unsigned int i = 0; i < setup.layerCount; ++i)
                        if (entry->samplerLocations[i] != -1)
                            OpenGLExtPointer::glUniform1i(entry->samplerLocations[i], static_cast<GLint>(i));
            }
            setup.changed = false;
        }
    } else if (state.currentShader) {
        CGLShaderObject::uninstallIfInstalled(state.currentShader);
        state.currentShader = nullptr;
    }

    if (state.indexBufferBound) {
        glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * 4));
        return;
    }
    if (!state.indexData)
        guardedThrow(TCodeLocation(__FILE__, "renderExplict", __LINE__), "no index source bound");
    glDrawElements(mode, static_cast<GLsizei>(count), state.indexType,
                   static_cast<const char*>(state.indexData) + std::size_t(first) * state.indexSize);
}

CString COpenGL::sampleTexture(unsigned unit) {
    return materialSampleExpression(render_state.setup, unit);
}

} // namespace Engine

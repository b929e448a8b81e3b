#include "engine/renderer/material_shaders.h"

#include "container/exception.h"
#include "engine/renderer/visual_interface.h"

#include <GL/gl.h>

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

} // namespace Engine

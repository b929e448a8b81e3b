#pragma once
// The GLSL text of the generated material programs, made from a material
// setup alone (no GL call), so the renderer's draw path and tests share one
// generator. The texts are version-less GLSL that uses the compatibility
// built-ins (ftransform, gl_LightSource, gl_FrontLightProduct, gl_TexCoord).
//
// What the text depends on: the normal-map unit (id), the bound units'
// texture types, coordinate generation and combine modes, the lighting
// switch recorded in the setup, and the types and GL numbers of its active
// lights. CGLRenderSetup::updateSpecs covers all of these, so equal
// key strings always mean equal texts.

#include "engine/renderer/render_state.h"
#include "string/str_class.h"

namespace Engine {

// The expression that samples the texture bound on unit, by its texture type
// and (for cube maps) its coordinate generation. Throws from sampleTexture:
// "trying to sample disabled texture" for a unit without texture,
// "unsupported sample request" for any other combination or a unit outside
// the setup's tables.
CString materialSampleExpression(const CGLRenderSetup& setup, unsigned int unit);

struct TMaterialProgramText {
    CString vertex;
    CString fragment;
};

// The vertex and fragment sources for the setup. The setup's id must name
// a bound unit (0 <= id < layerCount); the unit's texture supplies the
// per-pixel normal when it has one. Throws as materialSampleExpression when
// a unit asks for an unsupported sample.
TMaterialProgramText generateMaterialProgram(const CGLRenderSetup& setup);

} // namespace Engine

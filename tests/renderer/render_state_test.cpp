/*
 * Checks the defaults of a new render state, its setup, a texture object, a shader cache entry and
 * the environment matrix, so code that reads them before any set-up sees known values.
 */
#include "engine/renderer/environment_matrix.h"
#include "engine/renderer/render_state.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(RenderState, InitialValues) {
    CGLRenderState state;
    EXPECT_EQ(state.coordArrayCount, 0u);
    EXPECT_EQ(state.vertexStride, 0u);
    EXPECT_EQ(state.positionSection.size + state.normalSection.size + state.colorSection.size, 0);
    EXPECT_FALSE(state.indexBufferBound || state.matrix_changed || state.queryMode);
    EXPECT_TRUE(state.geometryUpload);
    EXPECT_FALSE(state.geometryUploadLocked || state.dot3Available);
    EXPECT_EQ(state.indexData, nullptr);
    EXPECT_EQ(state.indexType, 0x1405u);
    EXPECT_EQ(state.indexSize, 4u);
    EXPECT_EQ(state.currentShader, nullptr);
    EXPECT_TRUE(state.normalizationCubeMap.isEmpty());

    const CGLRenderSetup& setup = state.setup;
    EXPECT_EQ(setup.id, -1);
    EXPECT_EQ(setup.layerCount, 0u);
    EXPECT_FALSE(setup.tangentSpace || setup.reservedFlag1 || setup.reservedFlag2 || setup.lighting ||
                 setup.changed);
    EXPECT_TRUE(setup.material == CMaterialConfiguration(0, true));
    EXPECT_EQ(setup.material.layers.length(), 0u);
    // The light table always has eight slots, all null, while lightCount stays 0.
    ASSERT_EQ(setup.lights.length(), 8u);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(setup.lights[i], nullptr);
    EXPECT_EQ(setup.lightCount, 0u);
    for (unsigned u = 0; u < MaxTextureUnits; ++u) {
        // Adding the three per-unit values and expecting 0 checks all three at once, for every
        // texture unit.
        EXPECT_EQ(setup.matrixState[u] + setup.textureType[u] + setup.texgenMode[u], 0);
    }
}

TEST(RenderState, TextureObjectEffectiveName) {
    CGLTextureObject texture;
    EXPECT_EQ(texture.gl_name, 0u);
    EXPECT_EQ(texture.entry, nullptr);
    EXPECT_TRUE(texture.isEmpty());
    // effectiveName gives gl_name until an entry is attached; after that, the entry's ident wins,
    // 12 rather than 7.
    texture.gl_name = 7;
    EXPECT_EQ(texture.effectiveName(), 7u);
    CDataModule<unsigned int> entry;
    entry.ident = 12;
    texture.entry = &entry;
    EXPECT_EQ(texture.effectiveName(), 12u);
    entry.ident = 0;
    EXPECT_TRUE(texture.isEmpty()); // the entry decides once there is one
}

TEST(RenderState, ShaderCacheEntryStartsEmpty) {
    CGLShader shader;
    EXPECT_FALSE(shader.shaderObject.loaded());
    EXPECT_EQ(shader.samplerLocations.length(), 0u);
    EXPECT_FALSE(shader.hasEta);
}

TEST(RenderState, EnvironmentMatrixStartsAsIdentity) {
    // i % 5 == 0 holds for 0, 5, 10 and 15, the diagonal of a 4×4 matrix stored as 16 floats.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(environment_matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

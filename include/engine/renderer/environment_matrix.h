#pragma once
// The environment matrix: a 4x4 float matrix in column-major order, the
// identity at start. The display copies the rotation part of the picked
// view's inverse model-view matrix into its first eleven elements; the
// material binding loads it (scaled by -1 on all axes) as the texture matrix
// of environment-mapped layers. Constant-initialised, so it is valid during
// static start-up.

namespace Engine {

extern float environment_matrix[16];

} // namespace Engine

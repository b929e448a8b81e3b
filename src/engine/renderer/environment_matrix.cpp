/*
 * Defines the global environment matrix, initialised to the 4×4 identity.
 */
#include "engine/renderer/environment_matrix.h"

namespace Engine {

float environment_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace Engine

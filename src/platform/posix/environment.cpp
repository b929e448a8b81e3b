/*
 * Looks up an environment variable, giving null for a null name.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace Platform {

const char* environmentValue(const char* name) {
    return name ? std::getenv(name) : nullptr;
}

} // namespace Platform

#pragma once
// The process environment.

namespace Platform {

// The value of an environment variable, or null when it is not set. The
// text is the environment's own storage.
const char* environmentValue(const char* name);

} // namespace Platform

#include "platform/window.h"

namespace Platform {

namespace {
// Its address is the handle: unique in the process and never null.
const char program_module_tag = 0;
} // namespace

ModuleHandle programModule() {
    return &program_module_tag;
}

} // namespace Platform

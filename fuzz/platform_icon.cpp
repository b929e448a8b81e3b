// Icon files: the directory, bitmap and PNG entries.

#include "platform/icon.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::IconImage image;
    std::string reason;
    // Two wanted sizes, so that different entries of one file get decoded.
    for (int wanted : {32, 256}) {
        if (Platform::readIcon(data, size, wanted, image, reason) &&
            image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            __builtin_trap();
    }
    return 0;
}

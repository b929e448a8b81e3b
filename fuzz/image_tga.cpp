// Fuzzes the TGA reader with whole files.
#include "image/converter/tga_format.h"
#include "image_format_input.h"

// The TGA reader gets a file name, so each input is first stored in a scratch file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!writeFuzzInput("input.tga", data, size))
        return 0;
    // Only a loaded image is touched, byte by byte.
    loadAndTouch("input.tga", [](CImage& image, const CString& name, CString* error) {
        return tga().loadFromFile(image, name, error);
    });
    return 0;
}

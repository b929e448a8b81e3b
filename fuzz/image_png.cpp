// Fuzzes the PNG reader with whole files.
#include "image/converter/png_format.h"
#include "image_format_input.h"

// Any failure to open, write or close the scratch file ends this input early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!writeFuzzInput("input.png", data, size))
        return 0;
    // A failed PNG load returns at once; a successful one has every image byte read.
    loadAndTouch("input.png", [](CImage& image, const CString& name, CString* error) {
        return png().loadFromFile(image, name, error);
    });
    return 0;
}

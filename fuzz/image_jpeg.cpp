// Fuzzes the JPEG reader with whole files.
#include "image/converter/jpeg_format.h"
#include "image_format_input.h"

// Inputs that cannot be stored whole in the scratch file are dropped before any decoding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!writeFuzzInput("input.jpeg", data, size))
        return 0;
    // On a successful JPEG load, loadAndTouch sums every byte of the image buffer.
    loadAndTouch("input.jpeg", [](CImage& image, const CString& name, CString* error) {
        return jpeg().loadFromFile(image, name, error);
    });
    return 0;
}

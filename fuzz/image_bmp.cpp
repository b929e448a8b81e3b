// Fuzzes the BMP reader with whole files.
#include "image/converter/bmp_format.h"
#include "image_format_input.h"

// writeFuzzInput fails if the scratch file cannot be opened, fully written or closed; that input
// is then skipped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!writeFuzzInput("input.bmp", data, size))
        return 0;
    // The image is read only if the BMP loader succeeds.
    loadAndTouch("input.bmp", [](CImage& image, const CString& name, CString* error) {
        return bitmap().loadFromFile(image, name, error);
    });
    return 0;
}

// Fuzzes loading through the registry: the first byte picks the file name's
// extension (including none and unknown ones), the rest is the file.
#include "image/magic.h"
#include "image_format_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const names[] = {"input.bmp", "input.jpg", "input.JPEG", "input.png",
                                        "input.tga", "input",     "input.gif",  "input."};
    if (size == 0)
        return 0;
    const char* name = names[data[0] % (sizeof names / sizeof names[0])];
    if (!writeFuzzInput(name, data + 1, size - 1))
        return 0;
    loadAndTouch(name, [](CImage& image, const CString& fileName, CString* error) {
        return Magic::loadFromFile(image, fileName, error);
    });
    return 0;
}

// Feeds the colour-map decoder hostile forms. The first byte chooses the
// target image: channels 1 to 4, sides 2^1 to 2^8 (square unless bit 7 is
// set). The rest is the form. The decoder must stay inside the form and the
// image whatever the palette count, block exponent and ids say.
#include "image/image.h"
#include "platform/message_box.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool captured = (Platform::installMessageCapture(), true);
    (void)captured;
    if (size < 1)
        return 0;
    const unsigned char channels = 1 + (data[0] & 3);
    const unsigned int width = 2u << ((data[0] >> 2) & 7);
    const unsigned int height = (data[0] & 0x80) ? width / 2 : width;
    CImage image(width, height, channels, CImage::Color);
    image.clear();
    image.decompress(data + 1, unsigned(size - 1));
    Platform::clearCapturedMessages();
    return 0;
}

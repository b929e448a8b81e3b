// Feeds the texture field decoder hostile fields, once as given (mostly
// stopped by the checksum) and once with the checksum made to match, so that
// every codec's reader sees the damaged payload. Headers of any size are
// decoded: the decoder's own size limit keeps each image within bounds.
#include "image/texture_compression.h"
#include "io/crc32.h"
#include "platform/message_box.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool captured = (Platform::installMessageCapture(), true);
    (void)captured;
    if (size > (1u << 24))
        return 0;
    delete TextureCompression::decompress(data, unsigned(size));
    if (size >= 9) {
        std::vector<unsigned char> sealed(data, data + size);
        const std::uint32_t crc = CRC32::getChecksum(sealed.data() + 4, unsigned(size - 4));
        for (int i = 0; i < 4; ++i)
            sealed[i] = static_cast<unsigned char>(crc >> (8 * i));
        CImage target;
        TextureCompression::decompress(sealed.data(), unsigned(size), target);
    }
    Platform::clearCapturedMessages();
    return 0;
}

// Feeds the texture field decoder hostile fields, once as given (mostly
// stopped by the checksum) and once with the checksum made to match, so that
// every codec's reader sees the damaged payload. Fields whose header claims
// more than 16 MiB of pixels are skipped: they are valid requests for large
// images, not faults.
#include "image/texture_compression.h"
#include "io/crc32.h"
#include "platform/message_box.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool captured = (Platform::installMessageCapture(), true);
    (void)captured;
    if (size > (1u << 24))
        return 0;
    if (size >= 8) {
        const std::uint64_t bytes =
            (std::uint64_t(1) << (data[4] % 32)) * (std::uint64_t(1) << (data[5] % 32)) * data[6];
        if (bytes > (1u << 24))
            return 0;
    }
    std::unique_ptr<CImage> image(TextureCompression::decompress(data, unsigned(size)));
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

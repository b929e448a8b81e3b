// The bzip2 wrapper over outside bytes: decompressing them into a bounded
// buffer, and compressing them and getting the same bytes back.
#include "io/bz2.h"
#include "support/fuzz_input.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const unsigned capacity = input.u16() * 16u;
    const std::string bytes = input.rest();

    std::vector<unsigned char> out(capacity + 1);
    const unsigned produced = BZ2::decompress(bytes.data(), unsigned(bytes.size()), out.data(), capacity);
    FUZZ_CHECK(produced <= capacity);
    if (!produced)
        BZ2::errorStr();

    // Room for the worst case: 1% more plus 600 bytes.
    std::vector<unsigned char> packed(bytes.size() + bytes.size() / 100 + 600);
    const unsigned packedLength =
        BZ2::compress(bytes.data(), unsigned(bytes.size()), packed.data(), unsigned(packed.size()));
    FUZZ_CHECK(packedLength > 0);
    std::vector<unsigned char> back(bytes.size() + 1);
    const unsigned backLength =
        BZ2::decompress(packed.data(), packedLength, back.data(), unsigned(back.size()));
    FUZZ_CHECK(backLength == bytes.size() || (bytes.empty() && backLength == 0));
    FUZZ_CHECK(std::memcmp(back.data(), bytes.data(), bytes.size()) == 0);
    return 0;
}

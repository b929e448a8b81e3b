/*
 * Tests BZ2::compress, BZ2::decompress and BZ2::errorStr. Each call returns the output byte count
 * on success and 0 on failure. Helpers build a repeatable compressible buffer and compress it into
 * a vector with headroom. A single test runs the steps in a fixed order, because errorStr reports
 * the last failure and keeps it through later successes: round trip, full output, bad magic, short
 * output, truncated input and random corruption.
 */
#include "io/bz2.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> sampleData(std::size_t n) {
    // Compressible but not trivial: words from a small vocabulary.
    static const char* words[] = {"quill ", "mere ", "skill ", "tree ", "node ", "\n", "0123 "};
    // A fixed seed makes every run produce the same words, and resize cuts the last word to
    // exactly n bytes.
    std::mt19937 generator(9);
    std::vector<unsigned char> data;
    while (data.size() < n) {
        const char* w = words[generator() % 7];
        data.insert(data.end(), w, w + std::char_traits<char>::length(w));
    }
    data.resize(n);
    return data;
}

std::vector<unsigned char> compressed(const std::vector<unsigned char>& data) {
    // The room is the input size plus 1% plus 600 bytes, so even data that barely shrinks fits;
    // the vector is then cut to the returned length.
    std::vector<unsigned char> out(data.size() + data.size() / 100 + 600);
    unsigned length = BZ2::compress(data.data(), static_cast<unsigned>(data.size()), out.data(),
                                    static_cast<unsigned>(out.size()));
    out.resize(length);
    return out;
}

} // namespace

// One test: last_code is process-wide, so the order of the steps matters.
TEST(Bz2, RoundTripAndErrorCodes) {
    // Before any failure, errorStr gives the unknown-error text.
    EXPECT_STREQ(BZ2::errorStr().c_str(), "BZ2_error: unknown error");

    auto data = sampleData(200000);
    auto packed = compressed(data);
    ASSERT_GT(packed.size(), 10u);
    EXPECT_LT(packed.size(), data.size() / 4);
    EXPECT_EQ(packed[0], 'B'); // the stream header we asked for: "BZh9"
    EXPECT_EQ(packed[3], '9');
    std::vector<unsigned char> restored(data.size());
    EXPECT_EQ(BZ2::decompress(packed.data(), static_cast<unsigned>(packed.size()), restored.data(),
                              static_cast<unsigned>(restored.size())),
              data.size());
    EXPECT_EQ(restored, data);
    EXPECT_STREQ(BZ2::errorStr().c_str(), "BZ2_error: unknown error");

    unsigned char tiny[1];
    // 1000 bytes cannot fit in a 1-byte buffer, so compress returns 0.
    EXPECT_EQ(BZ2::compress(data.data(), 1000, tiny, 1), 0u);
    EXPECT_STREQ(BZ2::errorStr().c_str(), "BZ2_error: 'BZ_OUTBUFF_FULL'");

    // A later success leaves the text of the last failure.
    EXPECT_EQ(BZ2::decompress(packed.data(), static_cast<unsigned>(packed.size()), restored.data(),
                              static_cast<unsigned>(restored.size())),
              data.size());
    EXPECT_STREQ(BZ2::errorStr().c_str(), "BZ2_error: 'BZ_OUTBUFF_FULL'");

    const char notBzip2[] = "this is not bzip2 data at all";
    // sizeof includes the terminating null, so all 30 bytes are passed; the very first bytes fail
    // the header check.
    EXPECT_EQ(BZ2::decompress(notBzip2, sizeof notBzip2, restored.data(), 1000), 0u);
    EXPECT_STREQ(BZ2::errorStr().c_str(), "BZ2_error: 'BZ_DATA_ERROR_MAGIC'");

    // Output larger than the buffer.
    EXPECT_EQ(BZ2::decompress(packed.data(), static_cast<unsigned>(packed.size()), restored.data(), 1000),
              0u);
    EXPECT_STREQ(BZ2::errorStr().c_str(), "BZ2_error: 'BZ_OUTBUFF_FULL'");

    // Truncated input.
    EXPECT_EQ(BZ2::decompress(packed.data(), static_cast<unsigned>(packed.size() / 2), restored.data(),
                              static_cast<unsigned>(restored.size())),
              0u);
    EXPECT_STREQ(BZ2::errorStr().c_str(), "BZ2_error: 'BZ_UNEXPECTED_EOF'");

    // Corrupt blocks: every flipped byte behind the header fails or, rarely,
    // still decodes within the buffer; nothing is written outside it.
    std::mt19937 generator(17);
    int failures = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        auto damaged = packed;
        // Index 4 onward skips the four header bytes, and XOR with 1 to 255 always changes the
        // chosen byte.
        damaged[4 + generator() % (damaged.size() - 4)] ^= static_cast<unsigned char>(1 + generator() % 255);
        std::vector<unsigned char> out(data.size());
        unsigned length = BZ2::decompress(damaged.data(), static_cast<unsigned>(damaged.size()), out.data(),
                                          static_cast<unsigned>(out.size()));
        if (length == 0) {
            ++failures;
            // Every failure must have left a specific error code.
            EXPECT_STRNE(BZ2::errorStr().c_str(), "BZ2_error: unknown error");
        }
    }
    // More than 30 of the 40 damaged streams must fail; a few may still decode into the buffer.
    EXPECT_GT(failures, 30);
}

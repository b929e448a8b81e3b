/*
 * Saves a noisy 64 by 64 RGB image as PNG and as BMP over a file with old content, under a
 * 256-byte file size limit, so each save fails part way.
 */
#include <gtest/gtest.h>

#include "image/converter/bmp_format.h"
#include "image/converter/png_format.h"
#include "image/image.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using ImageSave = TempDirTest;

TEST_F(ImageSave, SaveThatFailsPartWayKeepsTheOldFile) {
    // Noise, so that no encoding gets it under the limit.
    CImage image(64, 64, 3, CImage::Color);
    for (unsigned i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    const struct {
        const char* name;
        CImageFormat& format;
    } cases[] = {{"kept.png", png()}, {"kept.bmp", bitmap()}};
    for (const auto& c : cases) {
        const std::string old = std::string("old content of ") + c.name;
        writeFile(c.name, old);
        const int status = runWithFileSizeLimit(256, [&] {
            CString error;
            if (c.format.saveToFile(image, c.name, &error))
                return 0;
            return error.Length() ? 1 : 2;
        });
        // Status 1 means save returned false with a message. The old content must remain, and the
        // folder must hold no other entry.
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(readFile(c.name), old) << c.name;
        EXPECT_EQ(folderEntries(), std::vector<std::string>{c.name});
        std::remove(c.name);
    }
}

} // namespace

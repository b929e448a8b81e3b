// The commented text-file reader over outside bytes, from a named file and
// from a stream, with the options taken from the first byte.
#include "io/string_file.h"
#include "support/fuzz_input.h"

#include <cstdio>
#include <string>

namespace {

void readAll(StringFile::CStringFile& file, bool again) {
    CString line;
    unsigned lines = 0;
    while (file >> line)
        ++lines;
    if (again && file.reset()) {
        unsigned second = 0;
        while (file >> line)
            ++second;
        FUZZ_CHECK(second == lines);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader traces every line to stringfile.log, which would grow with
    // every input until the disk is full.
    StringFile::logfile().close();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const unsigned options = input.byte() & 0x1B;
    const std::string bytes = input.rest();
    if (!writeScratchFile("fuzz.txt", bytes))
        return 0;

    {
        StringFile::CStringFile file(CString("fuzz.txt"), options);
        if (file.isActive())
            readAll(file, true);
    }
    if (std::FILE* stream = std::fopen("fuzz.txt", "rb")) {
        {
            StringFile::CStringFile file(stream, options);
            readAll(file, false);
        }
        std::fclose(stream);
    }
    return 0;
}

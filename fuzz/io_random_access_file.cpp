// The random-access file over outside bytes and an outside script of reads
// and edits, checked against a plain byte string doing the same edits; the
// result is then read back as a memory image.
#include "io/random_access_file.h"
#include "support/fuzz_input.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

bool inside(const std::string& model, unsigned offset, unsigned len) {
    return std::uint64_t(offset) + len <= model.size();
}

// A direct read of no bytes counts as not read; an image serves it.
void checkRead(CRandomAccessFile& file, const std::string& model, unsigned offset, unsigned len, bool image) {
    std::string got(len, '\0');
    const bool read = file.extract(offset, got.data(), len);
    FUZZ_CHECK(read == (inside(model, offset, len) && (len || image)));
    if (read)
        FUZZ_CHECK(got == model.substr(offset, len));
    std::unique_ptr<unsigned char[]> block(file.extract(offset, len));
    FUZZ_CHECK((block != nullptr) == (inside(model, offset, len) && len));
    if (block)
        FUZZ_CHECK(std::memcmp(block.get(), model.data() + offset, len) == 0);
}

void checkWhole(CRandomAccessFile& file, const std::string& model, bool image) {
    FUZZ_CHECK(file.size() == model.size());
    checkRead(file, model, 0, unsigned(model.size()), image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string script = input.run();
    std::string model = input.rest();
    if (!writeScratchFile("fuzz.bin", model))
        return 0;

    {
        CRandomAccessFile file;
        if (!file.open("fuzz.bin", CRandomAccessFile::DirectAccess))
            return 0;
        checkWhole(file, model, false);
        FuzzInput steps(reinterpret_cast<const std::uint8_t*>(script.data()), script.size());
        while (!steps.empty()) {
            const unsigned op = steps.byte();
            // Offsets reach a little past the end; lengths stay small but
            // for the reads of op 0x80.
            const unsigned offset = steps.u16() % (model.size() + 16);
            const unsigned len = steps.byte();
            const std::string bytes(len, char(op));
            switch (op % 8) {
            case 0:
                if (op & 0x80) {
                    // A length far beyond the file, as a damaged file's own
                    // field gives: refused before anything is allocated.
                    const unsigned huge = len << 24 | len;
                    std::unique_ptr<unsigned char[]> block(file.extract(offset, huge));
                    FUZZ_CHECK((block != nullptr) == (inside(model, offset, huge) && huge));
                } else {
                    checkRead(file, model, offset, len, false);
                }
                break;
            case 1:
                if (file.overwrite(offset, bytes.data(), len)) {
                    FUZZ_CHECK(inside(model, offset, len));
                    model.replace(offset, len, bytes);
                }
                break;
            case 2:
                // A fill of no bytes succeeds anywhere.
                if (file.overwrite(offset, static_cast<unsigned char>(op), len) && len) {
                    FUZZ_CHECK(inside(model, offset, len));
                    model.replace(offset, len, bytes);
                }
                break;
            case 3:
                if (op & 8 ? file.append(bytes.data(), len)
                           : file.append(static_cast<unsigned char>(op), len))
                    model += bytes;
                break;
            case 4:
                if (op & 8 ? file.insert(offset, bytes.data(), len)
                           : file.insert(offset, static_cast<unsigned char>(op), len)) {
                    // An offset at or past the end appends.
                    model.insert(offset < model.size() ? offset : model.size(), bytes);
                }
                break;
            case 5:
                if (file.erase(offset, len)) {
                    FUZZ_CHECK(inside(model, offset, len));
                    model.erase(offset, len);
                }
                break;
            case 6:
                if (file.resize(offset))
                    model.resize(offset, '\0');
                break;
            case 7:
                file.beginWrite();
                break;
            }
            FUZZ_CHECK(file.size() == model.size());
        }
        checkWhole(file, model, false);
        file.close();
    }

    CRandomAccessFile image;
    if (image.open("fuzz.bin", CRandomAccessFile::MemoryImage)) {
        checkWhole(image, model, true);
        FUZZ_CHECK(!image.append("x", 1));
        checkWhole(image, model, true);
    }

    std::string copy = model;
    CRandomAccessFile borrowed;
    borrowed.assign(reinterpret_cast<unsigned char*>(copy.data()), unsigned(copy.size()));
    checkWhole(borrowed, model, true);
    return 0;
}

// The in-memory RIFF tree over outside bytes, loaded from a memory block and
// from a file, walked, edited and saved both ways; one chunk read from a
// stream within a limit (the whole file, half of it) as from memory.
#include "io/riff_chunk.h"
#include "support/fuzz_input.h"

#include <string>
#include <vector>

namespace {

// Visits every chunk of the tree, reading each leaf's data, with a budget
// that a looping walk would use up.
void walk(CRiffChunk& chunk, int& budget, unsigned depth) {
    for (CRiffChunk* child = chunk.first(); child; child = chunk.next()) {
        if (--budget < 0 || depth > CRiffChunk::MaxDepth)
            return;
        std::vector<unsigned char> data(child->size() + 1);
        child->get(data.data(), child->size());
        child->openStream();
        unsigned char piece[3];
        while (child->streamPointer(piece, 3) && --budget >= 0) {
        }
        walk(*child, budget, depth + 1);
    }
}

void saveBoth(CRiffChunk& tree) {
    const unsigned size = tree.resolveSize(true);
    if (size > (1u << 24))
        return;
    std::vector<unsigned char> out(size + 1);
    tree.saveToData(out.data());
    tree.saveToFile("saved.riff");
}

void edit(CRiffChunk& tree) {
    CRiffChunk* first = tree.first();
    if (!first)
        return;
    first->resizeCurrent(3);
    first->appendBlock("ABCD", "xyz", 3);
    tree.insertBlock("LIST", nullptr, 0);
    tree.next();
    tree.eraseCurrent();
}

std::string savedBytes(CRiffChunk& tree) {
    std::string out(tree.resolveSize(true), '\0');
    tree.saveToData(out.data());
    return out;
}

// One chunk read from the scratch file within a caller's limit loads as the
// same bytes in memory do, and leaves the stream right after what it took.
void readOneChunk(const std::string& bytes, unsigned limit) {
    std::FILE* f = std::fopen("fuzz.riff", "rb");
    if (!f)
        return;
    CRiffChunk streamed;
    const unsigned consumed = streamed.fromFile(f, limit, true);
    const long at = std::ftell(f);
    std::fclose(f);
    // An exact-size copy of what the limit allows.
    std::vector<unsigned char> block(bytes.begin(), bytes.begin() + limit);
    CRiffChunk inMemory;
    FUZZ_CHECK(inMemory.fromData(block.data(), limit, true) == consumed);
    FUZZ_CHECK(consumed <= limit);
    if (consumed)
        FUZZ_CHECK(at == long(consumed));
    if (streamed.resolveSize(true) <= (1u << 24))
        FUZZ_CHECK(savedBytes(streamed) == savedBytes(inMemory));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string bytes = input.rest();

    CRiffChunk fromMemory;
    if (fromMemory.loadFromData(bytes.data(), static_cast<unsigned>(bytes.size()))) {
        int budget = 4000;
        walk(fromMemory, budget, 0);
        saveBoth(fromMemory);
        edit(fromMemory);
        saveBoth(fromMemory);
    }

    if (!writeScratchFile("fuzz.riff", bytes))
        return 0;
    readOneChunk(bytes, unsigned(bytes.size()));
    readOneChunk(bytes, unsigned(bytes.size() / 2));
    CRiffChunk fromFile;
    if (fromFile.loadFromFile("fuzz.riff")) {
        int budget = 4000;
        walk(fromFile, budget, 0);
        saveBoth(fromFile);
    }
    return 0;
}

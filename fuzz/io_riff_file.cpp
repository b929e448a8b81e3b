// The RIFF file handler over outside bytes: read from a memory block, and
// read and edited on disk. The first byte gives the length of an operation
// script that follows it; the rest are the file's bytes.
#include "io/riff_handler.h"
#include "support/fuzz_input.h"

#include <string>
#include <vector>

namespace {

// Chunk ids for searches and new blocks, picked by arg % 5, so each of the five can be chosen.
const char* const Ids[] = {"RIFF", "LIST", "fmt ", "data", "ABCD"};

// Visits every chunk the cursor can reach, reading each one's data, with a
// step budget that a looping walk would use up.
void walk(CRiffFile& file, int& budget) {
    // Without a current chunk there is nothing to visit.
    if (!file.hasChunk())
        return;
    do {
        // One budget is shared across the recursion, so a walk whose next or enter keeps cycling
        // stops after 2000 visits in total.
        if (--budget < 0)
            return;
        // The extra byte keeps the buffer non-empty when a chunk's size is zero.
        std::vector<unsigned char> data(file.getSize() + 1);
        file.get(data.data());
        file.getID();
        // When enter succeeds the walk recurses, and dropBack returns to this level before next
        // moves on.
        if (file.enter()) {
            walk(file, budget);
            file.dropBack();
        }
    } while (file.next());
}

// Each step takes an argument byte, then an operation byte.
void runScript(CRiffFile& file, FuzzInput script) {
    while (!script.empty()) {
        const unsigned arg = script.byte();
        // The operation byte is taken modulo 20, so every case can be reached.
        switch (script.byte() % 20) {
        case 0:
            file.next();
            break;
        case 1:
            file.enter();
            break;
        case 2:
            file.dropBack();
            break;
        case 3:
            file.first();
            break;
        case 4:
            file.select(arg % 8);
            break;
        case 5:
            file.findFirst(Ids[arg % 5]);
            break;
        case 6:
            file.findNext(Ids[arg % 5]);
            break;
        case 7:
            file.mark();
            break;
        case 8:
            file.recall();
            break;
        case 9:
            file.forget();
            break;
        case 10: {
            std::vector<unsigned char> data(file.getSize() + 1);
            file.get(data.data());
            break;
        }
        case 11: {
            // Room for arg bytes plus one, so the buffer is never empty.
            std::vector<unsigned char> data(arg + 1);
            file.get(data.data(), arg);
            break;
        }
        // For example, arg 200 reads 8 bytes, skips 12, then reads 3 more.
        case 12: {
            if (!file.hasChunk())
                break;
            unsigned char piece[16];
            file.openStream();
            file.streamPointer(piece, arg % 16);
            file.skip(arg / 16);
            file.streamPointer(piece, 3);
            file.closeStream();
            break;
        }
        case 13:
            // Blocks are added without data; arg 37 gives id "fmt " with size 7.
            file.appendBlock(Ids[arg % 5], nullptr, arg / 5);
            break;
        case 14:
            file.insertBlock(Ids[arg % 5], nullptr, arg / 5);
            break;
        case 15:
            file.dropBlock();
            break;
        case 16:
            file.resizeBlock(arg);
            break;
        case 17: {
            std::vector<unsigned char> data(arg, 0x5A);
            file.overwrite(data.data(), arg);
            break;
        }
        case 18:
            // Both indices fall in 0 to 3.
            file.swapBlocks(arg % 4, arg / 64);
            break;
        case 19:
            file.reset();
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // The script is 0 to 63 bytes, at most 31 whole steps.
    const std::string scriptBytes = input.bytes(input.byte() % 64);
    std::string bytes = input.rest();
    const FuzzInput script(reinterpret_cast<const std::uint8_t*>(scriptBytes.data()), scriptBytes.size());

    {
        std::vector<unsigned char> block(bytes.begin(), bytes.end());
        CRiffFile file;
        // The memory-block pass walks first, then runs the script on the same cursor.
        if (file.assign(block.data(), static_cast<std::uint32_t>(block.size()))) {
            int budget = 2000;
            walk(file, budget);
            runScript(file, script);
        }
    }

    if (!writeScratchFile("fuzz.riff", bytes))
        return 0;
    CRiffFile file;
    if (!file.open("fuzz.riff"))
        return 0;
    int budget = 2000;
    walk(file, budget);
    // Resets the cursor from wherever the walk left it before edits begin.
    file.reset();
    // The script runs on disk only if beginWrite succeeds.
    if (file.beginWrite())
        runScript(file, script);
    file.close();
    // Reopening walks the file as the edits left it, with a fresh budget.
    if (file.open("fuzz.riff")) {
        budget = 2000;
        walk(file, budget);
    }
    return 0;
}

// Document texts reach the overlay's text output: line splitting and colour
// tags over arbitrary bytes, with a counting device instead of GL.

#include "engine/textout.h"

#include <cstdint>
#include <string>

namespace {

// Traps on nested begins, writes outside a begin and end pair, segments holding a newline, and
// colours whose r or a lie outside 0 to 1.
class CCountingTextout : public Engine::CVirtualTextout {
public:
    std::size_t written = 0;
    int open = 0;

    void beginOutput() override {
        if (open++)
            __builtin_trap();
    }
    void writeSegment(const char* text, unsigned int count) override {
        if (open != 1)
            __builtin_trap();
        for (unsigned int i = 0; i < count; ++i)
            if (text[i] == '\n')
                __builtin_trap();
        written += count;
    }
    void endOutput() override {
        if (--open)
            __builtin_trap();
    }
    void alterColor(const Engine::TFontColor& color) override {
        if (open != 1 || !(color.r >= 0 && color.r <= 1 && color.a >= 0 && color.a <= 1))
            __builtin_trap();
    }
    using CVirtualTextout::getUnscaledWidth;
    // One width unit per byte, so layout widths equal character counts.
    float getUnscaledWidth(const char*, unsigned int count) override { return float(count); }
    float getUnscaledWidth(const char* text) override { return float(std::string(text).size()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const char tag = static_cast<char>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // writeTagged takes a C string, so only the text up to the first NUL counts, and no more than
    // that may be written.
    const std::string terminated = text.c_str();

    CCountingTextout out;
    out.writeTagged(terminated.c_str(), tag);
    if (out.written > terminated.size() || out.open)
        __builtin_trap();

    CCountingTextout plain;
    // write gets every byte, NULs included; each newline must turn into a line break instead of
    // being written. For example, "ab\nc" gives written 3, breaks 1 and line() 1.
    plain.write(text.data(), unsigned(text.size()));
    std::size_t breaks = 0;
    for (char c : text)
        breaks += c == '\n';
    if (plain.written + breaks != text.size() || plain.line() != breaks || plain.open)
        __builtin_trap();

    // Unbalanced saving and restoring of the whole state.
    for (char c : text) {
        // Odd bytes push and even bytes pop, so pops can outnumber pushes. The saved states must
        // never exceed StackSize.
        if (c & 1)
            plain.pushState();
        else
            plain.popState();
    }
    if (plain.savedStates() > Engine::CVirtualTextout::StackSize)
        __builtin_trap();
    return 0;
}

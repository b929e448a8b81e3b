/*
 * Writes text through a virtual backend that brackets each output line between beginOutput and
 * endOutput and emits runs with writeSegment. It keeps a state of colour, position, line counter
 * and scale, with a small push/pop stack. Newlines advance the line counter, and locating or
 * moving the pen resets it. writeTagged adds inline commands, introduced by a tag character, that
 * push, pop or set the colour. Widths are measured unscaled by the backend and multiplied here by
 * the horizontal scale.
 */
#include "engine/textout.h"

#include <cstring>
#include <strings.h>

namespace Engine {

// Characters that are not hex digits count as 0, so hexStr of 8x gives 128.
unsigned char hexChar(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned char>(c - 'A' + 10);
    return 0;
}

unsigned char hexStr(const char* p) {
    return static_cast<unsigned char>(hexChar(p[0]) * 16 + hexChar(p[1]));
}

void CVirtualTextout::color(float r, float g, float b, float a) {
    state.color = {r, g, b, a};
}

void CVirtualTextout::locate(float x, float y, float z) {
    state.position[0] = x;
    state.position[1] = y;
    state.position[2] = z;
    state.line = 0;
}

void CVirtualTextout::move(float dx, float dy, float dz) {
    state.position[0] += dx;
    state.position[1] += dy;
    state.position[2] += dz;
    state.line = 0;
}

void CVirtualTextout::setScale(float sx, float sy) {
    state.scale[0] = sx;
    state.scale[1] = sy;
}

void CVirtualTextout::scale(float fx, float fy) {
    state.scale[0] *= fx;
    state.scale[1] *= fy;
}

void CVirtualTextout::pushState() {
    // Pushes past StackSize and pops on an empty stack are silently ignored.
    if (depth < StackSize)
        stack[depth++] = state;
}

void CVirtualTextout::popState() {
    if (depth > 0)
        state = stack[--depth];
}

void CVirtualTextout::write(const char* text, unsigned int count) {
    if (!text || !count)
        return;
    beginOutput();
    unsigned int start = 0;
    // For the 5 characters ab, newline, cd: the newline at 2 writes ab and starts a new output for
    // the next line, and i reaching 5 writes cd. A trailing newline yields one final empty
    // segment.
    for (unsigned int i = 0;; ++i) {
        if (i < count && text[i] != '\n')
            continue;
        writeSegment(text + start, i - start);
        if (i >= count)
            break;
        ++state.line;
        endOutput();
        beginOutput();
        start = i + 1;
    }
    endOutput();
}

void CVirtualTextout::write(const char* text) {
    if (!text)
        return;
    // An empty string still opens and closes one output, unlike a count of 0, which does nothing.
    if (!*text) {
        beginOutput();
        endOutput();
        return;
    }
    write(text, unsigned(std::strlen(text)));
}

void CVirtualTextout::write(const CString& text) {
    write(text.c_str(), text.Length());
}

void CVirtualTextout::writeln(const char* text) {
    write(text);
    ++state.line;
}

void CVirtualTextout::writeln(const CString& text) {
    write(text);
    ++state.line;
}

void CVirtualTextout::writeTagged(const char* text, char tag) {
    if (!text)
        return;
    // Tag colour changes work on this local copy and a local stack, so state.color and the state
    // stack are left untouched.
    TFontColor working = state.color;
    TFontColor saved[StackSize];
    unsigned int savedCount = 0;
    beginOutput();
    const char* p = text;
    for (;;) {
        if (!*p) {
            endOutput();
            return;
        }
        const char* run = p;
        while (*p && *p != '\n' && *p != tag)
            ++p;
        writeSegment(run, unsigned(p - run));
        if (*p == '\n') {
            ++state.line;
            endOutput();
            beginOutput();
            // The output for the next line starts with the colour last set by tags.
            alterColor(working);
            ++p;
        } else if (*p) {
            // Only whether at least 5, 4 or 9 characters follow matters.
            const char* after = p + 1;
            const std::size_t available = strnlen(after, 9);
            // Commands compare case-insensitively. Any other text after the tag is read as eight
            // hex digits RRGGBBAA, so ff000080 gives red at alpha 128/255.
            if (available >= 5 && strncasecmp(after, "push", 4) == 0) {
                if (savedCount < StackSize)
                    saved[savedCount++] = working;
                p = after + 4;
            } else if (available >= 4 && strncasecmp(after, "pop", 3) == 0) {
                if (savedCount > 0) {
                    working = saved[--savedCount];
                    alterColor(working);
                }
                p = after + 3;
            } else if (available >= 9) {
                working = {hexStr(after) / 255.f, hexStr(after + 2) / 255.f, hexStr(after + 4) / 255.f,
                           hexStr(after + 6) / 255.f};
                alterColor(working);
                p = after + 8;
            } else {
                // An unrecognised tag drops only the tag character, and what follows is written as
                // text.
                p = after;
            }
        }
    }
}

void CVirtualTextout::writeTagged(const CString& text, char tag) {
    writeTagged(text.c_str(), tag);
}

void CVirtualTextout::writeTaggedLine(const char* text, char tag) {
    writeTagged(text, tag);
    ++state.line;
}

void CVirtualTextout::writeTaggedLine(const CString& text, char tag) {
    writeTagged(text, tag);
    ++state.line;
}

float CVirtualTextout::getScaledWidth(const char* text, unsigned int count) {
    // For an unscaled width of 40 and a horizontal scale of 0.5, this returns 20.
    return getUnscaledWidth(text, count) * state.scale[0];
}

float CVirtualTextout::getScaledWidth(const char* text) {
    return getUnscaledWidth(text) * state.scale[0];
}

float CVirtualTextout::getScaledWidth(const CString& text) {
    return getUnscaledWidth(text.c_str(), text.Length()) * state.scale[0];
}

} // namespace Engine

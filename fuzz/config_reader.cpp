// Loads the input as a configuration file; when it loads without a fault,
// the tree written back must read back to the same tree.
#include "io/config/container.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void writeInput(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (!file)
        std::abort();
    if (size && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

// Names, operators, values and comments in order. A tab inside a quoted
// value reads back as a blank, so tabs are compared as blanks.
std::string describe(const Config::CContext& context) {
    std::string out;
    for (unsigned i = 0; i < context.attributes.count(); ++i) {
        const Config::CContext::Attribute& a = *context.attributes[i];
        std::string value = a.value.c_str();
        for (char& c : value)
            if (c == '\t')
                c = ' ';
        out += std::string(a.name.c_str()) + "\x01" + a.op.c_str() + "\x01" + value + "\x01" +
               a.comment.c_str() + "\n";
    }
    for (unsigned i = 0; i < context.modes.count(); ++i)
        out +=
            std::string("mode ") + context.modes[i]->name.c_str() + "{" + describe(*context.modes[i]) + "}";
    for (unsigned i = 0; i < context.children.count(); ++i)
        out += std::string("child ") + context.children[i]->name.c_str() + "{" +
               describe(*context.children[i]) + "}";
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeInput("fuzz.ini", data, size);
    Config::CContainer config;
    const bool clean = config.loadFromFile("fuzz.ini");
    config.getFloat("display/width", 1.0f);
    config.getUnsigned("m:a/x", 1u);
    config.cleanup();
    if (!clean || !config.saveToFile("written.ini"))
        return 0;
    Config::CContainer reread;
    if (!reread.loadFromFile("written.ini") || describe(reread) != describe(config)) {
        std::fprintf(stderr, "written configuration does not read back: %s\n", reread.report().c_str());
        std::abort();
    }
    return 0;
}

// Loads the input as a configuration file; when it loads without a fault,
// the tree written back must read back to the same tree. The input also
// builds a tree in code, with names and values the reader never makes: a
// save of it that reports success must read back to the same tree too.
#include "io/config/container.h"
#include "io/string_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void writeInput(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (!file)
        std::abort();
    if (size && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

// Every byte of a text, NULs too.
std::string bytesOf(const CString& s) {
    return std::string(s.c_str(), s.Length());
}

// Names, operators, values and comments in order. Values must come back
// exactly; a comment comes back trimmed, as the reader collects it. An
// attribute without an operator is written with "=".
std::string describe(const Config::CContext& context) {
    std::string out;
    for (unsigned i = 0; i < context.attributes.count(); ++i) {
        const Config::CContext::Attribute& a = *context.attributes[i];
        out += bytesOf(a.name) + "\x01" + (a.op.Length() ? a.op.c_str() : "=") + "\x01" + bytesOf(a.value) +
               "\x01" + bytesOf(a.comment.Trim()) + "\n";
    }
    for (unsigned i = 0; i < context.modes.count(); ++i)
        out += "mode " + bytesOf(context.modes[i]->name) + "{" + describe(*context.modes[i]) + "}";
    for (unsigned i = 0; i < context.children.count(); ++i)
        out += "child " + bytesOf(context.children[i]->name) + "{" + describe(*context.children[i]) + "}";
    return out;
}

// Each line of the input is one step: "c" name opens a child, "m" name a
// mode, "u" goes back up, "a" with an operator choice, a name, byte 1 and a
// value defines an attribute, "#" text sets the comment of the attribute
// defined last. Texts are taken with every byte, NULs too.
void build(Config::CContainer& config, const std::uint8_t* data, std::size_t size) {
    static const char* const operators[] = {"=", ":=", "+=", "", "==", "x"};
    std::vector<Config::CContext*> path{&config};
    Config::CContext::Attribute* last = nullptr;
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t at = 0;
    while (at < size) {
        std::size_t end = at;
        while (end < size && text[end] != '\n')
            ++end;
        const std::string line(text + at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        Config::CContext* current = path.back();
        const CString rest(line.c_str() + 1, unsigned(line.size() - 1));
        switch (line[0]) {
        case 'c':
            path.push_back(current->createContext(rest));
            break;
        case 'm':
            path.push_back(current->defineMode(rest));
            break;
        case 'u':
            if (path.size() > 1)
                path.pop_back();
            break;
        case 'a': {
            if (line.size() < 2)
                break;
            const std::size_t split = line.find('\x01', 2);
            const std::string name =
                line.substr(2, split == std::string::npos ? std::string::npos : split - 2);
            const std::string value = split == std::string::npos ? "" : line.substr(split + 1);
            Config::CContext::Attribute* attribute = current->define(
                CString(name.c_str(), unsigned(name.size())), CString(value.c_str(), unsigned(value.size())));
            attribute->op = operators[std::uint8_t(line[1]) % 6];
            last = attribute;
            break;
        }
        case '#':
            if (last)
                last->comment = rest;
            break;
        default:
            break;
        }
    }
}

// A save that reports success must read back to the same tree.
void checkRoundTrip(Config::CContainer& config) {
    if (!config.saveToFile("written.ini"))
        return;
    Config::CContainer reread;
    if (!reread.loadFromFile("written.ini") || describe(reread) != describe(config)) {
        std::fprintf(stderr, "written configuration does not read back: %s\n", reread.report().c_str());
        std::abort();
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
    writeInput("fuzz.ini", data, size);
    Config::CContainer config;
    const bool clean = config.loadFromFile("fuzz.ini");
    config.getFloat("display/width", 1.0f);
    config.getUnsigned("m:a/x", 1u);
    config.cleanup();
    if (clean)
        checkRoundTrip(config);

    Config::CContainer built;
    build(built, data, size);
    checkRoundTrip(built);
    return 0;
}

// Fuzzes the data cell binary loader. The first input byte picks a
// template, the rest is the binary file: records are loaded one after the
// other until a load fails, the cell is saved and loaded back into a fresh
// cell, and the address table is followed once.
#include "container/exception.h"
#include "io/typed_config/typed_config.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const char* const templates[] = {
    "int",
    "string",
    "bool",
    "multikey {1, 2, 3} of float",
    "multikey {\"a\", open string} of bool",
    "multikey {open int} of string",
    "selection from {0.5, 1.5}",
    "selection from {(WORDS)}",
    "multiselection from {7, 8, 9}",
    "multiselection from {(WORDS)}",
    "multikey {1} of real",
    "skip",
};
constexpr unsigned templateCount = sizeof templates / sizeof templates[0];

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Loads and drops a string choice that matches nothing.
bool guardedLoad(Config::CDataCell& cell, std::FILE* f) {
    try {
        return cell.load(f);
    } catch (CException* error) {
        delete error;
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Config::CConfigFile root;
    root.parseLine("[DEFINITIONS]");
    root.parseLine("(WORDS) = {\"red\", \"green//2\", \"__blue\"}");
    int code = 0;
    Lists::CStringList errors;
    Config::CDataNode shape("value", templates[data[0] % templateCount], code, errors, &root);

    std::vector<char> bytes(data + 1, data + size);
    File in(fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb"));
    if (!in && !bytes.empty())
        return 0;
    Config::CDataCell cell(&shape);
    if (in)
        for (unsigned records = 0; records < 64 && guardedLoad(cell, in.get()); ++records) {
        }
    cell.listFull();

    File out(std::tmpfile());
    if (!out)
        return 0;
    if (cell.save(out.get())) {
        std::rewind(out.get());
        Config::CDataCell copy(&shape);
        guardedLoad(copy, out.get());
    }
    if (in && Config::seekPos(data[0] >> 4, in.get(), 1))
        guardedLoad(cell, in.get());
    return 0;
}

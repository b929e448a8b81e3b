// Scans the input as an XML file with a few rules, one of them recursive,
// and a catch-all callback.
#include "io/xml/scanner.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

unsigned open = 0;

void enter(XML::TScannerNode* node) {
    ++open;
    if (!node->parent)
        std::abort();
}
void leave(XML::TScannerNode*) {
    if (!open--)
        std::abort();
}
void except(XML::TScannerNode* node) {
    if (node->rule)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen("fuzz.xml", "wb");
    if (!file)
        std::abort();
    if (size && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    XML::CScanner scanner;
    XML::CScannerRule* root = scanner.map("eveapi", false, enter, leave);
    XML::CScannerRule* rowset = root->map("rowset", false, enter, leave);
    XML::CScannerRule* row = rowset->map("row", true, enter, leave);
    row->map(rowset);
    row->map("description", true, enter, leave);
    scanner.setExcept(except);
    open = 0;
    const bool ok = scanner.scan("fuzz.xml");
    // A successful scan closes every element it opened.
    if (ok && open != 0)
        std::abort();
    return 0;
}

// The string-list splitter over outside text: the splitter's settings come
// from the input, then the text is split in pieces (so entries, brackets and
// quotes cross piece boundaries), finalized, and every entry dequoted.
#include "container/lists.h"
#include "support/fuzz_input.h"

#include <string>

namespace {

// A settings text without NUL bytes, which would end it early.
CString settingText(FuzzInput& input) {
    std::string text = input.run(8);
    for (char& c : text)
        if (!c)
            c = ' ';
    return CString(text.c_str());
}

} // namespace

using Lists::CStringList;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    CStringList list;
    const unsigned flags = input.byte();
    list.config.separators = settingText(input);
    list.config.openBrackets = settingText(input);
    list.config.closeBrackets = settingText(input);
    list.config.operators = settingText(input);
    list.config.quotes = settingText(input);
    list.config.escapes = settingText(input);
    list.config.trimChars = settingText(input);
    list.config.splitAtBrackets = flags & 1;
    list.config.splitAtQuotes = flags & 2;
    list.config.tabsAsBlanks = flags & 4;
    const unsigned pieceLength = input.byte() % 64 + 1;
    std::string text = input.rest();

    CStringList::State state(flags & 8 ? 16 : 4096);
    for (std::size_t at = 0; at < text.size(); at += pieceLength) {
        const std::string piece = text.substr(at, pieceLength);
        list.split(state, piece.c_str());
    }
    list.finalize(state);

    for (unsigned i = 0; i < list.count(); ++i) {
        const CString& entry = list.get(i);
        const unsigned quoted = list.checkQuotation(entry);
        const CString plain = list.dequote(entry);
        if (quoted)
            FUZZ_CHECK(plain.length + 1 == quoted);
    }
    list.fuse(0, list.count(), ",", 1);
    return 0;
}

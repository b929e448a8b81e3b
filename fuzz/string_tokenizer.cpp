// The tokenizer over outside text with a pattern table from the input. The
// tokens of a text, read in order, must give the text back.
#include "string/tokenizer.h"
#include "support/fuzz_input.h"

#include <string>

namespace {

// NULs become spaces because the CString is built from c_str(); a NUL would cut the text short and
// break the joined comparison.
std::string withoutNul(std::string text) {
    for (char& c : text)
        if (!c)
            c = ' ';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    CTokenizer tokenizer;
    // Up to 15 patterns, each a flags byte and a run of at most 6 bytes; flag 4 registers a word,
    // otherwise flags 1 and 2 go to reg, and ids start at 1.
    const unsigned patterns = input.byte() % 16;
    for (unsigned i = 0; i < patterns; ++i) {
        const unsigned flags = input.byte();
        const CString text(withoutNul(input.run(6)).c_str());
        if (flags & 4)
            tokenizer.regWord(text, i + 1);
        else
            tokenizer.reg(text, i + 1, flags & 1, flags & 2);
    }
    tokenizer.setStringIdent(100);
    tokenizer.finalize();
    const std::string text = withoutNul(input.rest());

    CVector<TToken> tokens;
    tokenizer.parse(CString(text.c_str()), tokens);
    std::string joined;
    // Each token's index must equal its position, and the token texts, joined, must give back
    // every byte of the input, none dropped or doubled.
    for (unsigned i = 0; i < tokens.count(); ++i) {
        const TToken* token = tokens.get(i);
        FUZZ_CHECK(token->index == i);
        joined.append(token->text.c_str(), token->text.Length());
    }
    FUZZ_CHECK(joined == text);

    // The character-array overload of parse must cut the same text into as many tokens as the
    // CString overload.
    CArray<char> characters(static_cast<unsigned>(text.size()));
    text.copy(characters.data, text.size());
    characters.data[text.size()] = 0;
    CVector<TToken> again;
    tokenizer.parse(characters, again);
    FUZZ_CHECK(again.count() == tokens.count());
    return 0;
}

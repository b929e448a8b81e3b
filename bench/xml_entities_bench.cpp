// XML entity decoding (every text and attribute value a document loads) and
// encoding (every one a save writes), against the baseline of the earlier
// code kept here: the same pieces appended one at a time to a text that
// reallocates to its exact size on every append.
// - a skill-document text of 2 KB with a few entities, as the viewer's files
//   hold them;
// - a text of 20000 entities among short runs, the shape a fuzzer found.
#include "io/xml/node.h"
#include "string/message.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// Appends the UTF-8 bytes of code and rejects 0, surrogates and anything past U+10FFFF. For
// example, 0xE9 gives 0xC3 0xA9 and 0x41 gives one byte.
bool baselineAppendUtf8(CString& out, unsigned long code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    char bytes[4];
    unsigned n;
    if (code < 0x80) {
        bytes[0] = char(code);
        n = 1;
    } else if (code < 0x800) {
        bytes[0] = char(0xC0 | (code >> 6));
        bytes[1] = char(0x80 | (code & 0x3F));
        n = 2;
    } else if (code < 0x10000) {
        bytes[0] = char(0xE0 | (code >> 12));
        bytes[1] = char(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = char(0x80 | (code & 0x3F));
        n = 3;
    } else {
        bytes[0] = char(0xF0 | (code >> 18));
        bytes[1] = char(0x80 | ((code >> 12) & 0x3F));
        bytes[2] = char(0x80 | ((code >> 6) & 0x3F));
        bytes[3] = char(0x80 | (code & 0x3F));
        n = 4;
    }
    // Builds a new CString for every append, the cost this baseline keeps.
    out += CString(bytes, n);
    return true;
}

// name is the text between '&' and ';'. "#x41" reads as hex 0x41 and "#65" as decimal 65; a bare
// "#" or "#x" is rejected, and only a lowercase x marks hex.
bool baselineNumericReference(const char* name, unsigned length, unsigned long& code) {
    if (length < 2 || name[0] != '#')
        return false;
    const bool hex = name[1] == 'x';
    unsigned i = hex ? 2 : 1;
    if (i == length)
        return false;
    code = 0;
    for (; i < length; ++i) {
        const char c = name[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        code = code * (hex ? 16 : 10) + digit;
        // Checked after every digit, so a long run of digits stops before code can wrap.
        if (code > 0x10FFFF)
            return false;
    }
    return true;
}

CString baselineDecode(const char* text, unsigned length) {
    // The shortest entity, "&lt;", takes 4 bytes, so shorter texts and texts with no '&' are
    // copied whole.
    if (length <= 3 || !std::memchr(text, '&', length))
        return CString(text, length);
    CString out;
    unsigned copiedFrom = 0;
    for (unsigned i = 0; i < length; ++i) {
        if (text[i] != '&')
            continue;
        unsigned semicolon = i + 1;
        // The ';' must come within 9 bytes of the '&', which allows names of up to 8 bytes such as
        // "#x10FFFF"; an '&' with no ';' in reach stays as text.
        while (semicolon < length && semicolon <= i + 1 + 8 && text[semicolon] != ';')
            ++semicolon;
        if (semicolon >= length || text[semicolon] != ';')
            continue;
        const char* name = text + i + 1;
        const unsigned nameLength = semicolon - i - 1;
        static const struct {
            const char* name;
            char c;
        } predefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        CString replacement;
        bool known = false;
        for (const auto& entity : predefined) {
            if (std::strlen(entity.name) == nameLength && std::memcmp(entity.name, name, nameLength) == 0) {
                replacement = CString(entity.c);
                known = true;
            }
        }
        unsigned long code = 0;
        if (!known && baselineNumericReference(name, nameLength, code))
            known = baselineAppendUtf8(replacement, code);
        // Unknown names and invalid code points leave the '&' and its name as they were.
        if (!known)
            continue;
        // For "a&lt;b": '&' is at 1 and ';' at 4, so out gets "a" and then "<", copiedFrom becomes
        // 5, and the tail adds "b".
        out += CString(text + copiedFrom, i - copiedFrom);
        out += replacement;
        // Resumes after the ';', so the characters of a replacement are never scanned again.
        i = semicolon;
        copiedFrom = semicolon + 1;
    }
    out += CString(text + copiedFrom, length - copiedFrom);
    return out;
}

// The texts benchmarked hold no NUL, so the report of one is left out.
CString baselineEncode(const CString& text) {
    const unsigned length = text.Length();
    // Differs from length only when the text holds a NUL.
    const unsigned textLength = unsigned(std::strlen(text.c_str()));
    if (length != textLength)
        ErrMessage(CString("input strlen mismatch (") + CString(length) + " != " + CString(textLength) + ")");
    CString out;
    unsigned copiedFrom = 0;
    const char* p = text.c_str();
    for (unsigned i = 0; i < length; ++i) {
        const char* entity;
        switch (p[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        default:
            continue;
        }
        // For "a<b": the '<' at 1 appends "a" and "&lt;", copiedFrom becomes 2, and the tail adds
        // "b".
        out += CString(p + copiedFrom, i - copiedFrom);
        out += entity;
        copiedFrom = i + 1;
    }
    // Nothing needed escaping, so the input is returned and out is dropped.
    if (!copiedFrom)
        return text;
    out += CString(p + copiedFrom, length - copiedFrom);
    return out;
}

// A skill description as stored: words with an entity every 200 bytes or so.
std::string descriptionText() {
    std::string text;
    // A fixed seed, so every run benchmarks the same text.
    std::mt19937 random(3);
    static const char* const words[] = {
        "Improves ", "the ",   "speed ", "of ",      "hulls ",           "by ", "5% ", "per ",
        "level. ",   "Crews ", "&amp; ", "masters ", "&quot;fast&quot; "};
    // Stops at the first word that brings the text to 2048 bytes or more.
    while (text.size() < 2048)
        text += words[random() % 13];
    return text;
}

// 20000 entities among runs of 0 to 3 letters.
std::string denseText() {
    std::string text;
    std::mt19937 random(4);
    static const char* const entities[] = {"&lt;", "&amp;", "&#x41;", "&quot;"};
    for (int i = 0; i < 20000; ++i) {
        // Runs average 1.5 bytes and entities 5.25, so the text comes to about 135,000 bytes;
        // "&#x41;" exercises the numeric path.
        text.append(random() % 4, 'a');
        text += entities[random() % 4];
    }
    return text;
}

// The decoder is a template argument, so each benchmark calls it directly.
template <CString (*Decode)(const char*, unsigned)>
void decodeText(benchmark::State& state, const std::string& text) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Decode(text.data(), unsigned(text.size())).c_str());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

template <CString (*Encode)(const CString&)>
void encodeText(benchmark::State& state, const std::string& text) {
    // Decoded once outside the loop, so the encoders get raw & < > and quotes to escape.
    // Throughput counts these decoded bytes.
    const CString decoded = XML::decode(text.data(), unsigned(text.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(Encode(decoded).c_str());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(decoded.Length()));
}

// Gives XML::decode the exact function type the decodeText template argument takes.
CString decode(const char* text, unsigned length) {
    return XML::decode(text, length);
}

CString encode(const CString& text) {
    return XML::encode(text);
}

void BM_Decode_Description(benchmark::State& state) {
    decodeText<decode>(state, descriptionText());
}
BENCHMARK(BM_Decode_Description);

void BM_Decode_Description_Baseline_Appends(benchmark::State& state) {
    decodeText<baselineDecode>(state, descriptionText());
}
BENCHMARK(BM_Decode_Description_Baseline_Appends);

void BM_Decode_Dense(benchmark::State& state) {
    decodeText<decode>(state, denseText());
}
BENCHMARK(BM_Decode_Dense)->Unit(benchmark::kMicrosecond);

void BM_Decode_Dense_Baseline_Appends(benchmark::State& state) {
    decodeText<baselineDecode>(state, denseText());
}
BENCHMARK(BM_Decode_Dense_Baseline_Appends)->Unit(benchmark::kMicrosecond);

void BM_Encode_Description(benchmark::State& state) {
    encodeText<encode>(state, descriptionText());
}
BENCHMARK(BM_Encode_Description);

void BM_Encode_Description_Baseline_Appends(benchmark::State& state) {
    encodeText<baselineEncode>(state, descriptionText());
}
BENCHMARK(BM_Encode_Description_Baseline_Appends);

void BM_Encode_Dense(benchmark::State& state) {
    encodeText<encode>(state, denseText());
}
BENCHMARK(BM_Encode_Dense)->Unit(benchmark::kMicrosecond);

void BM_Encode_Dense_Baseline_Appends(benchmark::State& state) {
    encodeText<baselineEncode>(state, denseText());
}
BENCHMARK(BM_Encode_Dense_Baseline_Appends)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

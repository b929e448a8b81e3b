#pragma once
// Shared helpers of the typed configuration tests: files in memory, byte
// texts and the library exception's message.

#include "container/exception.h"
#include "io/typed_config/typed_config.h"
#include "platform/message_box.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace TypedTest {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A temporary binary file holding bytes, positioned at its start.
inline File fileWith(const std::string& bytes) {
    File f(std::tmpfile());
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

// Every byte of the file; the position is left at the end.
inline std::string contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string bytes;
    char chunk[256];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, got);
    return bytes;
}

// Bytes from a list of values, for readable expectations.
inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

// The message of the library exception f throws, "" when it throws none.
template <typename F> std::string thrownMessage(F f) {
    try {
        f();
    } catch (CException* error) {
        std::string message = error->message;
        delete error;
        return message;
    }
    return "";
}

inline std::vector<std::string> capturedTexts() {
    std::vector<std::string> texts;
    for (const Platform::CapturedMessage& m : Platform::capturedMessages())
        texts.push_back(m.text);
    return texts;
}

// A configuration built from lines fed to parseLine.
inline void feed(Config::CConfigFile& file, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        file.parseLine(line);
}

} // namespace TypedTest

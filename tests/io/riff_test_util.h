#pragma once
// Builders for RIFF test files and an independent checker that walks the
// whole layout and describes it, so that every edit can be checked against
// the bytes on disk.

#include <cstdint>
#include <string>

namespace RiffTest {

inline std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

inline std::uint32_t readLe32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

// A chunk with its pad byte.
inline std::string chunk(const std::string& id, const std::string& data) {
    std::string c = id.substr(0, 4) + le32(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2)
        c += '\0';
    return c;
}

inline std::string list(const std::string& body) {
    return chunk("LIST", body);
}

inline std::string riff(const std::string& body, const std::string& formType = "") {
    return "RIFF" + le32(static_cast<std::uint32_t>(formType.size() + body.size())) + formType + body;
}

namespace Detail {
inline bool describe(const std::string& bytes, std::size_t start, std::size_t end, bool zeroPads,
                     std::string& out) {
    std::size_t at = start;
    bool firstChild = true;
    while (at < end) {
        if (end - at < 8)
            return false;
        std::string id = bytes.substr(at, 4);
        std::uint32_t size = readLe32(bytes, at + 4);
        std::size_t dataEnd = at + 8 + size;
        if (dataEnd > end || dataEnd + (size & 1) > end)
            return false;
        if (zeroPads && (size & 1) && bytes[dataEnd] != '\0')
            return false;
        out += firstChild ? "" : ",";
        firstChild = false;
        if (id == "LIST" || id == "RIFF") {
            out += id + "(";
            if (!describe(bytes, at + 8, dataEnd, zeroPads, out))
                return false;
            out += ")";
        } else {
            out += id + ":" + std::to_string(size);
        }
        at = dataEnd + (size & 1);
    }
    return true;
}
} // namespace Detail

// "RIFF[FORM](ID:size,LIST(...))" for a well-formed file whose top size is
// the file length minus 8; "invalid" otherwise. Pads must be zero unless
// zeroPads is false (a shrunk chunk keeps its former byte as the pad).
inline std::string describe(const std::string& bytes, bool zeroPads = true) {
    if (bytes.size() < 8 || bytes.compare(0, 4, "RIFF") != 0 || readLe32(bytes, 4) != bytes.size() - 8)
        return "invalid";
    std::string out = "RIFF";
    std::size_t start = 8;
    if (bytes.size() >= 16) {
        bool formType = true;
        for (int i = 12; i < 16; ++i) {
            char c = bytes[i];
            formType = formType && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ');
        }
        if (formType) {
            out += "[" + bytes.substr(8, 4) + "]";
            start = 12;
        }
    }
    out += "(";
    if (!Detail::describe(bytes, start, bytes.size(), zeroPads, out))
        return "invalid";
    return out + ")";
}

} // namespace RiffTest

#pragma once
// Text log bound to a file name. The file is created (or appended to) by the
// first write only, every write reaches the file at once, each new line is
// indented by one tab per level, and a text may carry a local time stamp.

#include "string/str_class.h"
#include "string/str_stream.h"

#include <array>
#include <cstdint>
#include <cstdio>

// A run of spaces written into a log.
struct SLogIndent {
    unsigned char spaces;
};

SLogIndent indent(unsigned char spaces);

class CLog {
public:
    // Unbound: every write does nothing until open, create or clear.
    CLog();
    // Binds the name; the file is opened by the first write ("wb" when
    // overwrite is set, else "ab").
    CLog(const CString& fileName, bool overwrite);
    virtual ~CLog();

    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Closes the current file and binds a new name. Deferred: the open waits
    // for the first write and the result is true; otherwise opens now and
    // returns whether the file is open.
    bool open(const CString& fileName, bool overwrite, bool deferred);
    bool create(const CString& fileName, bool deferred);
    // Reopens the bound file at once, emptied, in overwrite mode.
    void clear();
    // Closes the file; later writes do nothing until the log is bound again.
    void close();

    // Opens a pending file; true when the file is open.
    bool begin();
    bool isActive() const { return file != nullptr || openPending; }

    void indent() { ++indentLevel; }
    void outdent() {
        if (indentLevel > 0)
            --indentLevel;
    }

    // Writes the text, indenting every line begun in it; true when
    // everything was written.
    bool log(const char* text, bool withTimeStamp = false);
    bool log(const CString& text, bool withTimeStamp = false);

    CLog& operator<<(const char* text);
    CLog& operator<<(const CString& text);
    CLog& operator<<(const StrStream::TNewLine&);
    CLog& operator<<(const SLogIndent& run);

    // Writes the local time as "[2024 March 05. 17:04:09] ". A failed write
    // is fatal.
    void timeStamp();

    static constexpr std::size_t SpaceBufferSize = 256;
    static const std::array<char, SpaceBufferSize> space_buffer;

private:
    bool writeText(const char* text, std::size_t length, bool withTimeStamp);
    bool writeBytes(const char* bytes, std::size_t length);

    bool openPending = false;
    std::FILE* file = nullptr;
    CString fileName;
    std::uint32_t indentLevel = 0;
    bool atLineStart = false;
    bool overwrite = false;
    CString stampFormat;
};

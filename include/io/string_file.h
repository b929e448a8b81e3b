#pragma once
// Commented text files: reads a text file line by line (lines end at CR, LF
// or CR LF), optionally removing "//" and "/* */" comments and collecting
// their texts, and writes text files with CR LF line ends. Every open, buffer
// fill, line and comment removal of the reader is traced to the log
// "stringfile.log" in the working directory.

#include "io/log.h"
#include "string/str_class.h"
#include "string/str_stream.h"
#include "string/string_buffer.h"
#include "string/string_template.h"

#include <cstdint>
#include <cstdio>

namespace StringFile {

// The reader's trace, bound to "stringfile.log" (overwritten by the first
// write of a run). Made on first use.
CLog& logfile();

class CStringFile {
public:
    enum Options : unsigned {
        stripLineComments = 0x01,  // "//" to the end of the line
        stripBlockComments = 0x02, // "/*" to "*/", also across lines
        keepEmptyLines = 0x08,     // return lines left empty
        collectComments = 0x10,    // append removed comment texts to comments
    };

    static constexpr unsigned BufferSize = 4096;

    explicit CStringFile(unsigned options = 0);
    CStringFile(const CString& fileName, unsigned options);
    // Reads the given stream without owning it.
    CStringFile(std::FILE* stream, unsigned options);
    virtual ~CStringFile();

    CStringFile(const CStringFile&) = delete;
    CStringFile& operator=(const CStringFile&) = delete;

    // Opens the file for reading; false when it cannot be opened or is no
    // regular file (a directory, a device, a pipe).
    bool open(const CString& fileName);
    // Reads the stream (rewound to its start) without owning it.
    void assign(std::FILE* stream);
    // Starts reading again from the first line; false when not reading.
    bool reset();
    // Opens the file for writing, created or emptied / created or appended.
    bool create(const CString& fileName);
    bool append(const CString& fileName);
    void close();
    bool isActive() const { return active; }

    // Reads the next line; false when the file holds no further line.
    bool operator>>(CString& line);

    void flush();

    // Writers; they do nothing unless the file was opened for writing. A
    // failed write is fatal.
    CStringFile& operator<<(const char* text);
    CStringFile& operator<<(char c);
    CStringFile& operator<<(const CString& text);
    CStringFile& operator<<(const CStringTemplate<char>& text);
    CStringFile& operator<<(const StrStream::TNewLine&);
    CStringFile& operator<<(const StrStream::TSpace& run);
    CStringFile& operator<<(double value);
    CStringFile& operator<<(float value);
    CStringFile& operator<<(unsigned long value);
    CStringFile& operator<<(long value);
    CStringFile& operator<<(unsigned short value);
    CStringFile& operator<<(short value);
    CStringFile& operator<<(unsigned int value);
    CStringFile& operator<<(int value);
    CStringFile& operator<<(unsigned long long value);
    CStringFile& operator<<(long long value);
    CStringFile& operator<<(unsigned char value);

    // Texts of the comments removed since the previous line was returned,
    // each preceded by one blank (with collectComments).
    CString comments;
    // Number (from 1) of the physical line last returned.
    std::uint32_t lineNumber = 1;
    // A NUL byte stood in the line last returned or in a line skipped just
    // before it. The text of a line ends at a NUL: the bytes after it, up to
    // the line end or the end of that buffer fill, were dropped.
    bool lineHeldNul = false;

private:
    void resetReadState();
    bool fill();
    bool readLine(CString& line);
    void removeComments(CString& line);
    void appendComment(const char* text, std::size_t length);
    void awrite(const void* data, std::size_t size, std::size_t count);
    void closeOwned();

    bool active = false;
    bool writing = false;
    bool reading = false;
    bool inBlockComment = false;
    bool afterCR = false;
    bool ownsFile = true;
    std::FILE* file = nullptr;
    CStringBuffer fragment;  // a line's text from earlier fills
    CStringBuffer collected; // comment texts removed for the next line
    char lineBuffer[BufferSize + 1];
    char* readPos;
    char* dataEnd;
    char* const bufferLimit;
    std::uint32_t options;
};

} // namespace StringFile

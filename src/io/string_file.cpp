#include "io/string_file.h"

#include "container/exception.h"
#include "io/whole_file.h"

#include <cstring>

namespace StringFile {

CLog& logfile() {
    // Never destroyed: the reader may run from other statics during exit.
    static CLog* log = new CLog("stringfile.log", true);
    return *log;
}

namespace {

// The trace texts are only built while the log can take them.
bool tracing() {
    return logfile().isActive();
}

constexpr std::size_t BlankPiece = 16;
const char Blanks[BlankPiece + 1] = "                ";

} // namespace

CStringFile::CStringFile(unsigned optionBits)
    : readPos(lineBuffer), dataEnd(lineBuffer), bufferLimit(lineBuffer + BufferSize), lineCommentStart("//"),
      blockCommentStart("/*"), blockCommentEnd("*/"), options(optionBits) {
    lineBuffer[0] = 0;
}

CStringFile::CStringFile(const CString& fileName, unsigned optionBits) : CStringFile(optionBits) {
    open(fileName);
}

CStringFile::CStringFile(std::FILE* stream, unsigned optionBits) : CStringFile(optionBits) {
    assign(stream);
}

CStringFile::~CStringFile() {
    closeOwned();
}

void CStringFile::closeOwned() {
    if (file && ownsFile) {
        // The last buffered bytes of a written file go out here.
        if (std::fclose(file) != 0 && writing)
            fatal(QUILL_LOCATION, "[fclose(f)==0] evaluates to false");
    }
    file = nullptr;
    active = reading = writing = false;
}

void CStringFile::resetReadState() {
    readPos = dataEnd = lineBuffer;
    lineBuffer[0] = 0;
    fragment = CString();
    inBlockComment = false;
    afterCR = false;
    lineNumber = 0;
}

bool CStringFile::open(const CString& fileName) {
    if (tracing())
        logfile() << (CString("reading '") + fileName + "'") << StrStream::nl;
    closeOwned();
    file = WholeFile::openRegular(fileName.c_str());
    ownsFile = true;
    reading = active = file != nullptr;
    if (file) {
        std::rewind(file);
        resetReadState();
    }
    return file != nullptr;
}

void CStringFile::assign(std::FILE* stream) {
    closeOwned();
    file = stream;
    ownsFile = false;
    active = reading = stream != nullptr;
    if (stream) {
        std::rewind(stream);
        resetReadState();
    }
}

bool CStringFile::reset() {
    if (!reading)
        return false;
    std::rewind(file);
    resetReadState();
    return true;
}

bool CStringFile::create(const CString& fileName) {
    closeOwned();
    file = std::fopen(fileName.c_str(), "wb");
    ownsFile = true;
    active = writing = file != nullptr;
    return file != nullptr;
}

bool CStringFile::append(const CString& fileName) {
    closeOwned();
    file = std::fopen(fileName.c_str(), "ab");
    ownsFile = true;
    active = writing = file != nullptr;
    return file != nullptr;
}

void CStringFile::close() {
    closeOwned();
}

bool CStringFile::fill() {
    if (tracing())
        logfile() << (CString("reached buffer end. reading ") + CString(BufferSize) + " more bytes")
                  << StrStream::nl;
    const std::size_t got = std::fread(lineBuffer, 1, std::size_t(bufferLimit - lineBuffer), file);
    readPos = lineBuffer;
    dataEnd = lineBuffer + got;
    *dataEnd = 0;
    return got > 0;
}

bool CStringFile::operator>>(CString& line) {
    comments = CString();
    lineHeldNul = false;
    if (!reading)
        return false;
    for (;;) {
        if (readPos == dataEnd && !fill()) {
            if (tracing())
                logfile() << "reached end of file. finalizing" << StrStream::nl;
            line = fragment;
            fragment = CString();
            if (line.Length() != 0) {
                ++lineNumber;
                removeComments(line);
            }
            return line.Length() != 0;
        }
        char* p = readPos;
        while (p < dataEnd) {
            const char c = *p;
            if (c == '\n' && afterCR) {
                // Second byte of a CR LF line end.
                afterCR = false;
                readPos = ++p;
                continue;
            }
            if (c == '\r' || c == '\n')
                break;
            // The line's text ends here; what follows in this fill is lost.
            if (c == 0)
                lineHeldNul = true;
            afterCR = false;
            ++p;
        }
        if (p == dataEnd) {
            // The line goes on in the next fill.
            fragment += readPos;
            readPos = dataEnd;
            continue;
        }
        ++lineNumber;
        afterCR = *p == '\r';
        *p = 0;
        if (tracing()) {
            logfile() << (CString("reached end of line: ") + fragment) << StrStream::nl;
            logfile() << (CString("   +") + readPos) << StrStream::nl;
        }
        line = fragment + readPos;
        readPos = p + 1;
        fragment = CString();
        if (line.Length() != 0)
            removeComments(line);
        if (line.Length() != 0 || (options & keepEmptyLines))
            return true;
    }
}

void CStringFile::appendComment(const char* text, std::size_t length) {
    if (!(options & collectComments))
        return;
    comments += ' ';
    comments += CString(text, unsigned(length));
}

void CStringFile::removeComments(CString& line) {
    if (tracing())
        logfile() << (CString("stripping comments of '") + line + "'") << StrStream::nl;
    // Where the comment text starts: after a "/*" opened in this line, or at
    // the start of the line for a comment carried over from earlier lines.
    std::size_t commentText = 0;
    std::size_t start = 0;
    for (;;) {
        if (inBlockComment) {
            const char* text = line.c_str();
            // Searched after its own "/*", so "/*/" does not close itself.
            const char* end = std::strstr(text + commentText, blockCommentEnd.c_str());
            if (!end) {
                appendComment(text + commentText, line.Length() - commentText);
                line = CString(text, unsigned(start));
                break;
            }
            const std::size_t endPos = std::size_t(end - text);
            appendComment(text + commentText, endPos - commentText);
            line = CString(text, unsigned(start)) + CString(text + endPos + blockCommentEnd.Length());
            inBlockComment = false;
        }
        const char* text = line.c_str();
        const char* lineComment =
            (options & stripLineComments) ? std::strstr(text, lineCommentStart.c_str()) : nullptr;
        const char* blockComment =
            (options & stripBlockComments) ? std::strstr(text, blockCommentStart.c_str()) : nullptr;
        if (!lineComment && !blockComment)
            break;
        if (lineComment && (!blockComment || lineComment < blockComment)) {
            const char* after = lineComment + lineCommentStart.Length();
            appendComment(after, std::strlen(after));
            line = CString(text, unsigned(lineComment - text));
            break;
        }
        inBlockComment = true;
        start = std::size_t(blockComment - text);
        commentText = start + blockCommentStart.Length();
    }
    if (tracing())
        logfile() << (CString(" => '") + line + "'") << StrStream::nl;
}

void CStringFile::flush() {
    if (file && std::fflush(file) != 0 && writing)
        fatal(QUILL_LOCATION, "[fflush(f)==0] evaluates to false");
}

void CStringFile::awrite(const void* data, std::size_t size, std::size_t count) {
    if (std::fwrite(data, size, count, file) != count)
        fatal(TCodeLocation("include/io/string_file", "awrite", 23),
              "[fwrite(data,a,b,f)==b] evaluates to false");
}

CStringFile& CStringFile::operator<<(const char* text) {
    if (writing && text)
        awrite(text, 1, std::strlen(text));
    return *this;
}

CStringFile& CStringFile::operator<<(char c) {
    if (writing)
        awrite(&c, 1, 1);
    return *this;
}

CStringFile& CStringFile::operator<<(const CString& text) {
    if (writing)
        awrite(text.c_str(), 1, text.Length());
    return *this;
}

CStringFile& CStringFile::operator<<(const CStringTemplate<char>& text) {
    if (writing)
        awrite(text.c_str(), 1, text.length());
    return *this;
}

CStringFile& CStringFile::operator<<(const StrStream::TNewLine&) {
    if (writing)
        awrite("\r\n", 1, 2);
    return *this;
}

CStringFile& CStringFile::operator<<(const StrStream::TSpace& run) {
    if (!writing || run.count < 1)
        return *this;
    std::size_t remaining = std::size_t(run.count);
    while (remaining > BlankPiece) {
        awrite(Blanks, 1, BlankPiece);
        remaining -= BlankPiece;
    }
    awrite(Blanks, 1, remaining);
    return *this;
}

// Numbers are written in the text the string constructors give them.
CStringFile& CStringFile::operator<<(double value) {
    return *this << CString(value);
}
CStringFile& CStringFile::operator<<(float value) {
    return *this << CString(value);
}
CStringFile& CStringFile::operator<<(unsigned long value) {
    return *this << CString(value);
}
CStringFile& CStringFile::operator<<(long value) {
    return *this << CString(value);
}
CStringFile& CStringFile::operator<<(unsigned short value) {
    return *this << CString(value);
}
CStringFile& CStringFile::operator<<(short value) {
    return *this << CString(value);
}
CStringFile& CStringFile::operator<<(unsigned int value) {
    return *this << CString(value);
}
CStringFile& CStringFile::operator<<(int value) {
    return *this << CString(value);
}
CStringFile& CStringFile::operator<<(unsigned long long value) {
    return *this << CString(value);
}
CStringFile& CStringFile::operator<<(long long value) {
    return *this << CString(value);
}
CStringFile& CStringFile::operator<<(unsigned char value) {
    return *this << int(value);
}

} // namespace StringFile

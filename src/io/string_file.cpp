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
    : fragment(0), collected(0), readPos(lineBuffer), dataEnd(lineBuffer),
      bufferLimit(lineBuffer + BufferSize), options(optionBits) {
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
    fragment.reset();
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
    collected.reset();
    lineHeldNul = false;
    const bool found = reading && readLine(line);
    comments = collected.toString();
    return found;
}

bool CStringFile::readLine(CString& line) {
    for (;;) {
        if (readPos == dataEnd && !fill()) {
            if (tracing())
                logfile() << "reached end of file. finalizing" << StrStream::nl;
            line = fragment.toString();
            fragment.reset();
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
            fragment << readPos;
            readPos = dataEnd;
            continue;
        }
        ++lineNumber;
        afterCR = *p == '\r';
        *p = 0;
        if (tracing()) {
            logfile() << (CString("reached end of line: ") + fragment.toString()) << StrStream::nl;
            logfile() << (CString("   +") + readPos) << StrStream::nl;
        }
        if (fragment.length()) {
            fragment << readPos;
            line = fragment.toString();
            fragment.reset();
        } else {
            line = readPos;
        }
        readPos = p + 1;
        if (line.Length() != 0)
            removeComments(line);
        if (line.Length() != 0 || (options & keepEmptyLines))
            return true;
    }
}

void CStringFile::appendComment(const char* text, std::size_t length) {
    // Comments come from lines read, which hold no NUL.
    if (options & collectComments) {
        collected.write(" ", 1);
        collected.write(text, unsigned(length));
    }
}

namespace {

// The first "//" (with lines) or "/*" (with blocks) in [from, end).
const char* firstMarker(const char* from, const char* end, bool lines, bool blocks) {
    while (end - from >= 2) {
        const char* slash = static_cast<const char*>(std::memchr(from, '/', std::size_t(end - from - 1)));
        if (!slash)
            return nullptr;
        if ((lines && slash[1] == '/') || (blocks && slash[1] == '*'))
            return slash;
        from = slash + 1;
    }
    return nullptr;
}

// The first "*/" in [from, end). A search to the terminator (strstr, as the
// address sanitizer checks it) would read the rest of the line again for
// every comment.
const char* blockCommentEnd(const char* from, const char* end) {
    while (end - from >= 2) {
        const char* star = static_cast<const char*>(std::memchr(from, '*', std::size_t(end - from - 1)));
        if (!star)
            return nullptr;
        if (star[1] == '/')
            return star;
        from = star + 1;
    }
    return nullptr;
}

// The text kept of a line: the last piece is only copied once another one
// follows, so a line that keeps one piece is copied once.
class CKeptText {
public:
    void keep(const char* from, std::size_t count) {
        if (!count)
            return;
        if (pieceLength)
            joined.write(piece, unsigned(pieceLength));
        piece = from;
        pieceLength = count;
    }
    char last() const { return pieceLength ? piece[pieceLength - 1] : joined.terminator(); }
    void dropLast() {
        if (pieceLength)
            --pieceLength;
        else
            joined.erase(joined.length() - 1, 1);
    }
    CString text() {
        if (!joined.length())
            return CString(piece, unsigned(pieceLength));
        joined.write(piece, unsigned(pieceLength));
        return joined.toString();
    }

private:
    CStringBuffer joined{0};
    const char* piece = nullptr;
    std::size_t pieceLength = 0;
};

} // namespace

// Works as if each removed block comment joined the text before it to the
// text after it and the joined line were searched again from its start, in
// one pass: the text kept holds no marker, so a marker of the joined line
// starts at the last character kept or after it.
void CStringFile::removeComments(CString& line) {
    if (tracing())
        logfile() << (CString("stripping comments of '") + line + "'") << StrStream::nl;
    const char* text = line.c_str();
    const std::size_t n = line.Length(); // a line read holds no NUL
    const bool lines = (options & stripLineComments) != 0;
    const bool blocks = (options & stripBlockComments) != 0;
    CKeptText kept;
    bool removed = inBlockComment;
    std::size_t at = 0;          // start of the text not looked at yet
    std::size_t commentFrom = 0; // start of the open block comment's text
    for (;;) {
        if (inBlockComment) {
            const char* close = blockCommentEnd(text + commentFrom, text + n);
            if (!close) {
                appendComment(text + commentFrom, n - commentFrom);
                break;
            }
            appendComment(text + commentFrom, std::size_t(close - text) - commentFrom);
            at = std::size_t(close - text) + 2;
            inBlockComment = false;
        }
        if (kept.last() == '/' && at < n) {
            const bool lineComment = lines && text[at] == '/';
            if (lineComment || (blocks && text[at] == '*')) {
                kept.dropLast();
                if (lineComment) {
                    appendComment(text + at + 1, n - at - 1);
                    break;
                }
                inBlockComment = true;
                commentFrom = at + 1;
                continue;
            }
        }
        const char* marker = firstMarker(text + at, text + n, lines, blocks);
        if (!marker) {
            kept.keep(text + at, n - at);
            break;
        }
        removed = true;
        kept.keep(text + at, std::size_t(marker - text) - at);
        if (marker[1] == '/') {
            appendComment(marker + 2, n - std::size_t(marker - text) - 2);
            break;
        }
        inBlockComment = true;
        commentFrom = std::size_t(marker - text) + 2;
    }
    if (removed)
        line = kept.text();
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

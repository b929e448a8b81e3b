/*
 * Writes text to a log file that is opened only when first needed: the naming constructor and a
 * deferred open or create just record the name and mode, and begin does the fopen at the first
 * write. Each pending open is tried once, so after a failed open or a close every write returns
 * false until open, create or clear is called. Text goes through writeText, which puts one tab per
 * indentLevel at each line start and an optional time stamp before the text. The stream is
 * unbuffered, so each write's result shows at once.
 */
#include "io/log.h"

#include "container/exception.h"

#include <cstring>
#include <ctime>

namespace {

// Builds the array of blanks once; operator<< for SLogIndent copies its runs of spaces out of it.
constexpr std::array<char, CLog::SpaceBufferSize> makeSpaces() {
    std::array<char, CLog::SpaceBufferSize> spaces{};
    for (char& c : spaces)
        c = ' ';
    return spaces;
}

const char* const StampFormat = "[%Y %B %d. %H:%M:%S] ";

} // namespace

const std::array<char, CLog::SpaceBufferSize> CLog::space_buffer = makeSpaces();

SLogIndent indent(unsigned char spaces) {
    return SLogIndent{spaces};
}

CLog::CLog() : stampFormat(StampFormat) {}

CLog::CLog(const CString& name, bool overwriteFile)
    : openPending(true), fileName(name), overwrite(overwriteFile), stampFormat(StampFormat) {}

CLog::~CLog() {
    if (file)
        std::fclose(file);
}

// Without deferred, the file is opened now and begin's result is returned.
bool CLog::open(const CString& name, bool overwriteFile, bool deferred) {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    fileName = name;
    overwrite = overwriteFile;
    openPending = true;
    if (deferred)
        return true;
    return begin();
}

bool CLog::create(const CString& name, bool deferred) {
    return open(name, true, deferred);
}

// Empties the current file by reopening it for overwrite at once, even if it was opened for
// appending.
void CLog::clear() {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    overwrite = true;
    openPending = true;
    begin();
}

void CLog::close() {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    openPending = false;
}

bool CLog::begin() {
    if (file)
        return true;
    if (!openPending)
        return false;
    openPending = false;
    file = std::fopen(fileName.c_str(), overwrite ? "wb" : "ab");
    // Unbuffered: every write reaches the file at once, and a failed write
    // shows in the result of the very fwrite that made it.
    if (file)
        std::setvbuf(file, nullptr, _IONBF, 0);
    return file != nullptr;
}

bool CLog::writeBytes(const char* bytes, std::size_t length) {
    return std::fwrite(bytes, 1, length, file) == length;
}

bool CLog::writeText(const char* text, std::size_t length, bool withTimeStamp) {
    if (!begin())
        return false;
    // At a line start with indentLevel 2, "a\nb" is written as two tabs, "a\n", two tabs, "b";
    // text ending in a newline leaves the next line's tabs already written.
    for (;;) {
        if (atLineStart) {
            for (std::uint32_t level = 0; level < indentLevel; ++level)
                if (!writeBytes("\t", 1))
                    return false;
            atLineStart = false;
        }
        if (withTimeStamp) {
            timeStamp();
            withTimeStamp = false;
        }
        const char* lineEnd = static_cast<const char*>(std::memchr(text, '\n', length));
        if (!lineEnd) {
            if (!writeBytes(text, length))
                return false;
            return std::fflush(file) == 0;
        }
        const std::size_t lineLength = std::size_t(lineEnd - text) + 1;
        if (!writeBytes(text, lineLength))
            return false;
        // The next line's tabs go out now, at the level current now.
        atLineStart = true;
        text += lineLength;
        length -= lineLength;
    }
}

bool CLog::log(const char* text, bool withTimeStamp) {
    if (!text)
        text = "";
    return writeText(text, std::strlen(text), withTimeStamp);
}

bool CLog::log(const CString& text, bool withTimeStamp) {
    return writeText(text.c_str(), text.Length(), withTimeStamp);
}

CLog& CLog::operator<<(const char* text) {
    log(text, false);
    return *this;
}

CLog& CLog::operator<<(const CString& text) {
    log(text, false);
    return *this;
}

// Unlike writeText, this leaves the next line's tabs to the next text written, at the indent level
// in force then.
CLog& CLog::operator<<(const StrStream::TNewLine&) {
    if (!begin())
        return *this;
    writeBytes("\n", 1);
    std::fflush(file);
    atLineStart = true;
    return *this;
}

// Clearing atLineStart means text following the run gets no tabs before it.
CLog& CLog::operator<<(const SLogIndent& run) {
    if (!begin())
        return *this;
    writeBytes(space_buffer.data(), run.spaces);
    std::fflush(file);
    atLineStart = false;
    return *this;
}

void CLog::timeStamp() {
    if (!begin())
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char output[256];
    // strftime gives 0 when the stamp does not fit in 256 bytes; nothing is then written and the
    // check passes.
    const std::size_t len = std::strftime(output, sizeof output, stampFormat.c_str(), &local);
    if (std::fwrite(output, 1, len, file) != len)
        fatal(TCodeLocation("include/io/log", "timeStamp", 98),
              "[fwrite(output,1,len,f)==len] evaluates to false");
}

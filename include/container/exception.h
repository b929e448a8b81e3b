#pragma once
// The error record and its two roads: the guarded throw of a CException*
// for misuse the application may survive, and the fatal road that reports
// through onFatal and ends the process.

#include <atomic>
#include <cstdint>
#include <string>

// Exit status of the fatal road (a failure must not look like success).
constexpr int FatalExitStatus = 70;

struct TCodeLocation {
    const char* file;
    const char* function;
    std::uint32_t line;
    char path[512];     // file with ".." components resolved
    char location[512]; // "line %i of folder/file::function()"

    TCodeLocation(const char* file, const char* function, unsigned line);
};

struct CException : public TCodeLocation {
    char message[2000];
    char text[3000]; // "Exception in <location>\n\"<message>\""

    CException(const char* file, const char* function, unsigned line, const char* message);
    CException(const TCodeLocation& location, const char* message);
    // Any message type offering c_str() and Length() (the library's strings).
    template <typename T>
    CException(const TCodeLocation& location, const T& message) : TCodeLocation(location) {
        copy(message.c_str(), message.Length());
    }

    void copy(const char* message, unsigned length);
    const char* toString() const { return text; }
};

// Hook called by the fatal road before the process ends. The default shows
// the text in a message box captioned "Fatal Error".
using FatalHook = void (*)(const CException&);
extern FatalHook onFatal;

// Set once by the program entry after the application's Main returned.
extern std::atomic<bool> application_shutting_down;

// The fatal road: calls onFatal with the record, then ends the process at
// once with FatalExitStatus, whatever the hook does.
[[noreturn]] void fatalRecord(const CException& error);

template <typename T> [[noreturn]] void fatal(const TCodeLocation& location, const T& message) {
    CException error(location, message);
    fatalRecord(error);
}

// The guarded throw: ends the process quietly (status 0) once the
// application is shutting down, otherwise throws a new CException*.
// The throw sites that must not look at the flag throw directly.
void endQuietlyIfShuttingDown();

[[noreturn]] void guardedThrow(const char* file, const char* function, unsigned line, const char* message);

template <typename T> [[noreturn]] void guardedThrow(const TCodeLocation& location, const T& message) {
    endQuietlyIfShuttingDown();
    throw new CException(location, message);
}

// Message of a failed comparison with its operands:
// "cond (with a='1' and b='2') evaluates to false".
std::string comparisonMessage(const char* condition, const char* const* names, const std::string* values,
                              unsigned count);

namespace ExceptionDetail {
template <typename T> std::string decimal(const T& value) {
    return std::to_string(value);
}
} // namespace ExceptionDetail

#define QUILL_LOCATION TCodeLocation(__FILE__, __func__, __LINE__)

#define QUILL_THROW(message) guardedThrow(QUILL_LOCATION, message)

#define QUILL_ASSERT(condition)                                                                              \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fatal(QUILL_LOCATION, "[" #condition "] evaluates to false");                                    \
    } while (0)

#define QUILL_ASSERT_NOT_NULL(pointer)                                                                       \
    do {                                                                                                     \
        if (!(pointer))                                                                                      \
            fatal(QUILL_LOCATION, "[" #pointer "] evaluates to NULL");                                       \
    } while (0)

#define QUILL_ASSERT_COMPARE1(condition, a)                                                                  \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            const char* names_[] = {#a};                                                                     \
            const std::string values_[] = {ExceptionDetail::decimal(a)};                                     \
            fatal(QUILL_LOCATION, comparisonMessage(#condition, names_, values_, 1).c_str());                \
        }                                                                                                    \
    } while (0)

#define QUILL_ASSERT_COMPARE2(condition, a, b)                                                               \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            const char* names_[] = {#a, #b};                                                                 \
            const std::string values_[] = {ExceptionDetail::decimal(a), ExceptionDetail::decimal(b)};        \
            fatal(QUILL_LOCATION, comparisonMessage(#condition, names_, values_, 2).c_str());                \
        }                                                                                                    \
    } while (0)

#define QUILL_ASSERT_COMPARE3(condition, a, b, c)                                                            \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            const char* names_[] = {#a, #b, #c};                                                             \
            const std::string values_[] = {ExceptionDetail::decimal(a), ExceptionDetail::decimal(b),         \
                                           ExceptionDetail::decimal(c)};                                     \
            fatal(QUILL_LOCATION, comparisonMessage(#condition, names_, values_, 3).c_str());                \
        }                                                                                                    \
    } while (0)

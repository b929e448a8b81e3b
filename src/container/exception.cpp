/*
 * Builds the text of a code location and of an exception, sends fatal errors to a replaceable
 * hook, and throws exceptions unless the application is shutting down. A TCodeLocation normalises
 * its file path, keeps only the folder and file name, and formats a one-line location. CException
 * cuts its message to its buffer and joins it to that location to form the text shown to the user.
 * fatalRecord passes the error to onFatal, a message box by default, and then ends the process.
 * guardedThrow checks the shutdown flag and otherwise throws a heap-allocated exception;
 * comparisonMessage words a failed comparison.
 */
#include "container/exception.h"

#include "platform/message_box.h"
#include "platform/process.h"

#include <cstdio>
#include <cstring>

// The record has fixed-size texts; cutting a long location or message to
// them is intended.
#pragma GCC diagnostic ignored "-Wformat-truncation"

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Copies source into path (at most 511 characters), dropping each ".."
// component together with the component before it.
void resolvePath(const char* source, char* path) {
    // The caller's buffer must hold at least 512 bytes: up to 511 characters and the closing NUL.
    // starts[k] is the output offset where the k-th kept component begins, so a ".." can cut the
    // output back to it. For example, "a/b/../c" records "a/" at 0 and "b/" at 2, the ".."
    // truncates to 2, and "c" gives "a/c".
    const unsigned capacity = 511;
    unsigned out = 0;
    unsigned starts[256];
    unsigned depth = 0;
    const char* p = source;
    while (*p) {
        const char* end = p;
        while (*end && !isSeparator(*end))
            ++end;
        const unsigned componentLength = unsigned(end - p);
        const bool hasSeparator = *end != 0;
        const bool parent = componentLength == 2 && p[0] == '.' && p[1] == '.';
        if (parent && depth > 0) {
            const unsigned start = starts[depth - 1];
            // A ".." that was itself kept is not cancelled, so "../../x" keeps both parent steps.
            const bool previousIsParent = out - start >= 2 && path[start] == '.' && path[start + 1] == '.' &&
                                          (out - start == 2 || isSeparator(path[start + 2]));
            if (!previousIsParent && componentLength) {
                out = start;
                --depth;
                p = hasSeparator ? end + 1 : end;
                continue;
            }
        }
        // Empty components, as between two separators, are copied but not recorded, so a later
        // ".." cuts back past them to the last named component.
        if (componentLength && depth < 256)
            starts[depth++] = out;
        for (const char* c = p; c < end + (hasSeparator ? 1 : 0) && out < capacity; ++c)
            path[out++] = *c;
        p = hasSeparator ? end + 1 : end;
    }
    path[out] = 0;
}

// The folder-and-file part: after the second separator from the end.
const char* folderAndFile(const char* path) {
    const char* end = path + std::strlen(path);
    // For "src/container/exception.cpp" this gives "container/exception.cpp"; a path with fewer
    // than two separators is returned whole.
    unsigned separators = 0;
    for (const char* p = end; p > path; --p)
        if (isSeparator(p[-1]) && ++separators == 2)
            return p;
    return path;
}

void defaultFatal(const CException& error) {
    Platform::messageBox("Fatal Error", error.text, Platform::MessageOk | Platform::MessageIconError);
}

} // namespace

// fatalRecord calls whatever is stored here before it ends the process.
FatalHook onFatal = defaultFatal;
std::atomic<bool> application_shutting_down{false};

TCodeLocation::TCodeLocation(const char* file_, const char* function_, unsigned line_)
    : file(file_), function(function_), line(line_) {
    resolvePath(file ? file : "", path);
    std::snprintf(location, sizeof location, "line %i of %s::%s()", int(line), folderAndFile(path),
                  function ? function : "");
}

CException::CException(const char* file_, const char* function_, unsigned line_, const char* message_)
    : TCodeLocation(file_, function_, line_) {
    copy(message_, unsigned(std::strlen(message_)));
}

CException::CException(const TCodeLocation& location_, const char* message_) : TCodeLocation(location_) {
    copy(message_, unsigned(std::strlen(message_)));
}

// The base constructor has already formatted location, so the full text can be built as soon as
// the message is cut to fit with room for its NUL.
void CException::copy(const char* source, unsigned length) {
    if (length > sizeof message - 1)
        length = sizeof message - 1;
    std::memcpy(message, source, length);
    message[length] = 0;
    std::snprintf(text, sizeof text, "Exception in %s\n\"%s\"", location, message);
}

void fatalRecord(const CException& error) {
    // The hook runs first, so the report is made before terminateNow ends the process with
    // FatalExitStatus.
    onFatal(error);
    Platform::terminateNow(FatalExitStatus);
}

void endQuietlyIfShuttingDown() {
    if (application_shutting_down)
        Platform::exitQuietly();
}

void guardedThrow(const char* file, const char* function, unsigned line, const char* message) {
    // During shutdown the process exits quietly instead of throwing. The exception is thrown as a
    // pointer to a heap object, so a handler catches a CException pointer and becomes its owner.
    endQuietlyIfShuttingDown();
    throw new CException(file, function, line, message);
}

std::string comparisonMessage(const char* condition, const char* const* names, const std::string* values,
                              unsigned count) {
    std::string text = condition;
    text += " (with ";
    // With two values this gives "a<b (with a='1' and b='2') evaluates to false"; with three or
    // more, the values are joined by commas and a final ", and".
    for (unsigned i = 0; i < count; ++i) {
        if (i > 0)
            text += (count > 2 ? (i + 1 == count ? ", and " : ", ") : " and ");
        text += names[i];
        text += "='";
        text += values[i];
        text += "'";
    }
    text += ") evaluates to false";
    return text;
}

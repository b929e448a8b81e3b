/*
 * Picks an image format by file extension, hands loading and saving to it, and lists every
 * extension the known formats accept. The four format objects sit in a fixed table, and each
 * lookup walks that table in order, so if two formats share an extension the earlier one is used.
 * A load without a usable extension tries each format in turn and keeps the first that succeeds. A
 * save without one fails. The extension listings resize the caller's arrays to the total extension
 * count, then throw through guardedThrow if the filled count differs from an array's length.
 */
#include "image/magic.h"

#include "container/exception.h"
#include "image/converter/bmp_format.h"
#include "image/converter/jpeg_format.h"
#include "image/converter/png_format.h"
#include "image/converter/tga_format.h"
#include "platform/ascii.h"

namespace {

// The location the listing's consistency checks report, as users know it.
const char* const listingSource = "E:\\include\\image\\converter\\magic";

// The text after the last '.' at index 1 or later; false when there is none.
bool extensionOf(const CString& fileName, CString& extension) {
    const char* text = fileName.c_str();
    // Walks backwards from the last character and stops before index 0, so a leading dot, as in
    // ".png", gives no extension, while "a.tar.png" yields "png".
    for (std::uint32_t i = fileName.Length(); i-- > 1;) {
        if (text[i] == '.') {
            extension = CString(text + i + 1, fileName.Length() - i - 1);
            return true;
        }
    }
    return false;
}

CImageFormat* findFormat(const char* extension) {
    // The comparison ignores ASCII case, so "PNG" and "png" pick the same format, and the first
    // match in table order is returned.
    for (CImageFormat* format : Magic::format())
        for (unsigned i = 0; i < format->extensions.length(); ++i)
            if (Platform::asciiCompareNoCase(format->extensions[i].c_str(), extension) == 0)
                return format;
    return nullptr;
}

void reportUnsupported(CString* error, const char* extension) {
    if (error)
        *error = CString("Extension not supported: '") + extension + "'";
}

unsigned extensionCount() {
    unsigned count = 0;
    for (CImageFormat* format : Magic::format())
        count += format->extensions.length();
    return count;
}

void checkFilled(unsigned written, unsigned length, const char* arrayName, const char* element,
                 unsigned line) {
    if (written == length)
        return;
    guardedThrow(TCodeLocation(listingSource, "getExtensions", line),
                 CString("Conclusion exception for array '") + arrayName + "', element '" + element + "' (" +
                     CString(written) + "/" + CString(length) + ")");
}

} // namespace

const Magic::FormatTable& Magic::format() {
    // Built on the first call. This order is the lookup order for extensions and the order in
    // which formats are tried when a load has no extension.
    static CImageFormat* const table[formatCount] = {&bitmap(), &jpeg(), &png(), &tga()};
    return table;
}

bool Magic::loadFromFile(CImage& image, const CString& fileName, CString* error) {
    return loadFromFile(image, fileName, nullptr, error);
}

bool Magic::loadFromFile(CImage& image, const CString& fileName, const char* extension, CString* error) {
    CString found;
    // An explicit extension overrides the file name's. The found string lives in this frame
    // because extension may point into it for the rest of the call.
    if (!extension && extensionOf(fileName, found))
        extension = found.c_str();
    if (!extension) {
        for (CImageFormat* format : format())
            if (format->loadFromFile(image, fileName, nullptr))
                return true;
        reportUnsupported(error, "");
        return false;
    }
    CImageFormat* chosen = findFormat(extension);
    if (!chosen) {
        reportUnsupported(error, extension);
        return false;
    }
    if (chosen->loadFromFile(image, fileName, error))
        return true;
    // Puts the chosen format's name in front of whatever text the format left in error.
    if (error)
        *error = chosen->name + ": " + *error;
    return false;
}

bool Magic::saveToFile(const CImage& image, const CString& fileName, CString* error) {
    return saveToFile(image, fileName, nullptr, error);
}

bool Magic::saveToFile(const CImage& image, const CString& fileName, const char* extension, CString* error) {
    CString found;
    if (!extension && extensionOf(fileName, found))
        extension = found.c_str();
    // Unlike loading, saving never tries formats in turn: no extension means no format.
    CImageFormat* chosen = extension ? findFormat(extension) : nullptr;
    if (!chosen) {
        reportUnsupported(error, extension ? extension : "");
        return false;
    }
    return chosen->saveToFile(image, fileName, error);
}

void Magic::getExtensions(CArray<CString>& extensions) {
    const unsigned count = extensionCount();
    // The array is resized only when its length differs, so an array of the right size is reused
    // as is.
    if (extensions.length() != count)
        extensions.resize(count);
    unsigned written = 0;
    // The written < count bound keeps each store inside the resized arrays.
    for (CImageFormat* format : format())
        for (unsigned i = 0; i < format->extensions.length() && written < count; ++i)
            extensions[written++] = format->extensions[i];
    checkFilled(written, extensions.length(), "extensions", "to", 31);
}

void Magic::getExtensions(CArray<CString>& extensions, CArray<CImageFormat*>& formats) {
    const unsigned count = extensionCount();
    if (extensions.length() != count)
        extensions.resize(count);
    if (formats.length() != count)
        formats.resize(count);
    unsigned written = 0;
    for (CImageFormat* format : format())
        for (unsigned i = 0; i < format->extensions.length() && written < count; ++i) {
            extensions[written] = format->extensions[i];
            // formats[k] is the format that lists extensions[k], so the two arrays line up index
            // by index.
            formats[written++] = format;
        }
    checkFilled(written, extensions.length(), "extensions", "sto", 52);
    checkFilled(written, formats.length(), "formats", "fto", 53);
}

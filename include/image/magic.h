#pragma once
// The image-file registry: loads and saves images choosing the format by the
// file name's extension.
//
// The formats, in search order: Windows Bitmap ("bmp"), JPEG ("jpg jpeg"),
// PNG ("png"), TGA ("tga"). They are built on first use, so the registry may
// be used from any static constructor. Nothing is cached between calls.
//
// The extension of a name is what follows its last '.', searched from the
// last character down to the second (a leading dot never counts); a name
// without such a dot has none. Extensions match without regard to ASCII case.

#include "container/array.h"
#include "image/converter/image_format.h"
#include "string/str_class.h"

class CImage;

namespace Magic {

constexpr unsigned formatCount = 4;
using FormatTable = CImageFormat* const[formatCount];

// The four formats in search order.
const FormatTable& format();

// Loads by the file name's extension. A matching format's failure text is
// prefixed with its name and ": ". Without an extension every format is tried
// in order, silently; when none reads the file, or the extension matches no
// format, the text is "Extension not supported: '<extension>'". error may be
// null. After a false result the image content is undefined.
bool loadFromFile(CImage& image, const CString& fileName, CString* error);
// The same with an explicit extension (without dot) used instead of the
// name's when not null.
bool loadFromFile(CImage& image, const CString& fileName, const char* extension, CString* error);

// Saves by extension; the format's failure text is passed on unchanged.
// Without an extension, or without a match, nothing is written.
bool saveToFile(const CImage& image, const CString& fileName, CString* error);
bool saveToFile(const CImage& image, const CString& fileName, const char* extension, CString* error);

// Every extension of every format, formats in table order: bmp, jpg, jpeg,
// png, tga. The array is resized only when its length differs.
void getExtensions(CArray<CString>& extensions);
// The same, with the owning format of each extension at the same index.
void getExtensions(CArray<CString>& extensions, CArray<CImageFormat*>& formats);

} // namespace Magic

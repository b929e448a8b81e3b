#pragma once
// The interface every image-file format implements. Readers check what a
// file declares against the limits of image/image_limits.h.

#include "container/array.h"
#include "image/image_limits.h"
#include "string/str_class.h"

class CImage;

// One image-file format: a display name and the lower-case extensions
// (without dot) that select it. Format objects live for the whole program
// and are never deleted through this interface.
class CImageFormat {
public:
    CString name;
    CArray<CString> extensions;

    // extensionList holds the extensions separated by single blanks.
    CImageFormat(const CString& name, const CString& extensionList);

    // Writes the image to the file. On failure returns false and, when error
    // is given, stores a readable reason in it; an existing file then keeps
    // its bytes.
    virtual bool saveToFile(const CImage& image, const CString& fileName, CString* error) = 0;
    // Reads the file into the image: it is resized and takes the channel
    // count of the file's data; its content type and name stay. On failure
    // returns false with a reason in error (when given); the image may then
    // already be resized and partly written.
    virtual bool loadFromFile(CImage& image, const CString& fileName, CString* error) = 0;

protected:
    ~CImageFormat() = default;
};

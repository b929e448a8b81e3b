/*
 * Stores a format's name and splits its space-separated extension list into extensions.
 */
#include "image/converter/image_format.h"

#include "string/explode.h"

CImageFormat::CImageFormat(const CString& name, const CString& extensionList) : name(name) {
    explode(' ', extensionList, extensions);
}

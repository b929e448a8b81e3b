#include "image/converter/image_format.h"

#include "string/explode.h"

CImageFormat::CImageFormat(const CString& name, const CString& extensionList) : name(name) {
    explode(' ', extensionList, extensions);
}

CString ImageFormatLimits::tooLarge(std::uint64_t width, std::uint64_t height) {
    return CString("Image too large (") + CString(static_cast<unsigned long long>(width)) + "x" +
           CString(static_cast<unsigned long long>(height)) + ")";
}

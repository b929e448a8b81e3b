/*
 * Builds the error texts for refused image sizes, each ending in the dimensions as width x height
 * in parentheses, for example "Image too large (640x480)".
 */
#include "image/image_limits.h"

namespace {

CString sizeText(std::uint64_t width, std::uint64_t height) {
    return CString(static_cast<unsigned long long>(width)) + "x" +
           CString(static_cast<unsigned long long>(height));
}

} // namespace

CString ImageFormatLimits::tooLarge(std::uint64_t width, std::uint64_t height) {
    return "Image too large (" + sizeText(width, height) + ")";
}

CString ImageFormatLimits::noPixels(std::uint64_t width, std::uint64_t height) {
    return "Image has no pixels (" + sizeText(width, height) + ")";
}

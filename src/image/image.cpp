/*
 * Owns one interleaved 8-bit pixel buffer plus width, height and channel count, and keeps the
 * buffer and the geometry in step: every resize checks through byteSize that width*height*channels
 * fits 32 bits before it allocates. Headers store each side as a power-of-two exponent plus flag
 * bits for the content type. The header constructor and applyHeader expand those exponents, and
 * writeHeader rounds sides up and reports whether they were exact. Copying duplicates the buffer,
 * adoptFrom moves it, and replaceBuffer installs a buffer from new[] that later resizes or the
 * destructor free with delete[]. The x,y accessors here do no range check, except getVerified and
 * getNormalVerified.
 */
#include "image/image.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Truncates toward zero into 0..255; NaN gives 0.
unsigned char clampToByte(float value) {
    // Written as !(value > 0) so that NaN also fails the test; e.g. -3 gives 0, 254.9 gives 254,
    // 300 gives 255.
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<unsigned char>(value);
}

// Smallest e with 2^e >= side; 0 for sides 0 and 1.
std::uint8_t ceilLog2(std::uint32_t side) {
    std::uint8_t e = 0;
    // The shift is done in 64 bits so sides above 2^31 still end the loop, at e = 32; e.g. side 5
    // gives 3 and side 8 also gives 3.
    while ((std::uint64_t(1) << e) < side)
        ++e;
    return e;
}

// Expands a stored exponent into a side length; the mask keeps the 32-bit shift defined, so
// exponent 33 yields 2.
std::uint32_t sideFromExponent(std::uint8_t exponent) {
    return std::uint32_t(1) << (exponent & 31);
}

// getContentType reads these bits back (0x80 marks a normal map, 0x40 with it object space), so
// the two round-trip; any other type is stored as Color.
std::uint8_t flagsOf(CImage::ContentType type) {
    switch (type) {
    case CImage::ObjectNormal:
        return 0xC0;
    case CImage::TangentNormal:
        return 0x80;
    default:
        return 0x00;
    }
}

// Zero bytes give a null pointer instead of an empty allocation, so data_ is null for empty
// geometries set through this helper.
unsigned char* allocateBytes(std::uint32_t size) {
    return size ? new unsigned char[size] : nullptr;
}

} // namespace

// The area is formed in 64 bits and compared against the 32-bit limit divided by channels, so the
// check itself cannot overflow; e.g. 65536 x 65536 x 1 is 2^32 and fails. Zero channels succeed
// with result 0, and result is untouched on failure.
bool CImage::byteSize(unsigned int width, unsigned int height, unsigned int channels, std::uint32_t& result) {
    const std::uint64_t area = std::uint64_t(width) * height;
    if (channels && area > 0xFFFFFFFFull / channels)
        return false;
    result = static_cast<std::uint32_t>(area * channels);
    return true;
}

// Maps 0..1 to a byte by truncation: 0.5 gives 127, 1.0 gives 255, and negatives and NaN give 0.
unsigned char CImage::floatToByte(float value) {
    return clampToByte(value * 255.0f);
}

// Maps a normal component from -1..1 to a byte centred on 128: -1 gives 1, 0 gives 128, 1 gives
// 255.
unsigned char CImage::encodeNormal(float component) {
    return clampToByte(component * 127.0f + 128.0f);
}

CImage::CImage() = default;

CImage::CImage(unsigned int width, unsigned int height, unsigned char channels, ContentType type)
    : contentType_(type) {
    std::uint32_t bytes;
    // On overflow the constructor returns before allocating or storing any geometry.
    if (!byteSize(width, height, channels, bytes))
        return;
    data_ = allocateBytes(bytes);
    width_ = width;
    height_ = height;
    channels_ = channels;
}

// Sides come from the exponents, so an image built from a header always has power-of-two sides.
CImage::CImage(const THeader& header) : contentType_(getContentType(header)) {
    const std::uint32_t width = sideFromExponent(header.widthExponent);
    const std::uint32_t height = sideFromExponent(header.heightExponent);
    std::uint32_t bytes;
    if (!byteSize(width, height, header.channelCount, bytes))
        return;
    data_ = allocateBytes(bytes);
    width_ = width;
    height_ = height;
    channels_ = header.channelCount;
}

CImage::CImage(const CImage& other)
    : width_(other.width_), height_(other.height_), channels_(other.channels_),
      contentType_(other.contentType_), name_(other.name_) {
    // Deep copy: the new object gets its own buffer with the same bytes.
    const std::uint32_t bytes = other.size();
    data_ = allocateBytes(bytes);
    if (bytes)
        std::memcpy(data_, other.data_, bytes);
}

CImage::~CImage() {
    delete[] data_;
}

CImage& CImage::operator=(const CImage& other) {
    if (&other == this)
        return *this;
    contentType_ = other.contentType_;
    name_ = other.name_;
    // setSize keeps the existing buffer when the byte count is unchanged and otherwise allocates
    // an uninitialised one, which the memcpy then fills.
    setSize(other.width_, other.height_, other.channels_);
    if (data_)
        std::memcpy(data_, other.data_, size());
    return *this;
}

// A null source leaves the image unchanged.
void CImage::readFrom(const CImage* other) {
    if (other)
        *this = *other;
}

// Returns a heap copy that the caller must delete.
CImage* CImage::duplicate() const {
    return new CImage(*this);
}

// Moves buffer ownership without copying. other's pointer, name, width and height are cleared, so
// its size() becomes 0 and its destructor frees nothing. Its channel count and content type stay
// as they were.
void CImage::adoptFrom(CImage& other) {
    if (&other == this)
        return;
    delete[] data_;
    contentType_ = other.contentType_;
    name_ = other.name_;
    width_ = other.width_;
    height_ = other.height_;
    channels_ = other.channels_;
    data_ = other.data_;
    other.name_ = CString();
    other.width_ = 0;
    other.height_ = 0;
    other.data_ = nullptr;
}

unsigned int CImage::size() const {
    return width_ * height_ * channels_; // fits: every geometry is checked when set
}

// On overflow it returns false with geometry and buffer untouched. Contents are not converted: a
// new byte count gives an uninitialised buffer, and an equal one reuses the old bytes under the
// new shape, e.g. 4x2x1 resized to 2x4x1.
bool CImage::setSize(unsigned int width, unsigned int height, unsigned char channels) {
    std::uint32_t bytes;
    if (!byteSize(width, height, channels, bytes))
        return false;
    if (bytes != size()) {
        // The new buffer is allocated before the old one is freed, so a throwing allocation leaves
        // the image as it was.
        unsigned char* fresh = allocateBytes(bytes);
        delete[] data_;
        data_ = fresh;
    }
    width_ = width;
    height_ = height;
    channels_ = channels;
    return true;
}

// Takes ownership of data, which must come from new[] and must hold width*height*channels bytes;
// no size check is made here.
void CImage::replaceBuffer(unsigned char* data, unsigned int width, unsigned int height,
                           unsigned char channels) {
    delete[] data_;
    data_ = data;
    width_ = width;
    height_ = height;
    channels_ = channels;
}

// The content type changes only when the resize succeeds.
bool CImage::applyHeader(const THeader& header) {
    if (!setSize(sideFromExponent(header.widthExponent), sideFromExponent(header.heightExponent),
                 header.channelCount))
        return false;
    contentType_ = getContentType(header);
    return true;
}

void CImage::clear() {
    if (data_)
        std::memset(data_, 0, size());
}

// Copies exactly size() bytes, so source must hold a full image of the current geometry.
void CImage::read(const unsigned char* source) {
    if (data_ && source)
        std::memcpy(data_, source, size());
}

// Values outside the enum give "Unknown".
const char* CImage::contentTypeString(ContentType type) {
    switch (type) {
    case Color:
        return "Color";
    case ObjectNormal:
        return "ObjectNormal";
    case TangentNormal:
        return "TangentNormal";
    }
    return "Unknown";
}

// An unlisted type leaves the name part empty, and only the geometry in parentheses follows.
CString CImage::toString() const {
    CString text;
    switch (contentType_) {
    case Color:
        text = "ColorMap";
        break;
    case ObjectNormal:
        text = "ObjectSpaceNormalMap";
        break;
    case TangentNormal:
        text = "TangentSpaceNormalMap";
        break;
    }
    text += " (";
    text += CString(width_);
    text += "*";
    text += CString(height_);
    text += "*";
    text += CString(unsigned(channels_));
    text += ")";
    return text;
}

// Always fills every field, rounding each side up to a power of two, but returns true only when
// both sides are nonzero exact powers; e.g. width 100 stores exponent 7 (128) and returns false.
bool CImage::writeHeader(THeader& header) const {
    header.widthExponent = ceilLog2(width_);
    header.heightExponent = ceilLog2(height_);
    header.channelCount = channels_;
    header.flags = flagsOf(contentType_);
    return width_ && height_ && std::uint64_t(width_) == (std::uint64_t(1) << header.widthExponent) &&
           std::uint64_t(height_) == (std::uint64_t(1) << header.heightExponent);
}

CImage::THeader CImage::getHeader() const {
    THeader header{};
    // The validity result is dropped, so a non-power-of-two image yields a header for the
    // rounded-up size.
    writeHeader(header);
    return header;
}

// E.g. flags 0xC0 give ObjectNormal and 0x80 gives TangentNormal, while 0x40 alone gives Color
// because bit 0x80 is tested first.
CImage::ContentType CImage::getContentType(const THeader& header) {
    if (!(header.flags & 0x80))
        return Color;
    return (header.flags & 0x40) ? ObjectNormal : TangentNormal;
}

// Keeps the first min(old, new) channels of each pixel. The fill modes write the enum's own value
// as the byte, ChannelCopyLast repeats the last old channel (RGB to RGBA copies blue into alpha),
// and other modes leave new channels uninitialised. Zero or unchanged counts and overflowing sizes
// do nothing.
void CImage::setChannels(unsigned char count, eChannelAppend mode) {
    const unsigned int old = channels_;
    if (count == 0 || count == old)
        return;
    // With no old channels there is no last channel to copy, and from[old - 1] would read before
    // the pixel.
    if (old == 0 && mode == ChannelCopyLast)
        mode = ChannelUndefined;
    std::uint32_t bytes;
    if (!byteSize(width_, height_, count, bytes))
        return;
    unsigned char* fresh = allocateBytes(bytes);
    const std::size_t pixels = std::size_t(width_) * height_;
    const unsigned int kept = old < count ? old : count;
    const bool fillByte = mode == ChannelZero || mode == ChannelHalf || mode == ChannelFull;
    for (std::size_t p = 0; p < pixels; ++p) {
        const unsigned char* from = data_ + p * old;
        unsigned char* to = fresh + p * count;
        if (kept)
            std::memcpy(to, from, kept);
        if (count > old) {
            if (fillByte)
                std::memset(to + old, static_cast<unsigned char>(mode), count - old);
            else if (mode == ChannelCopyLast)
                std::memset(to + old, from[old - 1], count - old);
        }
    }
    // The old buffer is freed only here, after every pixel has been copied out of it.
    replaceBuffer(fresh, width_, height_, count);
}

// Uses the first channel of an equally sized image as alpha; a null, channelless or mismatched
// source changes nothing. Channels past four are dropped by the resize.
void CImage::appendAlpha(const CImage* alpha) {
    if (!alpha || alpha->channels_ < 1 || alpha->width_ != width_ || alpha->height_ != height_)
        return;
    const unsigned int old = channels_;
    setChannels(4, ChannelUndefined);
    // setChannels can refuse, e.g. on size overflow, so the loop runs only on a real 4-channel
    // buffer.
    if (channels_ != 4)
        return;
    const std::size_t pixels = std::size_t(width_) * height_;
    for (std::size_t p = 0; p < pixels; ++p) {
        unsigned char* to = data_ + p * 4;
        // A grey image (with or without alpha) becomes grey RGB, so no colour
        // channel is left unwritten.
        if (old < 3)
            to[1] = to[2] = to[0];
        to[3] = alpha->data_[p * alpha->channels_];
    }
}

// Takes ownership of alpha and deletes it on return, including when appendAlpha rejects it.
void CImage::appendAlphaAndDelete(CImage* alpha) {
    std::unique_ptr<CImage> owned(alpha);
    appendAlpha(alpha);
}

// Only RGB images gain an alpha channel, filled with the ChannelFull byte.
void CImage::dummyAlpha() {
    if (channels_ == 3)
        setChannels(4, ChannelFull);
}

// An out-of-range channel is ignored.
void CImage::setChannel(unsigned char channel, unsigned char value) {
    if (channel >= channels_)
        return;
    const std::size_t pixels = std::size_t(width_) * height_;
    for (std::size_t p = 0; p < pixels; ++p)
        data_[p * channels_ + channel] = value;
}

void CImage::setChannel(unsigned int x, unsigned int y, unsigned char channel, unsigned char value) {
    // No range check on x, y or channel.
    pixel(x, y)[channel] = value;
}

void CImage::set(unsigned int x, unsigned int y, const unsigned char* values) {
    // Copies channels_ bytes, so values must hold a full pixel.
    if (values && channels_)
        std::memcpy(pixel(x, y), values, channels_);
}

// Writes at most four channels: channels past four keep their values, and fewer channels take a
// prefix of r, g, b, a.
void CImage::set(unsigned int x, unsigned int y, unsigned char r, unsigned char g, unsigned char b,
                 unsigned char a) {
    unsigned char* p = pixel(x, y);
    const unsigned char values[4] = {r, g, b, a};
    for (unsigned int c = 0; c < channels_ && c < 4; ++c)
        p[c] = values[c];
}

void CImage::set(unsigned int x, unsigned int y, const float* values) {
    if (!values)
        return;
    unsigned char* p = pixel(x, y);
    for (unsigned int c = 0; c < channels_; ++c)
        p[c] = floatToByte(values[c]);
}

// Fewer values than channels repeat the last one: count 1 on RGBA writes (v, v, v, v), and count 2
// writes (v0, v1, v1, v1).
void CImage::set(unsigned int x, unsigned int y, const unsigned char* values, unsigned char count) {
    if (!values || !count || !channels_)
        return;
    if (count > channels_)
        count = channels_;
    unsigned char* p = pixel(x, y);
    for (unsigned int c = 0; c < channels_; ++c)
        p[c] = values[c < count ? c : count - 1];
}

void CImage::set(unsigned int x, unsigned int y, const float* values, unsigned char count) {
    if (!values || !count || !channels_)
        return;
    if (count > channels_)
        count = channels_;
    unsigned char* p = pixel(x, y);
    for (unsigned int c = 0; c < channels_; ++c)
        p[c] = floatToByte(values[c < count ? c : count - 1]);
}

void CImage::blend(unsigned int x, unsigned int y, const unsigned char* values, unsigned char alpha) {
    blend(x, y, values, alpha, channels_);
}

// Integer lerp per channel that truncates: current 0, value 255 and alpha 128 give 32640/255 =
// 128. Alpha 0 keeps the pixel and 255 replaces it.
void CImage::blend(unsigned int x, unsigned int y, const unsigned char* values, unsigned char alpha,
                   unsigned char count) {
    if (!values)
        return;
    if (count > channels_)
        count = channels_;
    unsigned char* p = pixel(x, y);
    for (unsigned int c = 0; c < count; ++c)
        p[c] = static_cast<unsigned char>((unsigned(p[c]) * (255u - alpha) + unsigned(values[c]) * alpha) /
                                          255u);
}

void CImage::blend(unsigned int x, unsigned int y, const float* values, float alpha) {
    blend(x, y, values, alpha, channels_);
}

// values and alpha are 0..1. The added part is truncated on its own before the sum is clamped;
// e.g. pixel 100, value 0.5 and alpha 0.5 give 50 + 63 = 113.
void CImage::blend(unsigned int x, unsigned int y, const float* values, float alpha, unsigned char count) {
    if (!values)
        return;
    if (count > channels_)
        count = channels_;
    unsigned char* p = pixel(x, y);
    for (unsigned int c = 0; c < count; ++c) {
        const float added = std::trunc(values[c] * alpha * 255.0f);
        p[c] = clampToByte(float(p[c]) * (1.0f - alpha) + added);
    }
}

// Only the first three channels are encoded; images with fewer than three channels are ignored.
void CImage::setNormal(unsigned int x, unsigned int y, const float* normal) {
    if (!normal || channels_ < 3)
        return;
    unsigned char* p = pixel(x, y);
    for (unsigned int c = 0; c < 3; ++c)
        p[c] = encodeNormal(normal[c]);
}

void CImage::getNormal(unsigned int x, unsigned int y, float* normal) const {
    // Unchecked: this assumes at least three channels and an in-range pixel.
    const unsigned char* p = pixel(x, y);
    for (unsigned int c = 0; c < 3; ++c)
        normal[c] = decodeNormal(p[c]);
}

bool CImage::getNormalVerified(unsigned int x, unsigned int y, float* normal) const {
    if (x >= width_ || y >= height_ || channels_ < 3 || !normal)
        return false;
    getNormal(x, y, normal);
    return true;
}

const unsigned char* CImage::getVerified(unsigned int x, unsigned int y) const {
    if (x >= width_ || y >= height_ || !channels_)
        return nullptr;
    return pixel(x, y);
}

// Channel c goes into bits 8c..8c+7, e.g. bytes (10, 20, 30) with count 3 give 0x1E140A. At most
// four channels are packed, and missing ones read as zero.
std::uint32_t CImage::getFused(unsigned int x, unsigned int y, unsigned char count) const {
    unsigned int n = count < channels_ ? count : channels_;
    if (n > 4)
        n = 4;
    const unsigned char* p = pixel(x, y);
    std::uint32_t fused = 0;
    for (unsigned int c = 0; c < n; ++c)
        fused |= std::uint32_t(p[c]) << (8 * c);
    return fused;
}

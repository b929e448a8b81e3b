#pragma once
// The in-memory raster image: width x height pixels of 1 to 4 interleaved
// 8-bit channels, rows stored bottom row first and packed without gaps, so
// the buffer has the row order of OpenGL textures and frame-buffer reads.
//
// Ownership: the image owns its pixel buffer (null exactly when the byte size
// width x height x channels is 0). Any operation that changes the geometry
// may replace the buffer; pointers from getData() or getVerified() stay valid
// only until then. Operations that hand out a new image (duplicate,
// extractChannels) give the caller ownership; appendAlphaAndDelete takes
// ownership of its argument.
//
// Sizes: the byte size always fits in unsigned 32 bits. A geometry whose byte
// size would not fit is refused: the operation leaves the image as it was
// (constructors give an empty 0 x 0 image) and the bool forms return false.
//
// Normal maps (content type other than Color) hold a unit vector in
// channels 0 to 2, each component n stored as trunc(n x 127 + 128) and read
// back as (b - 128) / 127.
//
// Pixel accessors do not check coordinates or channel numbers unless their
// comment says so: x < width, y < height and channel < channels are the
// caller's duty. An image is used by one thread at a time.

#include "string/str_class.h"

#include <cstdint>

class CImage {
public:
    enum ContentType : std::int32_t { Color = 0, ObjectNormal = 1, TangentNormal = 2 };

    // How setChannels fills the channels it adds. Zero, Half and Full are the
    // fill bytes themselves; any value other than these five leaves the added
    // channels unwritten.
    enum eChannelAppend : unsigned char {
        ChannelZero = 0,
        ChannelCopyLast = 1,
        ChannelUndefined = 2,
        ChannelHalf = 128,
        ChannelFull = 255
    };

    // How draw combines a source byte s with a destination byte d.
    enum eImageCombiner : std::int32_t {
        CombineReplace = 0,
        CombineAlphaBlend = 1, // by the source alpha; Replace for sources without 4 channels
        CombineMultiply = 2,   // d x s / 255
        CombineScreen = 3,     // 255 - (255 - d)(255 - s) / 255
        CombineAddAlpha = 4,   // d + s x source alpha, saturated; Add without 4 channels
        CombineAdd = 5         // d + s, saturated
    };

    // 8-byte header of a power-of-two image, stored byte for byte at the
    // start of every texture field. flags: bit 7 normal map, bit 6 object
    // space, bits 5..0 the field's codec (never set by the image).
    struct THeader {
        std::uint32_t checksum; // little-endian; never touched by the image
        std::uint8_t widthExponent;
        std::uint8_t heightExponent;
        std::uint8_t channelCount;
        std::uint8_t flags;
    };

    // 0 x 0, 3 channels, no buffer, Color, empty name.
    CImage();
    // Uninitialised buffer of width x height x channels bytes.
    CImage(unsigned int width, unsigned int height, unsigned char channels, ContentType type);
    // Sides 1 << (exponent mod 32), channels and content type from the header;
    // uninitialised buffer.
    explicit CImage(const THeader& header);
    CImage(const CImage& other);
    virtual ~CImage();

    // Copies content type, name, geometry (buffer rule of setSize) and pixels.
    CImage& operator=(const CImage& other);
    // Same as assignment from *other.
    void readFrom(const CImage* other);
    // A new heap copy; the caller owns it.
    CImage* duplicate() const;
    // Frees this buffer and takes over other's content type, name, geometry
    // and buffer. Other is left 0 x 0 without buffer and with an empty name,
    // keeping its channel count and content type. Nothing for other == this.
    void adoptFrom(CImage& other);

    // Sets the geometry. The buffer is replaced by a new uninitialised one
    // only when the byte size changes (none for size 0); otherwise its bytes
    // stay and are read with the new geometry. Content type and name stay.
    // Returns false, changing nothing, when the byte size would not fit in
    // 32 bits.
    bool setSize(unsigned int width, unsigned int height, unsigned char channels);
    bool setDimension(unsigned int width, unsigned int height, unsigned char channels) {
        return setSize(width, height, channels);
    }
    bool setDimensions(unsigned int width, unsigned int height, unsigned char channels) {
        return setSize(width, height, channels);
    }
    // Geometry from the header by the rule of setSize, content type from its
    // flags; the name stays. False, changing nothing, when the size is refused.
    bool applyHeader(const THeader& header);
    // Sets every byte to 0.
    void clear();
    // Copies size() bytes from source into the buffer.
    void read(const unsigned char* source);

    unsigned int getWidth() const { return width_; }
    unsigned int width() const { return width_; }
    unsigned int getHeight() const { return height_; }
    unsigned int height() const { return height_; }
    unsigned char getChannels() const { return channels_; }
    unsigned char channels() const { return channels_; }
    // The height for a nonzero axis, else the width.
    unsigned int getDimension(unsigned char axis) const { return axis ? height_ : width_; }
    unsigned int dimension(unsigned char axis) const { return getDimension(axis); }
    ContentType getContentType() const { return contentType_; }
    ContentType contentType() const { return contentType_; }
    void setContentType(ContentType type) { contentType_ = type; }
    unsigned char* getData() { return data_; }
    const unsigned char* getData() const { return data_; }
    // The byte size width x height x channels.
    unsigned int size() const;
    // The name is copied with the image and set by nothing else here.
    const CString& getName() const { return name_; }
    void setName(const CString& name) { name_ = name; }

    // "Color", "ObjectNormal", "TangentNormal", or "Unknown" for other values.
    const char* contentTypeString() const { return contentTypeString(contentType_); }
    const char* getContentTypeString() const { return contentTypeString(contentType_); }
    static const char* contentTypeString(ContentType type);
    static const char* getContentTypeString(ContentType type) { return contentTypeString(type); }
    // "ColorMap (256*128*4)"; the kind word is left out for unknown types.
    CString toString() const;

    // Writes bytes 4..7 of the header (exponents are ceil(log2(side)), 0 for
    // sides 0 and 1), leaving the checksum. True exactly when both sides are
    // powers of two.
    bool writeHeader(THeader& header) const;
    // A header filled by writeHeader; its checksum is 0.
    THeader getHeader() const;
    static ContentType getContentType(const THeader& header);
    static ContentType contentType(const THeader& header) { return getContentType(header); }

    // Changes the channel count of every pixel, keeping the first
    // min(old, count) channels and filling added ones by mode. Nothing for
    // count 0, the current count, or a byte size that would not fit.
    void setChannels(unsigned char count, eChannelAppend mode);
    // When alpha has a channel and this image's width and height, makes this
    // image RGBA with alpha's channel 0 as channel 3. A grey image (1 or 2
    // channels) becomes grey RGB first. Otherwise nothing.
    void appendAlpha(const CImage* alpha);
    // appendAlpha, then deletes alpha in every case.
    void appendAlphaAndDelete(CImage* alpha);
    // RGB images get a fourth channel of 255; others stay.
    void dummyAlpha();
    // Sets one channel of every pixel; nothing when channel >= channels.
    void setChannel(unsigned char channel, unsigned char value);

    // Single pixels. Float values are taken as 0..1 and stored as
    // trunc(v x 255), clamped to the byte range.
    void setChannel(unsigned int x, unsigned int y, unsigned char channel, unsigned char value);
    // Copies channels bytes; nothing for null.
    void set(unsigned int x, unsigned int y, const unsigned char* pixel);
    // Writes r, g, b, a into the channels the image has.
    void set(unsigned int x, unsigned int y, unsigned char r, unsigned char g, unsigned char b,
             unsigned char a);
    void set(unsigned int x, unsigned int y, const float* values);
    // Channels 0..count-1 from pixel, further channels repeat pixel[count-1].
    // Nothing for null or count 0; a count above the channel count is cut.
    void set(unsigned int x, unsigned int y, const unsigned char* pixel, unsigned char count);
    void set(unsigned int x, unsigned int y, const float* values, unsigned char count);
    // old x (255 - alpha) + pixel x alpha, divided by 255 (truncated).
    void blend(unsigned int x, unsigned int y, const unsigned char* pixel, unsigned char alpha);
    void blend(unsigned int x, unsigned int y, const unsigned char* pixel, unsigned char alpha,
               unsigned char count);
    // trunc(old x (1 - alpha) + trunc(value x alpha x 255)).
    void blend(unsigned int x, unsigned int y, const float* values, float alpha);
    void blend(unsigned int x, unsigned int y, const float* values, float alpha, unsigned char count);
    // Encodes the normal into channels 0..2 (components clamped to -1..1);
    // nothing for null or fewer than 3 channels.
    void setNormal(unsigned int x, unsigned int y, const float* normal);
    // Decodes channels 0..2; the image has at least 3 channels.
    void getNormal(unsigned int x, unsigned int y, float* normal) const;
    // False, writing nothing, outside the image or below 3 channels.
    bool getNormalVerified(unsigned int x, unsigned int y, float* normal) const;
    // The pixel's first byte, or null outside the image or without channels.
    const unsigned char* getVerified(unsigned int x, unsigned int y) const;
    // Up to 4 channel bytes packed little-endian (channel 0 in bits 0..7);
    // the count is cut to the channel count.
    std::uint32_t getFused(unsigned int x, unsigned int y, unsigned char count) const;

    // Editing. Flips and turns of normal maps (content type other than Color,
    // at least 3 channels) also mirror or turn the stored vectors; channels
    // from 3 on move with their pixel. A normal map of fewer than 3 channels
    // is not flipped, and is turned like a colour image.
    void flipHorizontal();
    void flipVertical();
    // Quarter turns replace the buffer; width and height swap.
    void rotate90CW();
    void rotate90CCW();

    // Rectangle with its lower left corner at (x, y), w x h pixels, rows
    // packed bottom first in out/in. False, doing nothing, when it does not
    // lie inside the image; true otherwise (also when empty). Floats are
    // byte / 255 out and trunc(v x 255), clamped, in.
    bool exportRectangle(unsigned int x, unsigned int y, unsigned int w, unsigned int h,
                         unsigned char* out) const;
    bool exportRectangle(unsigned int x, unsigned int y, unsigned int w, unsigned int h, float* out) const;
    bool importRectangle(unsigned int x, unsigned int y, unsigned int w, unsigned int h,
                         const unsigned char* in);
    bool importRectangle(unsigned int x, unsigned int y, unsigned int w, unsigned int h, const float* in);

    // Combines source into this image with source pixel (0, 0) on (x, y),
    // clipped to this image, over min(this, source) channels. A Replace onto
    // more channels repeats the source's last shared channel. Nothing for a
    // null source, an empty overlap or an unknown mode.
    void draw(const CImage* source, unsigned int x, unsigned int y, eImageCombiner mode);
    void paint(const CImage* source, unsigned int x, unsigned int y, eImageCombiner mode) {
        draw(source, x, y, mode);
    }

    // Fills channels 0..3 (those the image has) with r, g, b, a.
    void fill(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    // Pseudo-random values from low to high inclusive (either order) from the
    // library's one 15-bit sequence; nothing when channel >= channels.
    void noiseFillChannel(unsigned char channel, unsigned char low, unsigned char high);
    // A new Color image of channels first..first+count-1, owned by the caller;
    // null for count 0 or a range past the channel count.
    CImage* extractChannels(unsigned char first, unsigned char count) const;
    // Exchanges two channels of every pixel; nothing when either is out of range.
    void swapChannels(unsigned char a, unsigned char b);

    // Scaling. Averages are floor((a + b) / 2) and floor((a + b + c + d) / 4)
    // per byte; a normal map of exactly 3 channels averages its decoded
    // vectors and normalises the sum instead ((1, 0, 0) for a near-zero sum).
    // Every size change replaces the buffer. A result whose byte size would
    // not fit in 32 bits is refused: the operation changes nothing.

    // Halve one or both sides (an odd side loses its last column or row);
    // false, changing nothing, for a side below 2.
    bool scaleXHalf();
    bool scaleYHalf();
    bool scaleHalf();
    // Double one side, new columns/rows averaging their neighbours and the
    // last one repeating; nothing for a side of 0.
    void scaleXDouble();
    void scaleYDouble();
    // Doubles both sides by byte averaging whatever the content type; an
    // image with a side of 0 only has both numbers doubled.
    void scaleDouble();
    // Doubles, then halves, towards width x height; true when reached exactly.
    // False without change for an empty image or a target side of 0.
    bool scaleTo(unsigned int width, unsigned int height);
    // Brings the image to exactly width x height: power-of-two steps first,
    // then weighted box sampling. Nothing for a target side of 0.
    void resample(unsigned int width, unsigned int height);
    // Weighted average over the box (x0, y0)-(x1, y1) in coordinates
    // normalised to 0..1, one byte per channel into out (0 when no pixel lies
    // in the box). The box has x0 < x1 and y0 < y1.
    void getCube(float x0, float y0, float x1, float y1, unsigned char* out) const;
    // The same for a normal map of at least 3 channels: the normalised
    // weighted sum of the normals, encoded into out[0..2].
    void getNormalCube(float x0, float y0, float x1, float y1, unsigned char* out) const;

    // Height fields. blurChannel replaces one channel by its disc-weighted
    // average within radius (weights 1 - d^2 / radius^2), tiling the image
    // when wrap is set and leaving outside pixels out otherwise; every value
    // is computed from the unblurred channel. Nothing for channel >= channels
    // or radius <= 0. The kernel reach is at most the longer side.
    void blurChannel(unsigned char channel, float radius, bool wrap);
    // Fills target (3 channels, TangentNormal, its name kept) with the
    // normals of this image's channel by central differences; the last
    // channel when channel >= channels. Borders tile with wrap, else clamp.
    // Nothing for an image without channels or a target size that is refused.
    // Target may be this image.
    void toNormalMap(CImage& target, float strength, bool wrap, unsigned char channel) const;

    // Colour-map form (palette, then a quadtree of palette ids) of a square
    // image whose side is a power of two of at least 64. compress writes at most length bytes
    // and returns the count, or -1 (buffer content then undefined). search
    // tries every smallest-block exponent; otherwise exponent (0..7) is used.
    int compress(void* buffer, unsigned int length, bool search, unsigned char exponent) const;
    // Overwrites the pixels of an image whose geometry is already set from a
    // form of length bytes. True when every pixel was restored from a form
    // of exactly that length. Otherwise false, with the faults shown as
    // error messages; pixels whose id is missing or invalid keep their bytes.
    bool decompress(const void* data, unsigned int length);

    // Normal byte codec shared by every operation on normal maps.
    static unsigned char encodeNormal(float component);
    static float decodeNormal(unsigned char byte) { return (float(byte) - 128.0f) / 127.0f; }
    // trunc(v x 255) clamped to 0..255 (NaN gives 0).
    static unsigned char floatToByte(float value);

private:
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint8_t channels_ = 3;
    unsigned char* data_ = nullptr;
    ContentType contentType_ = Color;
    CString name_;

    // Byte size of a geometry, or false when it does not fit in 32 bits.
    static bool byteSize(unsigned int width, unsigned int height, unsigned int channels,
                         std::uint32_t& result);
    unsigned char* pixel(unsigned int x, unsigned int y) {
        return data_ + (std::size_t(x) + std::size_t(y) * width_) * channels_;
    }
    const unsigned char* pixel(unsigned int x, unsigned int y) const {
        return data_ + (std::size_t(x) + std::size_t(y) * width_) * channels_;
    }
    bool isNormalMap() const { return contentType_ != Color && channels_ >= 3; }
    bool containsRectangle(unsigned int x, unsigned int y, unsigned int w, unsigned int h) const {
        return w <= width_ && x <= width_ - w && h <= height_ && y <= height_ - h;
    }
    // Replaces the buffer and geometry (a buffer of the new byte size).
    void replaceBuffer(unsigned char* data, unsigned int width, unsigned int height, unsigned char channels);
};

// Sets of images: alignable when count > 0 and some image differs from the
// first in width, height or channel count. alignImages brings every image to
// the largest width, height and channel count of the set (doubling, then
// resampling); channels it adds are 0. Null pointers are skipped.
bool alignableImages(const CImage* images, unsigned int count);
bool alignableImages(const CImage** images, unsigned int count);
void alignImages(CImage* images, unsigned int count);
void alignImages(CImage** images, unsigned int count);

static_assert(sizeof(CImage::THeader) == 8, "the header is stored byte for byte");

/*
 * Packs an image into a self-checking field and unpacks it again. A field starts with an 8-byte
 * header: a little-endian CRC-32 of every byte after the first four, the width and height
 * exponents, the channel count, and a flags byte whose low six bits name the codec. The payload
 * that follows is raw pixels, a colour map, a BZ2 stream or a PNG stream. compress resamples when
 * needed, builds the payload through makePayload and writes the header last. decompress checks the
 * CRC, codec and geometry before it sizes the image and decodes. All calls share one state object:
 * the last error text, the PNG writer's output buffer and the PNG reader's input cursor, which the
 * libpng callbacks reach without a user pointer.
 */
#include "image/texture_compression.h"

#include "container/buffer.h"
#include "image/image_limits.h"
#include "io/bz2.h"
#include "io/crc32.h"
#include "io/log.h"
#include "string/str_stream.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace TextureCompression {

namespace {

// Shared by every call; built on first use so that no other global's
// start-up depends on it.
struct SharedState {
    // Holds the last failure's text. It is overwritten but never cleared, so it means something
    // only after a call has returned failure.
    CString error;
    // Reset at the start of each PNG write; makePayload copies it out afterwards.
    CBuffer<unsigned char> out{1024};      // the PNG writer's output
    const unsigned char* source = nullptr; // the PNG reader's input
    // at is the read position in source and size is its length; readSection advances at.
    std::size_t at = 0;
    std::size_t size = 0;
};

SharedState& shared() {
    static SharedState state;
    return state;
}

CLog& compressionLog() {
    static CLog log("compression.log", true);
    return log;
}

void fail(const CString& text) {
    shared().error = text;
}

// Little-endian: the bytes 01 02 03 04 give 0x04030201.
std::uint32_t readU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void writeU32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

CImage::THeader headerOf(const unsigned char* data) {
    CImage::THeader header;
    header.checksum = readU32(data);
    header.widthExponent = data[4];
    header.heightExponent = data[5];
    header.channelCount = data[6];
    header.flags = data[7];
    return header;
}

// libpng callbacks. The error handler must not return: it records the text
// and jumps back to the recovery point of the running call.
void writeSection(png_structp, png_bytep data, png_size_t length) {
    // libpng hands over the encoded stream in pieces, and each piece is appended to the shared
    // buffer.
    shared().out.append(data, static_cast<unsigned int>(length));
}

// There is nothing to flush, because the output stays in memory.
void flushSection(png_structp) {}

void readSection(png_structp png, png_bytep out, png_size_t length) {
    SharedState& state = shared();
    // Written as a subtraction so that at + length cannot overflow. With size 100 and at 96, a
    // request for 8 bytes raises an error, which leaves through handleError.
    if (length > state.size - state.at)
        png_error(png, "stream ends early");
    std::memcpy(out, state.source + state.at, length);
    state.at += length;
}

void handleError(png_structp png, png_const_charp message) {
    {
        // Its own scope: the jump below skips the destructors of this frame.
        CString text("PNG error (");
        text += message ? message : "";
        text += ")";
        fail(text);
    }
    png_longjmp(png, 1);
}

// Warnings are ignored; only errors stop a read or write.
void handleWarning(png_structp, png_const_charp) {}

int pngColourType(unsigned int channels) {
    switch (channels) {
    case 1:
        return PNG_COLOR_TYPE_GRAY;
    case 2:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3:
        return PNG_COLOR_TYPE_RGB;
    default:
        // Four channels, and any count above four, map to RGBA; makePayload refuses more than four
        // before this is reached.
        return PNG_COLOR_TYPE_RGBA;
    }
}

// Writes the image as a PNG stream into the shared output buffer.
bool writePng(const CImage& source) {
    CLog& log = compressionLog();
    // Emptied first so that the buffer holds only this image's stream.
    shared().out.reset();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, handleError, handleWarning);
    if (!png) {
        fail("PNG error (no write structure)");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    const unsigned int height = source.height();
    const std::size_t stride = std::size_t(source.width()) * source.channels();
    std::vector<png_bytep> rows(height);
    unsigned char* pixels = const_cast<unsigned char*>(source.getData());
    // setjmp returns nonzero when handleError jumps back here, and the write structures are then
    // released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Raised after setjmp so that a missing info structure goes through the same cleanup path.
    if (!info)
        png_error(png, "no info structure");
    // Level 9 is zlib's strongest compression.
    png_set_compression_level(png, 9);
    png_set_write_fn(png, nullptr, writeSection, flushSection);
    log << "configuring info...\r\n";
    png_set_IHDR(png, info, source.width(), height, 8, pngColourType(source.channels()), PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    log << "creating map...\r\n";
    // Row 0 of the stream is the image's bottom row; libpng only reads them.
    for (unsigned int y = 0; y < height; ++y)
        rows[y] = pixels + stride * y;
    log << "sending map...\r\n";
    png_set_rows(png, info, rows.data());
    log << "writing png...\r\n";
    // Writes the whole image in one call from the row pointers set above, with no transforms.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    log << "cleaning up...\r\n";
    png_destroy_info_struct(png, &info);
    log << "cleaning up...\r\n";
    png_destroy_write_struct(&png, nullptr);
    return true;
}

// Releases the read structures of one PNG read on every path.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// The libpng steps of a read. Nothing with a destructor lives in these
// frames, which libpng leaves by a jump on an error (its text then in the
// shared error).
bool readPngHeader(png_structp png, png_infop info, std::uint32_t widthLimit, std::uint32_t heightLimit) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Limits the stream to the geometry the field header announced, so a stream claiming larger
    // sides is refused before any row is stored. Each limit is kept at 1 or more.
    png_set_user_limits(png, std::max(widthLimit, 1u), std::max(heightLimit, 1u));
    png_set_read_fn(png, nullptr, readSection);
    png_read_info(png, info);
    // Lets png_read_image handle interlaced streams in a single call.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool readPngRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Reads a PNG stream of 8-bit samples into image. The stream may not be
// larger than the header's geometry, which image holds on entry; its size is
// checked before the rows are allocated.
bool readPng(const unsigned char* payload, std::size_t length, CImage& image) {
    SharedState& state = shared();
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, handleError, handleWarning);
    if (!reader.png) {
        fail("PNG error (no read structure)");
        return false;
    }
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info) {
        fail("PNG error (no info structure)");
        return false;
    }
    // readSection reads through the shared cursor, so the cursor is pointed at this payload before
    // the header is read.
    state.source = payload;
    state.at = 0;
    state.size = length;
    if (!readPngHeader(reader.png, reader.info, image.width(), image.height()))
        return false;
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(reader.png, reader.info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    if (depth != 8) {
        fail("PNG error (only 8-bit samples are read)");
        return false;
    }
    const bool paletted = (colourType & PNG_COLOR_MASK_PALETTE) != 0;
    // Palette streams are expanded to RGB below, each 8-bit index becoming three bytes, so the
    // image gets three channels.
    const unsigned int channels = paletted ? 3 : png_get_channels(reader.png, reader.info);
    png_colorp palette = nullptr;
    int paletteSize = 0;
    if (paletted && !png_get_PLTE(reader.png, reader.info, &palette, &paletteSize)) {
        fail("PNG error (palette missing)");
        return false;
    }
    // Palette rows hold one index byte per pixel, and other rows hold one byte per channel; width
    // 256 with 4 channels gives 1024.
    const std::uint64_t rowBytes = std::uint64_t(width) * (paletted ? 1 : channels);
    if (!ImageFormatLimits::fits(width, height, channels) || !ImageFormatLimits::rowsFit(rowBytes, height) ||
        !image.setDimensions(width, height, static_cast<unsigned char>(channels))) {
        fail(ImageFormatLimits::tooLarge(width, height));
        return false;
    }
    // Row y of the stream is image row y: other streams decode straight into
    // the image, palette streams into an index map first.
    std::vector<unsigned char> indices(paletted ? std::size_t(rowBytes) * height : 0);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = (paletted ? indices.data() : image.getData()) + std::size_t(y) * rowBytes;
    if (!readPngRows(reader.png, reader.info, rows.data()))
        return false;
    if (!paletted)
        return true;
    unsigned char* out = image.getData();
    for (std::size_t i = 0; i < indices.size(); ++i, out += 3) {
        const unsigned int index = indices[i];
        // Indices come from the stream, so each one is checked against the palette's real size; a
        // PNG palette may hold fewer than 256 entries.
        if (int(index) >= paletteSize) {
            fail("PNG error (palette index out of range)");
            return false;
        }
        out[0] = palette[index].red;
        out[1] = palette[index].green;
        out[2] = palette[index].blue;
    }
    return true;
}

// Payload of codecs 0 to 3 into payload; false when none was made.
bool makePayload(const CImage& source, Codec codec, std::vector<unsigned char>& payload) {
    const std::uint32_t size = source.size();
    switch (codec) {
    case CodecRaw:
        payload.assign(source.getData(), source.getData() + size);
        return true;
    case CodecColorMap: {
        // Allows room for twice the image, capped at the largest 32-bit count; for a 1 MiB image
        // that is 2 MiB.
        const unsigned int room = unsigned(std::min<std::uint64_t>(std::uint64_t(size) * 2, 0xFFFFFFFFu));
        std::vector<unsigned char> scratch(room);
        // A negative result means no colour map was produced.
        const int written = source.compress(scratch.data(), room, true, 2);
        if (written < 0)
            return false;
        scratch.resize(unsigned(written));
        payload.swap(scratch);
        return true;
    }
    case CodecBZ2: {
        std::vector<unsigned char> scratch(size);
        // The output room equals the image size, so the BZ2 stream must fit within the byte count
        // of the raw pixels.
        const unsigned int written = BZ2::compress(source.getData(), size, scratch.data(), size);
        // A zero count means failure, and BZ2's own text explains it.
        if (!written) {
            CString text("Compression failed (");
            text += BZ2::errorStr();
            text += ")";
            fail(text);
            return false;
        }
        scratch.resize(written);
        payload.swap(scratch);
        return true;
    }
    case CodecPNG: {
        if (source.channels() > 4) {
            fail("PNG holds 1 to 4 channels");
            return false;
        }
        // writePng records its own error text when it fails.
        if (!writePng(source))
            return false;
        CLog& log = compressionLog();
        const CBuffer<unsigned char>& out = shared().out;
        const unsigned int n = out.count();
        log << "copying compressed image (" << CString(n) << " byte(s))...\r\n";
        // The 8 added is the field header that compress puts in front of the payload.
        log << "buffer resized to " << CString(std::uint64_t(n) + 8) << " byte(s)\r\n";
        payload.assign(out.begin, out.begin + n);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

unsigned int compress(const CImage& image, CArray<unsigned char>& field, Codec codec) {
    if (codec == CodecBest) {
        // Raw is tried first, and its field is kept unless a later codec yields a nonzero,
        // strictly shorter field. For example, raw at 4104 bytes against BZ2 at 900 keeps BZ2. A
        // codec that fails returns 0 and is passed over.
        unsigned int best = compress(image, field, CodecRaw);
        for (Codec next : {CodecColorMap, CodecBZ2, CodecPNG}) {
            CArray<unsigned char> scratch;
            const unsigned int length = compress(image, scratch, next);
            if (length && (!best || length < best)) {
                field.resize(scratch.length());
                std::memcpy(field.data, scratch.data, length);
                best = length;
            }
        }
        return best;
    }
    CLog& log = compressionLog();
    if (image.width() == 0 || image.height() == 0 || image.channels() == 0) {
        fail("Image is empty");
        return 0;
    }
    CImage::THeader header;
    const CImage* source = &image;
    std::unique_ptr<CImage> resampled;
    // When writeHeader rejects the image as it stands, a copy is resampled to the sides 1 <<
    // exponent from header. If the copy does not come out at exactly those sides, the image is
    // refused.
    if (!image.writeHeader(header)) {
        resampled.reset(new CImage(image));
        resampled->resample(1u << header.widthExponent, 1u << header.heightExponent);
        if (resampled->width() != 1u << header.widthExponent ||
            resampled->height() != 1u << header.heightExponent) {
            fail("Image too large");
            return 0;
        }
        source = resampled.get();
    }
    // What decompress would refuse is not written.
    if (!ImageFormatLimits::fits(source->width(), source->height(), source->channels())) {
        fail(ImageFormatLimits::tooLarge(source->width(), source->height()));
        return 0;
    }
    log << "compressing " << CString(source->width()) << "*" << CString(source->height()) << "*"
        << CString(unsigned(source->channels())) << StrStream::nl;

    std::vector<unsigned char> payload;
    // Any codec value beyond PNG is refused here, before a payload is built.
    if (unsigned(codec) > CodecPNG || !makePayload(*source, codec, payload))
        return 0;
    // Keeps the total of payload plus the 8-byte header within 32 bits.
    if (payload.size() > 0xFFFFFFFFu - 8) {
        fail("Field too large");
        return 0;
    }
    const unsigned int length = unsigned(payload.size()) + 8;
    field.resize(length);
    unsigned char* out = field.data;
    out[4] = header.widthExponent;
    out[5] = header.heightExponent;
    out[6] = header.channelCount;
    // The codec takes the low six bits of the flags byte, ORed with the header's own flags.
    out[7] = static_cast<unsigned char>(header.flags | (unsigned(codec) & 0x3F));
    if (!payload.empty())
        std::memcpy(out + 8, payload.data(), payload.size());
    // Computed last, over byte 4 to the end, so the checksum covers the header fields and the
    // payload just written.
    writeU32(out, CRC32::getChecksum(out + 4, length - 4));
    log << "all done\r\n";
    return length;
}

bool decompress(const unsigned char* data, unsigned int length, CImage& image) {
    // At least one payload byte must follow the 8-byte header.
    if (!data || length < 9) {
        fail("Field is empty");
        return false;
    }
    if (CRC32::getChecksum(data + 4, length - 4) != readU32(data)) {
        fail("CRC mismatch");
        return false;
    }
    const CImage::THeader header = headerOf(data);
    const unsigned int codec = header.flags & 0x3F;
    if (codec > CodecPNG) {
        CString text("Codec not supported (");
        text += CString(codec);
        text += ")";
        fail(text);
        return false;
    }
    // The exponents are taken mod 32, as the archive does for face sides. The 64-bit math keeps
    // width * height * channels exact, e.g. 2^16 * 2^16 * 4.
    const std::uint64_t width = std::uint64_t(1) << (header.widthExponent % 32);
    const std::uint64_t height = std::uint64_t(1) << (header.heightExponent % 32);
    const std::uint64_t bytes = width * height * header.channelCount;
    const unsigned int payloadLength = length - 8;
    // Checked before the image is sized, so a damaged header allocates nothing.
    if (codec == CodecRaw && bytes != payloadLength) {
        fail("Payload does not match the image size");
        return false;
    }
    if (codec == CodecColorMap && (width != height || width < 64 || header.channelCount == 0)) {
        fail("Colour map needs a square image of side 64 or more");
        return false;
    }
    if (!ImageFormatLimits::fits(width, height, header.channelCount)) {
        fail(ImageFormatLimits::tooLarge(width, height));
        return false;
    }
    // applyHeader sizes the image from the header; a size that differs from bytes means the image
    // could not take that geometry.
    if (!image.applyHeader(header) || image.size() != bytes) {
        fail(ImageFormatLimits::tooLarge(width, height));
        return false;
    }
    const unsigned char* payload = data + 8;
    switch (codec) {
    case CodecRaw:
        image.read(payload);
        return true;
    case CodecColorMap:
        if (!image.decompress(payload, payloadLength)) {
            fail("Colour map damaged");
            return false;
        }
        return true;
    case CodecBZ2: {
        const unsigned int written = BZ2::decompress(payload, payloadLength, image.getData(), image.size());
        if (!written) {
            CString text("Decompression failed (");
            text += BZ2::errorStr();
            text += ")";
            fail(text);
            return false;
        }
        // A stream that decodes to fewer bytes than the image holds would leave pixels unset, so
        // it is refused.
        if (written != image.size()) {
            fail("Decompression failed (stream shorter than the image)");
            return false;
        }
        return true;
    }
    default:
        // For PNG, the geometry that applyHeader gave the image becomes readPng's size limit.
        return readPng(payload, payloadLength, image);
    }
}

bool decompress(const CArray<unsigned char>& field, CImage& image) {
    return decompress(field.data, field.length(), image);
}

// The caller owns the returned image. On any failure the result is null and the reason is in the
// shared error.
CImage* decompress(const unsigned char* data, unsigned int length) {
    std::unique_ptr<CImage> image(new CImage());
    if (!decompress(data, length, *image))
        return nullptr;
    return image.release();
}

CImage* decompress(const CArray<unsigned char>& field) {
    return decompress(field.data, field.length());
}

CImage::ContentType extractContentType(const CArray<unsigned char>& field) {
    // A field this short cannot hold the 8-byte header read below, so it counts as colour.
    if (field.length() <= 7)
        return CImage::Color;
    return CImage::getContentType(headerOf(field.data));
}

CString& getError() {
    return shared().error;
}

// Returns the same string as getError.
CString& errorStr() {
    return shared().error;
}

} // namespace TextureCompression

#include "image/converter/png_format.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "image/converter/stdio_file.h"
#include "image/image.h"
#include "io/file_replace.h"

namespace {

bool fail(CString* error, const CString& text) {
    if (error)
        *error = text;
    return false;
}

// What one call hands to libpng's callbacks.
struct CallContext {
    std::FILE* file = nullptr;
    CString message;
};

CallContext& contextOf(png_structp png) {
    return *static_cast<CallContext*>(png_get_error_ptr(png));
}

void readBytes(png_structp png, png_bytep data, png_size_t length) {
    if (std::fread(data, 1, length, contextOf(png).file) != length)
        png_error(png, "Unexpected end of file");
}

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    if (std::fwrite(data, 1, length, contextOf(png).file) != length)
        png_error(png, "Write failed");
}

void flushFile(png_structp png) {
    std::fflush(contextOf(png).file);
}

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The header chunk that must open a PNG file, as the file declares it.
struct DeclaredHeader {
    bool present = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned depth = 0;
    unsigned colourType = 0;
};

// Read before libpng sees the file: libpng allocates every row before it
// decodes any, so the declared size is checked first. Files that are no PNG
// are left to libpng to refuse.
DeclaredHeader declaredHeader(std::FILE* file) {
    DeclaredHeader header;
    unsigned char start[26];
    const std::size_t got = std::fread(start, 1, sizeof start, file);
    std::rewind(file);
    if (got < sizeof start || std::memcmp(start + 12, "IHDR", 4) != 0)
        return header;
    header.present = true;
    header.width = be32(start + 16);
    header.height = be32(start + 20);
    header.depth = start[24];
    header.colourType = start[25];
    return header;
}

// 8-bit grey, grey with alpha, RGB and RGBA rows have the image's own row
// layout, so libpng can decode straight into the image: the channel count
// for those, else 0.
unsigned directChannels(const DeclaredHeader& header) {
    if (!header.present || header.depth != 8 || header.width == 0 || header.height == 0)
        return 0;
    switch (header.colourType) {
    case PNG_COLOR_TYPE_GRAY:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 0;
    }
}

// Whether the declared image stays within the size limit, counted for the
// declared colour type and bit depth: the rows libpng decodes with their
// row pointers, and the image made from them. A type or depth libpng
// refuses counts as the largest.
bool declaredSizeFits(const DeclaredHeader& header) {
    unsigned samples = 4;
    switch (header.colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        samples = 1;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        samples = 2;
        break;
    case PNG_COLOR_TYPE_RGB:
        samples = 3;
        break;
    default:
        break;
    }
    const bool knownDepth = header.depth == 1 || header.depth == 2 || header.depth == 4 ||
                            header.depth == 8 || header.depth == 16;
    const unsigned depth = knownDepth ? header.depth : 16;
    const unsigned imageChannels = header.colourType == PNG_COLOR_TYPE_PALETTE ? 3 : samples;
    if (!ImageFormatLimits::fits(header.width, header.height, imageChannels))
        return false;
    return ImageFormatLimits::rowsFit((std::uint64_t(header.width) * samples * depth + 7) / 8, header.height);
}

// Expands one packed row of 1-, 2- or 4-bit samples into bytes: palette
// indices as they are, grey scaled to 0..255.
void unpackRow(const unsigned char* row, std::uint32_t width, unsigned depth, bool scale,
               unsigned char* out) {
    const unsigned perByte = 8 / depth;
    const unsigned mask = (1u << depth) - 1;
    const unsigned factor = scale ? 255 / mask : 1;
    for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned shift = 8 - depth * (x % perByte + 1);
        out[x] = static_cast<unsigned char>(((row[x / perByte] >> shift) & mask) * factor);
    }
}

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

// Copies the decoded rows into the image, top row first as image row 0.
bool storeRows(png_structp png, png_infop info, CImage& image, CString* error) {
    const std::uint32_t width = png_get_image_width(png, info);
    const std::uint32_t height = png_get_image_height(png, info);
    const unsigned depth = png_get_bit_depth(png, info);
    const unsigned colourType = png_get_color_type(png, info);
    const unsigned fileChannels = png_get_channels(png, info);
    const bool palette = (colourType & PNG_COLOR_MASK_PALETTE) != 0;
    png_colorp entries = nullptr;
    int entryCount = 0;
    if (palette && !png_get_PLTE(png, info, &entries, &entryCount))
        return fail(error, "Palette missing");
    const unsigned channels = palette ? 3 : fileChannels;
    if (!ImageFormatLimits::fits(width, height, channels) ||
        !image.setDimensions(width, height, static_cast<unsigned char>(channels)))
        return fail(error, ImageFormatLimits::tooLarge(width, height));
    png_bytepp rows = png_get_rows(png, info);

    std::vector<unsigned char> unpacked(depth < 8 ? width : 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = rows[y];
        unsigned char* out = image.getData() + std::size_t(y) * width * channels;
        if (depth < 8) {
            unpackRow(row, width, depth, !palette, unpacked.data());
            row = unpacked.data();
        }
        if (palette) {
            for (std::uint32_t x = 0; x < width; ++x, out += 3) {
                const unsigned index = row[x];
                if (index >= unsigned(entryCount))
                    return fail(error, "Palette index out of range (" + CString(index) + ")");
                out[0] = entries[index].red;
                out[1] = entries[index].green;
                out[2] = entries[index].blue;
            }
        } else if (depth == 16) {
            for (std::size_t k = 0; k < std::size_t(width) * channels; ++k)
                out[k] = row[2 * k];
        } else {
            std::memcpy(out, row, std::size_t(width) * channels);
        }
    }
    return true;
}

// The libpng part of a load; returns through the recovery point on any
// error libpng raises (only libpng calls precede storeRows, which raises
// none). With direct rows (pointers into the image, sized from the declared
// header) libpng decodes into them instead of rows of its own.
bool decode(ReadStructs& structs, CallContext& context, const DeclaredHeader& declared, png_bytep* direct,
            CImage& image, CString* error) {
    if (setjmp(png_jmpbuf(structs.png)))
        return fail(error, "Unable to decode file: " + context.message);
    png_set_read_fn(structs.png, &context, readBytes);
    if (direct)
        png_set_rows(structs.png, structs.info, direct);
    png_read_png(structs.png, structs.info, PNG_TRANSFORM_IDENTITY, nullptr);
    if (!direct)
        return storeRows(structs.png, structs.info, image, error);
    const bool asDeclared = png_get_rows(structs.png, structs.info) == direct &&
                            png_get_image_width(structs.png, structs.info) == declared.width &&
                            png_get_image_height(structs.png, structs.info) == declared.height &&
                            png_get_bit_depth(structs.png, structs.info) == declared.depth &&
                            png_get_color_type(structs.png, structs.info) == declared.colourType;
    return asDeclared || fail(error, "Unable to decode file: header mismatch");
}

// rows holds one pointer per image row; nothing with a destructor may live
// in this frame, which libpng may leave by a jump.
bool encode(WriteStructs& structs, CallContext& context, const CImage& image, png_bytep* rows,
            CString* error) {
    if (setjmp(png_jmpbuf(structs.png)))
        return fail(error, "Unable to write file: " + context.message);
    static const int colourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                      PNG_COLOR_TYPE_RGB_ALPHA};
    const std::uint32_t width = image.getWidth();
    const std::uint32_t height = image.getHeight();
    const unsigned channels = image.getChannels();
    png_set_write_fn(structs.png, &context, writeBytes, flushFile);
    png_set_compression_level(structs.png, 9);
    png_set_IHDR(structs.png, structs.info, width, height, 8, colourTypes[channels - 1], PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // libpng copies each row before filtering it, so the rows can point
    // into the image; the file's first row is the image's top row.
    unsigned char* pixels = const_cast<unsigned char*>(image.getData());
    for (std::uint32_t r = 0; r < height; ++r)
        rows[r] = pixels + std::size_t(height - 1 - r) * width * channels;
    png_set_rows(structs.png, structs.info, rows);
    png_write_png(structs.png, structs.info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

} // namespace

void handleError(png_struct_def* png, const char* message) {
    contextOf(png).message = message ? message : "";
    png_longjmp(png, 1);
}

void handleWarning(png_struct_def*, const char*) {}

CPNG::CPNG() : CImageFormat("PNG", "png") {}

CPNG& png() {
    static CPNG format;
    return format;
}

bool CPNG::loadFromFile(CImage& image, const CString& fileName, CString* error) {
    CStdioFile file(fileName.c_str(), "rb");
    if (!file.isOpen())
        return fail(error, CString("Unable to open file for reading: '") + fileName + "'");
    const DeclaredHeader declared = declaredHeader(file.get());
    if (declared.present && !declaredSizeFits(declared))
        return fail(error, ImageFormatLimits::tooLarge(declared.width, declared.height));
    const unsigned channels = directChannels(declared);
    std::vector<png_bytep> rows;
    if (channels) {
        if (!image.setDimensions(declared.width, declared.height, static_cast<unsigned char>(channels)))
            return fail(error, ImageFormatLimits::tooLarge(declared.width, declared.height));
        rows.resize(declared.height);
        for (std::uint32_t y = 0; y < declared.height; ++y)
            rows[y] = image.getData() + std::size_t(y) * declared.width * channels;
    }
    CallContext context;
    context.file = file.get();
    ReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, handleError, handleWarning);
    if (!structs.png)
        return fail(error, "PNG read struct creation failed");
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info)
        return fail(error, "PNG info struct creation failed");
    if (!decode(structs, context, declared, channels ? rows.data() : nullptr, image, error))
        return false;
    image.flipVertical();
    return true;
}

bool CPNG::saveToFile(const CImage& image, const CString& fileName, CString* error) {
    const unsigned channels = image.getChannels();
    if (channels == 0 || channels > 4)
        return fail(error, "Unsupported channel count (" + CString(channels) + ")");
    // Written whole or not at all: a failed write leaves the old file.
    FileReplace::CReplacement file(fileName.c_str());
    if (!file.isOpen())
        return fail(error, CString("File not found: '") + fileName + "'");
    CallContext context;
    context.file = file.file();
    WriteStructs structs;
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, handleError, handleWarning);
    if (!structs.png)
        return fail(error, "PNG write struct creation failed");
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info)
        return fail(error, "PNG info struct creation failed");
    std::vector<png_bytep> rows(image.getHeight());
    if (!encode(structs, context, image, rows.data(), error))
        return false;
    if (!file.commit())
        return fail(error, CString("Unable to write file: '") + fileName + "'");
    return true;
}

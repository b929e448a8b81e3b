/*
 * Builds image files in memory for the format tests. BMP and TGA headers are assembled byte by
 * byte with the little-endian put16 and put32, and PNG and JPEG are encoded with libpng and
 * libjpeg. Direct libpng and libjpeg decoders give reference output to compare the engine's
 * readers against. refusedWithLittleMemory runs a load under an address space cap and reduces the
 * outcome to whether the expected message came back.
 */
#include "format_fixtures.h"

#include "support/address_space_limit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

namespace Fixtures {

// Writes the low byte first, and put32 writes the low 16 bits first, so 0x11223344 becomes 44 33
// 22 11.
void put16(std::string& out, std::uint32_t value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    // char keeps only the low 8 bits, so 256 becomes 0 and -1 becomes 0xFF.
    for (int v : values)
        out += char(v);
    return out;
}

std::string pixels(const CImage& image) {
    const unsigned char* data = image.getData();
    // An image without data gives an empty string.
    return data ? std::string(reinterpret_cast<const char*>(data), image.size()) : std::string();
}

std::string bmpFile(const Bmp& bmp) {
    // With no table the data starts right after the 54 header bytes; 16 table entries of 4 bytes
    // put it at 118.
    const std::uint32_t offset = bmp.dataOffset != 0xFFFFFFFF ? bmp.dataOffset : 54 + 4 * bmp.table.size();
    const std::uint32_t dataSize = bmp.dataSize != 0xFFFFFFFF ? bmp.dataSize : bmp.data.size();
    std::string out = "BM";
    // The file size field counts header, table and data, so a 3 by 2 image with 24 data bytes and
    // no table gives 78.
    put32(out, offset + bmp.data.size());
    put32(out, 0);
    put32(out, offset);
    put32(out, bmp.infoSize);
    put32(out, bmp.width);
    put32(out, bmp.height);
    put16(out, 1);
    put16(out, bmp.bits);
    put32(out, bmp.compression);
    put32(out, dataSize);
    put32(out, 2835);
    put32(out, 2835);
    // The colour count written is always the table's length.
    put32(out, bmp.table.size());
    put32(out, bmp.importantColours);
    for (std::uint32_t entry : bmp.table)
        put32(out, entry);
    return out + bmp.data;
}

std::string tgaFile(const Tga& tga) {
    std::string out;
    // Builds the 18-byte header: id length, map type, image type, map start, map length and entry
    // size, zero origins, width, height, depth and descriptor.
    out += char(tga.id.size());
    out += char(tga.mapType);
    out += char(tga.type);
    put16(out, tga.mapFirst);
    put16(out, tga.mapLength);
    out += char(tga.mapEntryBits);
    put16(out, 0);
    put16(out, 0);
    put16(out, tga.width);
    put16(out, tga.height);
    out += char(tga.depth);
    out += char(tga.descriptor);
    return out + tga.id + tga.map + tga.data;
}

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

} // namespace

std::string pngFile(const Png& spec) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands the encoded bytes to appendBytes, which appends them to out through the io
    // pointer.
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_benign_errors(png, 1); // lets damaged fixtures be written
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (std::uint32_t c : spec.palette)
        palette.push_back(png_color{png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, reinterpret_cast<png_const_bytep>(spec.transparency.data()),
                     int(spec.transparency.size()), nullptr);
    // The rows are copied because libpng takes non-const row pointers.
    std::vector<std::string> rows = spec.rows;
    std::vector<png_bytep> pointers;
    for (std::string& row : rows)
        pointers.push_back(reinterpret_cast<png_bytep>(&row[0]));
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

PngContent readPngDirectly(const std::string& fileName) {
    PngContent content;
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        return content;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On an error libpng jumps back here with a nonzero value and skips the rest, so ok stays
    // false. The structs and the file are released either way.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        content.ok = true;
        content.colourType = png_get_color_type(png, info);
        content.bitDepth = png_get_bit_depth(png, info);
        content.width = png_get_image_width(png, info);
        content.height = png_get_image_height(png, info);
        png_bytepp rows = png_get_rows(png, info);
        for (std::uint32_t y = 0; y < content.height; ++y)
            content.rows.emplace_back(reinterpret_cast<const char*>(rows[y]), png_get_rowbytes(png, info));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return content;
}

std::string jpegFile(std::uint32_t width, std::uint32_t height, int components, const std::string& samples,
                     int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the buffer and sets size once compression finishes; the bytes are
    // copied out and the buffer freed with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    // Any component count other than 1 or 3 is taken as CMYK.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        // Row r starts r * width * components bytes into samples.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            const_cast<char*>(samples.data() + std::size_t(info.next_scanline) * width * components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string decodeJpegDirectly(const std::string& file, std::uint32_t& width, std::uint32_t& height) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&info, TRUE);
    // Output is asked for as RGB whatever the input, so each row is width * 3 bytes.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    std::string out(std::size_t(width) * height * 3, '\0');
    while (info.output_scanline < height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&out[std::size_t(info.output_scanline) * width * 3]);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

bool refusedWithLittleMemory(CImageFormat& format, const char* fileName, const char* error) {
    // 42 comes back only when the load fails with exactly the expected reason, and any other
    // outcome gives another status and so false.
    constexpr int Refused = 42;
    const int status = runWithAddressSpaceLimit(SmallInputHeadroom, [&] {
        CImage image;
        CString reason;
        const bool refused =
            !format.loadFromFile(image, fileName, &reason) && std::strcmp(reason.c_str(), error) == 0;
        return refused ? Refused : 1;
    });
    return status == Refused;
}

} // namespace Fixtures

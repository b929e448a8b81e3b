#include "image/converter/jpeg_format.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h expects these from stdio.h.
#include <jerror.h>
#include <jpeglib.h>

#include "image/converter/stdio_file.h"
#include "image/image.h"

namespace {

bool fail(CString* error, const CString& text) {
    if (error)
        *error = text;
    return false;
}

// The standard error manager with a recovery point and the message of the
// error that ended the decoding.
struct RecoveringErrorManager {
    jpeg_error_mgr standard;
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
};

// Warnings are not printed. Running out of data is taken as an error: the
// library would pad the missing rows and report success.
void emitMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        info->err->error_exit(info);
}

void outputMessage(j_common_ptr) {}

// Decompression object and file of one load; destroyed on every path.
struct Decompression {
    jpeg_decompress_struct info;
    RecoveringErrorManager errors;
    bool created = false;
    ~Decompression() {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// The libjpeg part of a load. Nothing with a destructor lives in this frame,
// which my_error_exit leaves by a jump.
bool decode(Decompression& d, std::FILE* file, CImage& image, CString* error) {
    if (setjmp(d.errors.recovery))
        return fail(error, CString("Unable to decode file: ") + d.errors.message);
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_stdio_src(&d.info, file);
    jpeg_read_header(&d.info, TRUE);
    // Checked before decoding starts: a progressive file's coefficient
    // buffer is allocated for the whole image.
    if (d.info.out_color_space != JCS_RGB && d.info.out_color_space != JCS_GRAYSCALE)
        return fail(error,
                    "Unsupported colour space (" + CString(int(d.info.num_components)) + " components)");
    if (!ImageFormatLimits::fits(d.info.image_width, d.info.image_height, 3))
        return fail(error, ImageFormatLimits::tooLarge(d.info.image_width, d.info.image_height));
    jpeg_start_decompress(&d.info);
    const JDIMENSION width = d.info.output_width;
    const int components = d.info.output_components;
    if (!image.setDimensions(width, d.info.output_height, 3))
        return fail(error, ImageFormatLimits::tooLarge(width, d.info.output_height));
    JSAMPARRAY row = d.info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE,
                                              width * JDIMENSION(components), 1);
    while (d.info.output_scanline < d.info.output_height) {
        jpeg_read_scanlines(&d.info, row, 1);
        const int r = int(d.info.output_scanline) - 1;
        if (components == 3)
            j_putRGBScanline(row[0], int(width), image.getData(), r);
        else
            j_putGrayScanlineToRGB(row[0], int(width), image.getData(), r);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

void my_error_exit(jpeg_common_struct* info) {
    RecoveringErrorManager* errors = reinterpret_cast<RecoveringErrorManager*>(info->err);
    errors->standard.format_message(info, errors->message);
    std::longjmp(errors->recovery, 1);
}

void j_putRGBScanline(const unsigned char* scanline, int n, unsigned char* destination, int r) {
    std::memcpy(destination + std::size_t(n) * std::size_t(r) * 3, scanline, std::size_t(n) * 3);
}

void j_putGrayScanlineToRGB(const unsigned char* scanline, int n, unsigned char* destination, int r) {
    unsigned char* out = destination + std::size_t(n) * std::size_t(r) * 3;
    for (int x = 0; x < n; ++x, out += 3)
        out[0] = out[1] = out[2] = scanline[x];
}

CJPEG::CJPEG() : CImageFormat("JPEG", "jpg jpeg") {}

CJPEG& jpeg() {
    static CJPEG format;
    return format;
}

bool CJPEG::saveToFile(const CImage&, const CString&, CString* error) {
    return fail(error, "Not implemented");
}

bool CJPEG::loadFromFile(CImage& image, const CString& fileName, CString* error) {
    CStdioFile file(fileName.c_str(), "rb");
    if (!file.isOpen())
        return fail(error, CString("File not found: '") + fileName + "'");
    Decompression d;
    d.info.err = jpeg_std_error(&d.errors.standard);
    d.errors.standard.error_exit = my_error_exit;
    d.errors.standard.emit_message = emitMessage;
    d.errors.standard.output_message = outputMessage;
    d.errors.message[0] = '\0';
    if (!decode(d, file.get(), image, error))
        return false;
    image.flipVertical();
    return true;
}

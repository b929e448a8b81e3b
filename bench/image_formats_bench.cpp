// Image files through the registry against libpng's and libjpeg's own
// simplest use over the same 2048 x 2048 RGB files: loading PNG and JPEG, and
// saving PNG at compression level 9. Each side allocates a fresh pixel buffer
// per load, as a caller loading one file would.
#include "image/image.h"
#include "image/magic.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr unsigned side = 2048;

// A smooth picture with some noise, so both codecs have real work.
const CImage& picture() {
    // Built once. Red follows x / 8, green y / 8 and blue (x + y) / 16, each plus the same jitter
    // of 0 to 15; the cast keeps the low byte, so values past 255 wrap.
    static CImage image = [] {
        CImage made(side, side, 3, CImage::Color);
        std::mt19937 noise(7);
        unsigned char* p = made.getData();
        for (unsigned y = 0; y < side; ++y)
            for (unsigned x = 0; x < side; ++x, p += 3) {
                const unsigned jitter = noise() & 15;
                p[0] = static_cast<unsigned char>(x / 8 + jitter);
                p[1] = static_cast<unsigned char>(y / 8 + jitter);
                p[2] = static_cast<unsigned char>((x + y) / 16 + jitter);
            }
        return made;
    }();
    return image;
}

// The files go into a folder of the run's own under the temporary folder,
// removed when the program ends.
std::string scratchFolder;

// The error_code overload keeps a failed removal from throwing while the program exits.
void removeScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder, ignored);
}

// Makes the scratch folder on the first call and returns a path inside it. mkdtemp replaces the
// XXXXXX in the string's own buffer with a unique name and creates the folder; on failure the
// program reports it and exits. The removal is registered with atexit only once, since the folder
// name is non-empty afterwards.
std::string scratchName(const char* leaf) {
    if (scratchFolder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quill-image-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("cannot make a scratch folder");
            std::exit(1);
        }
        scratchFolder = pattern;
        std::atexit(removeScratchFolder);
    }
    return scratchFolder + "/" + leaf;
}

// Written once through the registry on first use. Later calls return the same name, so the load
// benchmarks read an existing file.
const std::string& pngFile() {
    static const std::string name = [] {
        const std::string file = scratchName("bench.png");
        Magic::saveToFile(picture(), file.c_str(), nullptr);
        return file;
    }();
    return name;
}

// Writes the JPEG once with libjpeg at quality 90, in the library's required order: error manager,
// create, destination, image description, defaults, quality, start, scanlines, finish, destroy.
const std::string& jpegFile() {
    static const std::string name = [] {
        const std::string file = scratchName("bench.jpg");
        std::FILE* out = std::fopen(file.c_str(), "wb");
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, out);
        info.image_width = side;
        info.image_height = side;
        info.input_components = 3;
        // in_color_space must be set before jpeg_set_defaults, which chooses its settings from it.
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        const unsigned char* pixels = picture().getData();
        while (info.next_scanline < side) {
            // JSAMPROW is a non-const pointer type, hence the cast. Rows go in top first at 3
            // bytes per pixel.
            JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t(info.next_scanline) * side * 3);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::fclose(out);
        return file;
    }();
    return name;
}

void BM_Registry_loadPng(benchmark::State& state) {
    // The path is converted to a CString once, outside the timing.
    const CString file = pngFile().c_str();
    for (auto _ : state) {
        // A new image each iteration, so its allocation is timed as in the libpng baseline.
        CImage image;
        if (!Magic::loadFromFile(image, file, nullptr))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.getData());
    }
}
BENCHMARK(BM_Registry_loadPng)->Unit(benchmark::kMillisecond);

// libpng's simplified reading API, RGB out, top row first.
void BM_Libpng_simplifiedRead(benchmark::State& state) {
    for (auto _ : state) {
        // The simplified API needs a zeroed png_image with its version set before begin_read.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, pngFile().c_str()))
            state.SkipWithError("begin failed");
        // The output format is chosen after the header is read and before PNG_IMAGE_SIZE, which
        // depends on it.
        image.format = PNG_FORMAT_RGB;
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[PNG_IMAGE_SIZE(image)]);
        // A row stride of 0 asks for packed rows, top row first.
        if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr))
            state.SkipWithError("finish failed");
        benchmark::DoNotOptimize(pixels.get());
    }
}
BENCHMARK(BM_Libpng_simplifiedRead)->Unit(benchmark::kMillisecond);

void BM_Registry_loadJpeg(benchmark::State& state) {
    const CString file = jpegFile().c_str();
    for (auto _ : state) {
        CImage image;
        if (!Magic::loadFromFile(image, file, nullptr))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.getData());
    }
}
BENCHMARK(BM_Registry_loadJpeg)->Unit(benchmark::kMillisecond);

// libjpeg's standard decompression loop with the stdio source.
void BM_Libjpeg_decompress(benchmark::State& state) {
    for (auto _ : state) {
        // The file is opened and closed inside the timed loop.
        std::FILE* in = std::fopen(jpegFile().c_str(), "rb");
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, in);
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        // The output size is known only after jpeg_start_decompress.
        const std::size_t stride = std::size_t(info.output_width) * info.output_components;
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * info.output_height]);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels.get() + stride * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(in);
        benchmark::DoNotOptimize(pixels.get());
    }
}
BENCHMARK(BM_Libjpeg_decompress)->Unit(benchmark::kMillisecond);

void BM_Registry_savePng(benchmark::State& state) {
    // Every iteration overwrites the same file.
    const CString file = scratchName("saved.png").c_str();
    for (auto _ : state)
        if (!Magic::saveToFile(picture(), file, nullptr))
            state.SkipWithError("save failed");
}
BENCHMARK(BM_Registry_savePng)->Unit(benchmark::kMillisecond);

// libpng's write with the same settings: RGB, 8 bits, level 9, rows given
// top first. The registry replaces the file whole (a temporary beside it,
// synced, then renamed over it), so the baseline does the same.
void BM_Libpng_writePng(benchmark::State& state) {
    const std::string file = scratchName("direct.png");
    const std::string temporary = scratchName(".direct.png.new");
    const unsigned char* pixels = picture().getData();
    for (auto _ : state) {
        // Each image is written to a temporary name first, then renamed over the target below.
        std::FILE* out = std::fopen(temporary.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, out);
        png_set_compression_level(png, 9);
        png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        std::unique_ptr<png_bytep[]> rows(new png_bytep[side]);
        // File row r is image row side - 1 - r, so the file starts with the last row in memory.
        for (unsigned r = 0; r < side; ++r)
            rows[r] = const_cast<png_bytep>(pixels + std::size_t(side - 1 - r) * side * 3);
        png_set_rows(png, info, rows.get());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        png_destroy_write_struct(&png, &info);
        // fflush moves stdio's buffer to the file and fsync moves the file to storage; written
        // records whether both succeeded before the close.
        const bool written = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
        // The rename replaces the target in one step and runs only if the close, flush and sync
        // all succeeded.
        if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), file.c_str()) != 0)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_Libpng_writePng)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

/*
 * Writes an Image as an 8-bit RGB PNG through libpng, at the highest compression and trying every
 * row filter. The covered flags are not written.
 */
#include "tools/make_assets/png_file.h"

#include <png.h>


#include <cstdio>
#include <memory>
#include <vector>

static_assert(sizeof(Rgb) == 3, "rows are handed to libpng as packed RGB bytes");

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool writePng(const std::string& path, const Image& image)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }

    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    // libpng takes non-const row pointers, so the rows point into a copy of the pixels rather than
    // into the const image.
    std::vector<Rgb> pixels = image.pixels;
    for (int y = 0; y < image.height; ++y) {
        rows[static_cast<std::size_t>(y)] = reinterpret_cast<png_bytep>(&pixels[static_cast<std::size_t>(y * image.width)]);
    }

    // libpng reports errors by long-jumping back here, which frees its structures and returns
    // false. The file still closes through its unique_ptr.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The flush result catches a failed final write. The file itself closes when the unique_ptr
    // goes out of scope.
    return std::fflush(file.get()) == 0;
}

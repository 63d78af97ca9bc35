/*
 * Reads a PNG file's header through libpng and, only for 8-bit RGB, its pixels into Picture::rgb.
 * libpng reports errors by longjmp back to the setjmp point, where the read structures are freed
 * and false is returned; FileCloser closes the file on every return.
 */
#include "tests/assets/png_reader.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool readPicture(const std::string& path, Picture& picture)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    picture.colourType = png_get_color_type(png, info);
    picture.bitDepth = png_get_bit_depth(png, info);
    // Any other format returns true with only the header fields set and rgb left as it was.
    if (picture.colourType == PNG_COLOR_TYPE_RGB && picture.bitDepth == 8) {
        const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
        picture.rgb.assign(stride * static_cast<std::size_t>(picture.height), 0);
        // Row by row into the picture itself: no local may change between
        // the setjmp above and a longjmp from libpng.
        for (int y = 0; y < picture.height; ++y) {
            // A null display row is passed, so each row is decoded straight into its place in rgb.
            png_read_row(png, picture.rgb.data() + static_cast<std::size_t>(y) * stride, nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

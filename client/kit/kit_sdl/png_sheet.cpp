/*
 * Reads a PNG file into an RgbaPicture with libpng. ReadPng checks the 8-byte signature, creates
 * the read and info structures and passes them to Decode. Decode has ReadHeader set up conversion
 * to 8-bit RGBA, then has ReadPixels fill the picture's rows in place. Each helper that calls
 * libpng sets a setjmp point, so a libpng error returns false from that helper, and ReadPng
 * destroys the structures on both paths.
 */
#include "client/kit/kit_sdl/png_sheet.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace kit_sdl {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Sheets far beyond any the game uses are refused before memory is taken for them.
constexpr png_uint_32 MAX_SIDE = 16384;

// libpng reports errors by longjmp, so the two functions that call it hold
// no object with a destructor; the caller owns the buffers and frees the
// libpng structures.
bool ReadHeader(png_structp png, png_infop info, std::FILE* file, png_uint_32& width, png_uint_32& height)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, file);
    // ReadPng has already consumed the 8 signature bytes, so libpng starts reading after them.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // Sizes are refused before Decode allocates; the largest accepted picture, 16384 × 16384 × 4
    // bytes, is 1 GiB.
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE) {
        return false;
    }
    // Palette, grey and low-depth images become 8-bit RGB, 16-bit samples drop to 8 bits, and an
    // opaque alpha is added where none exists, so every pixel ends as 4 bytes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<png_size_t>(width) * 4;
}

bool ReadPixels(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

bool Decode(png_structp png, png_infop info, std::FILE* file, RgbaPicture& picture)
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!ReadHeader(png, info, file, width, height)) {
        return false;
    }
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    // Rows lie end to end from the top, width × 4 bytes each, and rows points into pixels, so
    // libpng writes straight into the picture.
    picture.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 row = 0; row < height; ++row) {
        rows[row] = picture.pixels.data() + static_cast<std::size_t>(row) * width * 4;
    }
    return ReadPixels(png, info, rows.data());
}

}  // namespace

std::optional<RgbaPicture> ReadPng(const char* path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) {
        return std::nullopt;
    }
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        return std::nullopt;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return std::nullopt;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    RgbaPicture picture;
    const bool decoded = Decode(png, info, file.get(), picture);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) {
        return std::nullopt;
    }
    return picture;
}

}  // namespace kit_sdl

/*
 * Reads, edits and writes raster pictures held in one GD image, which the object owns through
 * `gd_image`; the pointer is null while there is no picture. Creating or loading frees the old
 * picture first, then leaves a new one or null. Edits have GD resolve the wanted colour to a value
 * and store that value straight into the pixel rows. Saving encodes through GD in memory or row by
 * row with libpng, and both ways end in a safe file that is committed only after the writes
 * succeeded.
 */
#include "base/graphics/image.h"

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/io/safe_write.h"

#include <gd.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// These names are local to this file, so the header passes the kind as an int.
enum { kind_jpeg, kind_png, kind_gif };

// Unpacks a pixel value of either kind of image.
void unpack(gdImagePtr im, int c, int* r, int* g, int* b, int* a) {
    *r = gdImageRed(im, c);
    *g = gdImageGreen(im, c);
    *b = gdImageBlue(im, c);
    *a = gdImageAlpha(im, c);
}

// Stores a colour value as it is, whatever the blending mode.
void store(gdImagePtr im, int x, int y, int c) {
    // The rows are indexed directly below, so this test keeps the write inside them. GD measures
    // against the clipping rectangle, so a pixel that is clipped off keeps its value too.
    if (!gdImageBoundsSafe(im, x, y)) return;
    if (gdImageTrueColor(im))
        im->tpixels[y][x] = c;
    else
        im->pixels[y][x] = static_cast<unsigned char>(c);
}

// True for a true-colour image whose every pixel is opaque and that has
// no transparent colour.
bool wholly_opaque(gdImagePtr im) {
    if (!gdImageTrueColor(im) || gdImageGetTransparent(im) >= 0) return false;
    const int width = gdImageSX(im);
    for (int y = 0; y < gdImageSY(im); ++y) {
        int any = 0;
        // Alpha sits in bits 24 to 30, so OR-ing a row together shows whether any pixel has some:
        // 0x00ff0000 with 0x01000000 gives 0x01ff0000, and the mask leaves 0x01000000, so the
        // image is not opaque.
        for (const int* p = im->tpixels[y]; p != im->tpixels[y] + width; ++p) any |= *p;
        if ((any & 0x7f000000) != 0) return false;
    }
    return true;
}

// Writes an opaque true-colour image as an 8-bit RGB PNG into `out`, a row
// at a time (no copy of the whole picture): the chunks GD writes for it
// (the header, the resolution), the rows unfiltered, which for pictures
// of flat areas compresses as well as choosing a filter per row and in
// half the time. False when libpng fails or a write fails; what was
// written is then abandoned with the file.
void png_write_out(png_structp png, png_bytep data, png_size_t length) {
    // libpng's write callback has no return value, so a failed write is reported through
    // `png_error`, which ends in a jump back to the `setjmp` in `write_opaque_png`.
    if (!static_cast<kel_safe_file*>(png_get_io_ptr(png))->write(data, length)) png_error(png, "write failed");
}
void png_keep_quiet(png_structp, png_const_charp) {}
// libpng requires that an error handler does not return; the jump makes `setjmp` return 1.
void png_fail_quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool write_opaque_png(gdImagePtr im, kel_safe_file& out) {
    const int width = gdImageSX(im), height = gdImageSY(im);
    if (width <= 0 || height <= 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail_quietly, png_keep_quiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // The buffer is built before `setjmp`, so a jump back does not skip its destructor. Keep
    // objects with destructors out of the code after it.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    // Reached directly when the info struct could not be made, and a second time from a libpng
    // error below; one cleanup serves both.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, png_write_out, nullptr);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // PNG counts resolution per metre, GD per inch: 96 dpi gives 96 / 0.0254 + 0.5 = 3780.03, cut
    // to 3780.
    const auto per_metre = [](unsigned dpi) { return static_cast<png_uint_32>(dpi / 0.0254 + 0.5); };
    png_set_pHYs(png, info, per_metre(im->res_x), per_metre(im->res_y), PNG_RESOLUTION_METER);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const int* pixel = im->tpixels[y];
        png_byte* to = row.data();
        for (int x = 0; x < width; ++x, ++pixel) {
            *to++ = static_cast<png_byte>(gdTrueColorGetRed(*pixel));
            *to++ = static_cast<png_byte>(gdTrueColorGetGreen(*pixel));
            *to++ = static_cast<png_byte>(gdTrueColorGetBlue(*pixel));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

template <class F>
void for_each_pixel(gdImagePtr im, F f) {
    int w = gdImageSX(im), h = gdImageSY(im);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r, g, b, a;
            unpack(im, gdImageGetPixel(im, x, y), &r, &g, &b, &a);
            f(x, y, r, g, b, a);
        }
}

}  // namespace

kel_image::~kel_image() { destroy(); }

void kel_image::destroy() {
    if (gd_image) gdImageDestroy(gd_image);
    gd_image = nullptr;
}

bool kel_image::assign(const kel_image& other) {
    // If both were the same object, freeing the old image below would destroy the source as well.
    if (&other == this) return gd_image != nullptr;
    // The source path goes along for information only; the result
    // speaks of the pixels.
    (void)source_path.assign(&other.source_path);
    destroy();
    if (!other.gd_image) return false;
    gdImagePtr src = other.gd_image;
    gd_image = gdImageTrueColor(src) ? gdImageCreateTrueColor(gdImageSX(src), gdImageSY(src))
                                     : gdImageCreate(gdImageSX(src), gdImageSY(src));
    if (!gd_image) return false;
    gdImageAlphaBlending(gd_image, 0);
    // The palette goes in before the pixels because GD remaps pixels already in the target to the
    // new palette; indices copied earlier could change.
    if (!gdImageTrueColor(src)) gdImagePaletteCopy(gd_image, src);
    // The pixels are copied as they are: gdImageCopy would leave out those
    // of the transparent colour (a GIF's), which then come out opaque.
    const int width = gdImageSX(src);
    for (int y = 0; y < gdImageSY(src); ++y) {
        if (gdImageTrueColor(src))
            std::copy(src->tpixels[y], src->tpixels[y] + width, gd_image->tpixels[y]);
        else
            std::copy(src->pixels[y], src->pixels[y] + width, gd_image->pixels[y]);
    }
    // The transparent colour is kept beside the pixels, so the copying above did not bring it
    // along; it is -1 when none is set.
    gdImageColorTransparent(gd_image, gdImageGetTransparent(src));
    return true;
}

bool kel_image::create(bool true_color, std::uint16_t width, std::uint16_t height) {
    destroy();
    int w = width ? width : 1, h = height ? height : 1;
    gd_image = true_color ? gdImageCreateTrueColor(w, h) : gdImageCreate(w, h);
    if (!gd_image) return false;
    // GD starts true-colour images with blending on. Switched off, later drawing replaces a pixel
    // together with its alpha instead of mixing into the old one.
    gdImageAlphaBlending(gd_image, 0);
    return true;
}

std::uint16_t kel_image::get_width() const { return gd_image ? static_cast<std::uint16_t>(gdImageSX(gd_image)) : 0; }

std::uint16_t kel_image::get_height() const { return gd_image ? static_cast<std::uint16_t>(gdImageSY(gd_image)) : 0; }

bool kel_image::is_true_color() const { return gd_image && gdImageTrueColor(gd_image); }

bool kel_image::convert_to_true_color() {
    if (!gd_image) return true;
    gdImagePtr copy = gdImageCreateTrueColor(gdImageSX(gd_image), gdImageSY(gd_image));
    if (!copy) return false;
    gdImageAlphaBlending(copy, 0);
    // The copy has the same size, so direct indexing stays in range. A palette entry of pure red
    // 255 with alpha 0 becomes 0x00ff0000.
    for_each_pixel(gd_image, [&](int x, int y, int r, int g, int b, int a) {
        copy->tpixels[y][x] = gdTrueColorAlpha(r, g, b, a);
    });
    destroy();
    gd_image = copy;
    return true;
}

// Opens `path`; `as_path`, when given, is only what gets remembered as the source. A file that
// opens but does not decode leaves no image, with the source path already changed.
bool kel_image::load(const std::string& path, kel_path* as_path, int kind) {
    destroy();
    std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // The source path is kept for information only; the result speaks of
    // the picture.
    if (as_path)
        (void)source_path.assign(as_path);
    else
        (void)source_path.set_native_text(path.c_str());
    switch (kind) {
        case kind_jpeg:
            gd_image = gdImageCreateFromJpeg(f);
            break;
        case kind_png:
            gd_image = gdImageCreateFromPng(f);
            break;
        default:
            gd_image = gdImageCreateFromGif(f);
            break;
    }
    std::fclose(f);
    return gd_image != nullptr;
}

bool kel_image::load_jpeg(const std::string& path) { return load(path, nullptr, kind_jpeg); }
bool kel_image::load_png(const std::string& path) { return load(path, nullptr, kind_png); }
bool kel_image::load_gif(const std::string& path) { return load(path, nullptr, kind_gif); }
bool kel_image::load_jpeg(kel_path* path) { return load(kel_native_of(path), path, kind_jpeg); }
bool kel_image::load_png(kel_path* path) { return load(kel_native_of(path), path, kind_png); }
bool kel_image::load_gif(kel_path* path) { return load(kel_native_of(path), path, kind_gif); }

bool kel_image::save(const std::string& path, int kind, int quality) const {
    if (!gd_image || path.empty()) return false;
    int size = 0;
    void* data = nullptr;
    // An opaque true-colour PNG is written without its alpha channel: the
    // same pixels, a quarter less to compress.
    const bool opaque_png = kind == kind_png && wholly_opaque(gd_image);
    // The row writer produces only non-interlaced files, so an interlaced image goes through GD
    // instead.
    if (opaque_png && !gd_image->interlace) {
        kel_safe_file out;
        return out.open(path.c_str()) && write_opaque_png(gd_image, out) && out.commit();
    }
    if (kind == kind_jpeg) {
        data = gdImageJpegPtr(gd_image, &size, quality);
    } else {
        int saved = gd_image->saveAlphaFlag;
        // The flag belongs to the GD image itself, so it is changed for the encoding only and then
        // put back. An opaque interlaced PNG gets 0 here and also loses its alpha channel.
        gdImageSaveAlpha(gd_image, opaque_png ? 0 : 1);
        data = kind == kind_png ? gdImagePngPtr(gd_image, &size) : gdImageGifPtr(gd_image, &size);
        gdImageSaveAlpha(gd_image, saved);
    }
    if (!data) return false;
    kel_safe_file out;
    // Each step runs only if the one before succeeded, so `commit` is not reached after a failed
    // write. GD allocated the buffer, hence `gdFree` on either outcome.
    bool ok = size > 0 && out.open(path.c_str()) && out.write(data, static_cast<std::size_t>(size)) && out.commit();
    gdFree(data);
    return ok;
}

bool kel_image::save_jpeg(const std::string& path, std::uint8_t quality) const {
    return save(path, kind_jpeg, quality);
}
bool kel_image::save_png(const std::string& path) const { return save(path, kind_png, 0); }
bool kel_image::save_gif(const std::string& path) const { return save(path, kind_gif, 0); }
bool kel_image::save_jpeg(kel_path* path, std::uint8_t quality) const {
    return save(kel_native_of(path), kind_jpeg, quality);
}
bool kel_image::save_png(kel_path* path) const { return save(kel_native_of(path), kind_png, 0); }
bool kel_image::save_gif(kel_path* path) const { return save(kel_native_of(path), kind_gif, 0); }

void kel_image::get_pixel(std::uint16_t column, std::uint16_t row, kel_color* color) const {
    get_pixel(column, row, &color->red, &color->green, &color->blue);
}

void kel_image::set_pixel(std::uint16_t column, std::uint16_t row, const kel_color* color) {
    set_pixel(column, row, color->red, color->green, color->blue);
}

int kel_image::resolve_color(const kel_color* color) {
    return color ? resolve_color(color->red, color->green, color->blue) : 0;
}

void kel_image::set_color_alpha(const kel_color* color, std::uint8_t alpha) {
    if (color) set_color_alpha(color->red, color->green, color->blue, alpha);
}

void kel_image::get_pixel(std::uint16_t column, std::uint16_t row, std::uint8_t* red, std::uint8_t* green,
                          std::uint8_t* blue) const {
    int r = 0, g = 0, b = 0, a = 0;
    if (gd_image) unpack(gd_image, gdImageGetPixel(gd_image, column, row), &r, &g, &b, &a);
    *red = static_cast<std::uint8_t>(r);
    *green = static_cast<std::uint8_t>(g);
    *blue = static_cast<std::uint8_t>(b);
}

std::uint8_t kel_image::get_pixel_alpha(std::uint16_t column, std::uint16_t row) const {
    if (!gd_image) return 0;
    return static_cast<std::uint8_t>(gdImageAlpha(gd_image, gdImageGetPixel(gd_image, column, row)));
}

void kel_image::set_pixel(std::uint16_t column, std::uint16_t row, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue) {
    // The bounds are tested before the colour is resolved because resolving may add a palette
    // entry, which a write outside the image must not use up.
    if (!gd_image || !gdImageBoundsSafe(gd_image, column, row)) return;
    store(gd_image, column, row, gdImageColorResolve(gd_image, red, green, blue));
}

void kel_image::set_pixel_alpha(std::uint16_t column, std::uint16_t row, std::uint8_t alpha) {
    if (!gd_image || !gdImageBoundsSafe(gd_image, column, row)) return;
    int r, g, b, a;
    unpack(gd_image, gdImageGetPixel(gd_image, column, row), &r, &g, &b, &a);
    // An alpha above 127 is held to 127, so 200 means fully transparent.
    store(gd_image, column, row, gdImageColorResolveAlpha(gd_image, r, g, b, std::min<int>(alpha, gdAlphaMax)));
}

int kel_image::resolve_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return gd_image ? gdImageColorResolve(gd_image, red, green, blue) : 0;
}

void kel_image::adjust_brightness(std::int8_t step) {
    if (step == 0 || !gd_image) return;
    gdImagePtr im = gd_image;
    for_each_pixel(im, [&](int x, int y, int r, int g, int b, int a) {
        // The sum is an int, so it cannot wrap before it is clamped: 250 with step 10 gives 260,
        // held to 255; 100 with step -128 gives -28, held to 0.
        auto shift = [step](int c) { return std::clamp(c + step, 0, 255); };
        store(im, x, y, gdImageColorResolveAlpha(im, shift(r), shift(g), shift(b), a));
    });
}

void kel_image::set_color_alpha(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) {
    if (!gd_image) return;
    gdImagePtr im = gd_image;
    int new_alpha = std::min<int>(alpha, gdAlphaMax);
    for_each_pixel(im, [&](int x, int y, int r, int g, int b, int) {
        // The pixel's old alpha takes no part in the match, so opaque and translucent pixels of
        // the colour all get the new one.
        if (r == red && g == green && b == blue) store(im, x, y, gdImageColorResolveAlpha(im, r, g, b, new_alpha));
    });
}

void kel_image::make_opaque() {
    if (!gd_image) return;
    gdImagePtr im = gd_image;
    for_each_pixel(
        im, [&](int x, int y, int r, int g, int b, int) { store(im, x, y, gdImageColorResolveAlpha(im, r, g, b, 0)); });
}

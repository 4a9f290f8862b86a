// Pictures on every device: the painters' draw_picture and the metafile's
// picture bitmap.
#include "geometry/devices/picture_painting.h"

#include <gd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/graphics/image.h"
#include "base/graphics/swf_device.h"
#include "geometry/devices/emf/emf_writer.h"
#include "geometry/devices/emf_painter.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/devices/raster_painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/devices/swf_painter.h"

namespace {

// A device value truncated toward zero and held to the 32-bit range.
std::int32_t trunc32(double v) {
    // NaN compares unequal to itself and becomes 0 here, because clamp would let it through and
    // converting it to an integer is undefined.
    if (!(v == v)) return 0;
    // The clamp comes before the cast, since converting an out-of-range double is undefined: 3e9
    // gives 2147483647, and -2.7 gives -2.
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

struct pixel {
    std::uint8_t red, green, blue, alpha;  // alpha as GD's, 0 opaque to 127
};

pixel read_pixel(gdImagePtr im, int x, int y) {
    // c is a palette index or a packed true colour, depending on the image. The gdImageRed family
    // resolves both, so callers need no case for the kind of image.
    const int c = gdImageGetPixel(im, x, y);
    return {static_cast<std::uint8_t>(gdImageRed(im, c)), static_cast<std::uint8_t>(gdImageGreen(im, c)),
            static_cast<std::uint8_t>(gdImageBlue(im, c)), static_cast<std::uint8_t>(gdImageAlpha(im, c))};
}

// The picture's pixels as RGBA rows, top-down, the alpha byte made by
// `opacity` from GD's alpha; empty when the buffer cannot be had.
template <class Opacity>
std::vector<std::uint8_t> rgba_pixels(gdImagePtr im, Opacity opacity) {
    const int w = gdImageSX(im), h = gdImageSY(im);
    std::vector<std::uint8_t> rgba;
    try {
        // The cast makes the whole product std::size_t arithmetic; in int, a 30000 x 30000 picture
        // (3.6e9 bytes) would overflow.
        rgba.resize(std::size_t(w) * h * 4);
    } catch (const std::bad_alloc&) {
        return {};
    }
    // p advances by four bytes per pixel across all rows, so rows follow each other without
    // padding.
    std::uint8_t* p = rgba.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            const pixel px = read_pixel(im, x, y);
            p[0] = px.red;
            p[1] = px.green;
            p[2] = px.blue;
            p[3] = opacity(px.alpha);
        }
    return rgba;
}

// A true-colour image without blending, every pixel fully transparent.
gdImagePtr transparent_scratch(int width, int height) {
    gdImagePtr im = gdImageCreateTrueColor(width, height);
    if (!im) return nullptr;
    // Blending must be off before the fill: a fully transparent colour blended onto the new image
    // would change nothing and leave it opaque black. It stays off, so a later copy stores the
    // source's alpha as it is.
    gdImageAlphaBlending(im, 0);
    gdImageFilledRectangle(im, 0, 0, width - 1, height - 1, gdTrueColorAlpha(0, 0, 0, gdAlphaTransparent));
    return im;
}

// Frees the scratch image on each way out of kel_emf_draw_picture, early returns included.
struct gd_deleter {
    void operator()(gdImagePtr im) const {
        if (im) gdImageDestroy(im);
    }
};

const char hex_digits[] = "0123456789ABCDEF";

// High digit first, always two digits: 175 gives "AF", 5 gives "05". The hexadecimal data relies
// on this fixed width.
void append_hex(std::string& out, std::uint8_t v) {
    out.push_back(hex_digits[v >> 4]);
    out.push_back(hex_digits[v & 15]);
}

void append_whole(std::string& out, long v) {
    out += std::to_string(v);
    out.push_back(' ');
}

// An image dictionary's size entries: width, height, 8 bits per sample.
void append_sample_size(std::string& out, long w, long h) {
    out += "/Width ";
    append_whole(out, w);
    out += " def\n/Height ";
    append_whole(out, h);
    out += " def\n/BitsPerComponent 8 def\n";
}

}  // namespace

// ---------------------------------------------------------------- raster

void kel_raster_painter::draw_picture(const kel_painter_picture& picture, const kel_bounds& box) {
    gdImagePtr src = picture.picture ? picture.picture->gd_image : nullptr;
    if (!src || !im_) return;
    const double image_height = gdImageSY(im_);
    // Whole pixels, cut toward zero, so a box narrower or lower than one pixel draws nothing.
    const double w = std::trunc(box.width()), h = std::trunc(box.height());
    // GD's rows run downwards while the box's y points up, so the top row comes from the box's
    // upper edge: on an image 100 high, a box with min y 10 and height 20 starts at row 70.
    const double x = std::trunc(box.min.x), y = std::trunc(image_height - box.min.y - box.height());
    // Written as a negated test so that a NaN size is refused too.
    if (!(w > 0 && h > 0)) return;
    const double iw = gdImageSX(im_), ih = image_height;
    // Nothing of the box on the image.
    if (!(x < iw && y < ih && x + w > 0 && y + h > 0)) return;
    const int sw = gdImageSX(src), sh = gdImageSY(src);
    // On for this picture only, so that its partly transparent pixels mix with the drawing below;
    // switched off again at the end. No return may be put between the two calls.
    gdImageAlphaBlending(im_, 1);
    // GD's copies walk the whole target rectangle. That is what an image
    // on the page asks for; a box many times the image (a picture seen up
    // close) is sampled on the visible pixels only, by nearest pixel.
    const double area_cap = std::max(4.0 * iw * ih, double(kel_raster_mask_cap));
    // The cap is at least four times the image's area, so 3,200,000 pixels for an image of 1000 x
    // 800. The limit on x and y keeps their casts to int in range.
    if (w * h <= area_cap && std::fabs(x) < 1e8 && std::fabs(y) < 1e8) {
        // Resampling averages the source pixels under each target pixel; resizing picks a single
        // one.
        if (picture.smooth_scaling)
            gdImageCopyResampled(im_, src, int(x), int(y), 0, 0, int(w), int(h), sw, sh);
        else
            gdImageCopyResized(im_, src, int(x), int(y), 0, 0, int(w), int(h), sw, sh);
    } else {
        // The part of the box that lies on the image, as half-open ranges of columns and rows.
        const int x0 = int(std::max(0.0, x)), x1 = int(std::min(iw, x + w));
        const int y0 = int(std::max(0.0, y)), y1 = int(std::min(ih, y + h));
        // The source column depends on px alone, so it is worked out once and reused for every
        // row.
        std::vector<int> columns(std::size_t(std::max(0, x1 - x0)));
        // Samples at the pixel's centre. With a source 4 wide, w 400 and x -100, column 0 gives (0
        // + 0.5 + 100) * 4 / 400 = 1.005, so source column 1. The clamp catches rounding at the
        // edges.
        for (int px = x0; px < x1; ++px)
            columns[std::size_t(px - x0)] = std::clamp(int(std::floor((px + 0.5 - x) * sw / w)), 0, sw - 1);
        for (int py = y0; py < y1; ++py) {
            const int row = std::clamp(int(std::floor((py + 0.5 - y) * sh / h)), 0, sh - 1);
            // The true-colour read turns a palette picture's transparent index into a fully
            // transparent colour, which blending then leaves invisible.
            for (int px = x0; px < x1; ++px)
                gdImageSetPixel(im_, px, py, gdImageGetTrueColorPixel(src, columns[std::size_t(px - x0)], row));
        }
    }
    gdImageAlphaBlending(im_, 0);
}

// ---------------------------------------------------------------- PostScript

void kel_ps_append_picture(std::string& out, const kel_image& picture, const kel_bounds& box) {
    gdImagePtr im = picture.gd_image;
    const double width = box.width(), height = box.height();
    if (!im || !(width > 0 && height > 0)) return;
    const int w = gdImageSX(im), h = gdImageSY(im);
    // The samples follow in the program text itself. The reusable stream takes them in whole and
    // stays on the operand stack until it is named datastream below.
    out += "gs\ncurrentfile /ASCIIHexDecode filter\n/ReusableStreamDecode filter\n";
    // Ten characters per pixel ("00 0A1B2C "), a line end per row, and room for the dictionaries.
    out.reserve(out.size() + std::size_t(w) * h * 10 + std::size_t(h) + 1024);
    // The first data row is painted at the bottom: rows go bottom-up.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const pixel p = read_pixel(im, x, y);
            // The mask sample stands before the colours of its pixel, as interleave type 1 wants.
            // FF hides the pixel, so even the faintest transparency (alpha 1) drops it entirely.
            out += p.alpha != 0 ? "FF " : "00 ";
            append_hex(out, p.red);
            append_hex(out, p.green);
            append_hex(out, p.blue);
            out.push_back(' ');
        }
        out.push_back('\n');
    }
    // The ">" ends the hexadecimal data and must come straight after the last row.
    out +=
        ">\n/datastream exch def\n%---------------DataDict\n/ImageDataDictionary 8 dict def\n"
        "ImageDataDictionary begin\n/ImageType 1 def\n";
    append_sample_size(out, w, h);
    out += "/DataSource datastream def\n/MultipleDataSources false def\n";
    out +=
        "/ImageMatrix [1 0 0 1 0 0] def\n/Decode [0 1 0 1 0 1] def\nend\n%---------------MaskDict\n"
        "/ImageMaskDictionary 8 dict def\n";
    out += "ImageMaskDictionary begin\n/ImageType 1 def\n";
    // The mask repeats the image's size and depth because its samples are interleaved with the
    // colours, pixel by pixel.
    append_sample_size(out, w, h);
    out += "/MultipleDataSources false def\n";
    out +=
        "/ImageMatrix [1 0 0 1 0 0] def\n/Decode [0 1] def\nend\n%---------------ImageDict\n"
        "/MaskedImageDictionary 7 dict def\nMaskedImageDictionary begin\n";
    out +=
        "/ImageType 3 def\n/InterleaveType 1 def\n/MaskDict ImageMaskDictionary def\n"
        "/DataDict ImageDataDictionary def\nend\n";
    kel_ps_append_number(out, box.min.x);
    kel_ps_append_number(out, box.min.y);
    out += "tr\n";
    // The image matrix is the identity, so one sample covers one unit before scaling: a picture 50
    // pixels wide in a box of 200 is scaled by 4.
    kel_ps_append_number(out, width / w);
    kel_ps_append_number(out, height / h);
    // The samples are red, green and blue whatever colour space the drawing
    // before left current (a page without any colour yet is in grey, where
    // three-component samples are a range error).
    out += "sc\n/DeviceRGB setcolorspace\nMaskedImageDictionary image\ngr\n";
}

void kel_ps_painter::draw_picture(const kel_painter_picture& picture, const kel_bounds& box) {
    if (picture.picture) kel_ps_append_picture(out_, *picture.picture, box);
}

// ---------------------------------------------------------------- PDF

void kel_pdf_painter::draw_picture(const kel_painter_picture& picture, const kel_bounds& box) {
    gdImagePtr im = picture.picture ? picture.picture->gd_image : nullptr;
    const double width = box.width(), height = box.height();
    if (!im || !dc_ || !(width > 0 && height > 0)) return;
    const int w = gdImageSX(im), h = gdImageSY(im);
    // The mask has two levels only: GD's 0 becomes 255, and 1 to 127 become 0.
    const std::vector<std::uint8_t> rgba =
        rgba_pixels(im, [](std::uint8_t alpha) -> std::uint8_t { return alpha != 0 ? 0 : 255; });
    // Also the result of a failed allocation; the picture is then left out and the page goes on.
    if (rgba.empty()) return;
    (void)kel_pdf_draw_rgba(*dc_, rgba.data(), std::uint32_t(w), std::uint32_t(h), box.min.x, box.min.y, width, height);
}

// ---------------------------------------------------------------- SWF

void kel_swf_painter::draw_picture(const kel_painter_picture& picture, const kel_bounds& box) {
    gdImagePtr im = picture.picture ? picture.picture->gd_image : nullptr;
    const double width = box.width(), height = box.height();
    if (!im || !object_ || !(width > 0 && height > 0)) return;
    const int w = gdImageSX(im), h = gdImageSY(im);
    // A movie stores a bitmap's sides in 16 bits.
    if (w > 65535 || h > 65535) return;
    // GD's 127 levels of transparency onto the movie's 255 of opacity.
    const std::vector<std::uint8_t> rgba = rgba_pixels(im, [](std::uint8_t alpha) {
        // Half the divisor is added to round to nearest: alpha 0 gives 32448 / 127 = 255, alpha 63
        // gives 129, alpha 127 gives 0.
        return static_cast<std::uint8_t>((255 * (gdAlphaMax - alpha) + gdAlphaMax / 2) / gdAlphaMax);
    });
    if (rgba.empty()) return;
    kel_swf_bitmap* bitmap =
        dc_.record(new (std::nothrow) kel_swf_bitmap(rgba.data(), std::uint32_t(w), std::uint32_t(h)));
    if (!bitmap || !bitmap->has_data()) return;
    kel_swf_shape* shape = dc_.record(kel_swf_shape::from_bitmap(*bitmap, kel_swf_fill_clipped_bitmap));
    if (!shape) return;
    kel_swf_display_item* item = dc_.record(object_->add(*shape));
    if (!item) return;
    // Taken only once the item exists, so a failed picture uses up no depth. Higher depths lie in
    // front, which puts later pictures over earlier ones.
    item->set_depth(depth_++);
    item->scale(width / w, height / h);
    // The movie's y points down, so the item goes to the box's upper edge: height 500, min y 100
    // and box height 50 give 350.
    item->move_to(box.min.x, height_ - box.min.y - height);
}

// ---------------------------------------------------------------- screen

void kel_screen_painter::draw_picture(const kel_painter_picture& picture, const kel_bounds& box) {
    // Uses the display image, not the GD picture the other painters read; without one nothing is
    // drawn.
    const kel_display_image* image = picture.display;
    const double width = box.width(), height = box.height();
    if (!image || image->width == 0 || image->height == 0) return;
    // Refuses boxes under one unit, boxes of 1e8 square units or more, and NaN sizes.
    if (!(width >= 1 && height >= 1 && width * height < 1e8)) return;
    device_.draw_image(*image, trunc32(box.min.x), trunc32(box.min.y), trunc32(width), trunc32(height));
}

// ---------------------------------------------------------------- metafile

void kel_emf_draw_picture(kel_emf_writer& metafile, std::int32_t page_height, const kel_image& picture,
                          const kel_bounds& box, std::uint64_t cap) {
    gdImagePtr src = picture.gd_image;
    if (!src) return;
    // Held to 16 bits, never cut to them.
    const auto side = [](double v) {
        // 70000 becomes 65535, where cutting to 16 bits would give 4464; negative and NaN sizes
        // become 0 and end the call below.
        return static_cast<std::uint32_t>(v == v ? std::clamp(std::trunc(v), 0.0, 65535.0) : 0.0);
    };
    const std::uint32_t wd = side(box.width()), ht = side(box.height());
    if (wd == 0 || ht == 0) return;
    // bw x bh is the size of the bitmap; wd x ht stays the size it is stretched to on the page.
    std::uint32_t bw = wd, bh = ht;
    if (std::uint64_t(wd) * ht > cap) {
        // The square root shares the reduction between both sides: 8192 x 8192 against a cap of
        // 4096 x 4096 gives f = 0.5. The floor of 1 keeps a very thin box from losing a side.
        const double f = std::sqrt(double(cap) / (double(wd) * ht));
        bw = std::max<std::uint32_t>(1, std::uint32_t(wd * f));
        bh = std::max<std::uint32_t>(1, std::uint32_t(ht * f));
    }
    // The picture scaled by nearest pixel; pixels GD skips (a palette
    // picture's transparent colour) stay transparent.
    std::unique_ptr<gdImage, gd_deleter> scratch(transparent_scratch(int(bw), int(bh)));
    if (!scratch) return;
    gdImageCopyResized(scratch.get(), src, 0, 0, 0, 0, int(bw), int(bh), gdImageSX(src), gdImageSY(src));
    kel_emf_dib dib;
    try {
        if (!dib.create(bw, bh)) return;
    } catch (const std::bad_alloc&) {
        return;
    }
    for (std::uint32_t y = 0; y < bh; ++y)
        for (std::uint32_t x = 0; x < bw; ++x) {
            const pixel p = read_pixel(scratch.get(), int(x), int(y));
            // Only opaque pixels are written; the others keep the value create gave them, which
            // must be all zeros for the blend to leave the page untouched there.
            if (p.alpha == 0) dib.set_pixel(x, y, p.red, p.green, p.blue, 255);
        }
    (void)metafile.alpha_blend(trunc32(box.min.x), trunc32(page_height - box.min.y - box.height()), std::int32_t(wd),
                               std::int32_t(ht), dib);
}

void kel_emf_painter::draw_picture(const kel_painter_picture& picture, const kel_bounds& box) {
    if (metafile_ && picture.picture) kel_emf_draw_picture(*metafile_, height_, *picture.picture, box);
}

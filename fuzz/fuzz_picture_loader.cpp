// The picture loader on arbitrary bytes: the first byte chooses the format
// (0 JPEG, 1 PNG, 2 GIF, by its value modulo 3), the rest are the file.
// A picture that loads has the size its header gives (the GIF logical
// screen bounds its frame) and goes through what an image object does
// with a new picture: true colour, the display copy with its mask, an
// edit, and a drawing on the raster device.
//
// The pixel cap is lower than the object's (a million pixels), so that
// runs spend their time on the formats' structure rather than on filling
// large blank pictures; the check that refuses larger ones is the same.
#include <gd.h>

#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/graphics/image.h"
#include "geometry/devices/painter.h"
#include "geometry/devices/raster_painter.h"
#include "geometry/devices/screen_device.h"
#include "geometry/objects/picture_decode.h"
#include "geometry/objects/vimage.h"
#include "geometry/viewmodel/view_model.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr std::uint64_t cap = 1u << 20;

void quiet(int, const char*, va_list) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gdSetErrorMethod(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto format = static_cast<kel_picture_format>(data[0] % 3);
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    kel_image picture;
    const kel_picture_status status = kel_decode_picture(bytes, format, picture, cap);
    if (status != kel_picture_status::ok) {
        check(picture.gd_image == nullptr);
        return 0;
    }
    check(picture.gd_image != nullptr);
    std::uint32_t w = 0, h = 0;
    check(kel_picture_header_size(bytes, format, w, h));
    const auto sx = std::uint32_t(gdImageSX(picture.gd_image)), sy = std::uint32_t(gdImageSY(picture.gd_image));
    if (format == kel_picture_format::gif)
        check(sx >= 1 && sy >= 1 && sx <= w && sy <= h);
    else
        check(sx == w && sy == h);
    check(std::uint64_t(w) * h <= cap);

    auto image = kel_make<kel_vimage>();
    check(image && image->set_picture(&picture));
    const auto& display = image->get_display_image();
    check(display && display->width == sx && display->height == sy && display->rgb.size() == std::size_t(sx) * sy * 3);
    image->adjust_brightness(static_cast<std::int8_t>(size & 0x7F));
    image->make_opaque();
    check(!image->get_display_image()->has_mask);

    // Stretched onto a small raster page.
    kel_view_model view;
    view.set_keep_y_direction(true);
    const kel_bounds page({0, 0, 0}, {64, 48, 0});
    view.set_extent_and_device_area(page, page);
    view.zoom_to_rect(page);
    kel_image target;
    check(target.create(true, 64, 48));
    kel_raster_painter painter(target, view);
    kel_painter_picture p;
    p.picture = image->get_picture();
    p.smooth_scaling = size & 1;
    painter.draw_picture(p, kel_bounds({3, 5, 0}, {61, 40, 0}));
    return 0;
}

/*
 * Copies pixels and mask colour between toolkit images and display images, and draws a display
 * image by converting it, scaling it and handing it to the device context as a bitmap.
 */
#include "geometry/screen/wx_display_image.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <cstring>
#include <new>

#include "geometry/screen/wx_screen_device.h"

std::shared_ptr<kel_display_image> kel_display_image_of(const wxImage& image) {
    if (!image.IsOk()) return nullptr;
    auto display = std::make_shared<kel_display_image>();
    const std::size_t w = std::size_t(image.GetWidth()), h = std::size_t(image.GetHeight());
    try {
        // Three bytes a pixel: a 4 x 2 image takes 24.
        display->rgb.assign(image.GetData(), image.GetData() + w * h * 3);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    display->width = std::uint32_t(w);
    display->height = std::uint32_t(h);
    if (image.HasMask()) {
        display->has_mask = true;
        display->mask_color = {image.GetMaskRed(), image.GetMaskGreen(), image.GetMaskBlue()};
    }
    return display;
}

wxImage kel_wx_image_of(const kel_display_image& display) {
    const std::size_t bytes = std::size_t(display.width) * display.height * 3;
    // The buffer must cover the stated size, or the copy below would read past its end.
    if (display.width == 0 || display.height == 0 || display.rgb.size() < bytes) return wxImage();
    // False leaves the pixels uncleared, as the copy overwrites them all.
    wxImage image(int(display.width), int(display.height), false);
    if (!image.IsOk()) return image;
    std::memcpy(image.GetData(), display.rgb.data(), bytes);
    if (display.has_mask)
        image.SetMaskColour(display.mask_color.red, display.mask_color.green, display.mask_color.blue);
    return image;
}

void kel_wx_screen_device::draw_image(const kel_display_image& display, std::int32_t x, std::int32_t y,
                                      std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;
    const wxImage image = kel_wx_image_of(display);
    if (!image.IsOk()) return;
    // Normal quality picks existing pixels without blending, so the mask colour stays exact at the
    // edges.
    const wxImage scaled = image.Scale(width, height, wxIMAGE_QUALITY_NORMAL);
    if (!scaled.IsOk()) return;
    const wxBitmap bitmap(scaled);
    // True makes the masked pixels transparent.
    if (bitmap.IsOk()) dc_.DrawBitmap(bitmap, x, y, true);
}

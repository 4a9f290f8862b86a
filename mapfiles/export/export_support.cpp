/*
 * Draws the visible layers of a view onto an export device at a given size and finds the world
 * rectangle the output covers. draw_page leads: it borrows the view, checks the request, fits the
 * page to the device, draws, and measures while the fitted mapping is still in force. The borrow
 * then puts the view's mapping and zoom limits back on every way out. write_world_beside is a
 * separate step for callers that hold the measured rectangle.
 */
#include "mapfiles/export/export_support.h"

#include <cmath>

#include "base/containers/list.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "geometry/devices/device_kind.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/export/world_file.h"

namespace kel_export_detail {

// The mapping and zoom limits are saved before anything changes them, since restore has no other
// source for them.
view_borrow::view_borrow(kel_view_model& view)
    : view_(view),
      area_(view.device_area),
      extent_(view.map_extent),
      visible_(view.visible_rect),
      zoom_(view.zoom),
      min_zoom_(view.min_zoom),
      max_zoom_(view.max_zoom) {
    view_.set_keep_y_direction(true);
}

// A borrow that was never fitted, or was already restored, leaves the mapping alone here.
view_borrow::~view_borrow() {
    restore();
    view_.set_keep_y_direction(false);
}

// The zoom limits are opened first so that the view's usual range cannot hold back the zoom to the
// page. Width and height must not be 0, as both are divisors below; draw_page ensures this through
// can_export.
void view_borrow::fit(std::uint32_t width, std::uint32_t height, bool scale_dependent) {
    fitted_ = true;
    view_.min_zoom = 0;
    view_.max_zoom = HUGE_VAL;
    if (scale_dependent) {
        scale_dependent_ = true;
        view_.update_scale_dependent_bounds(true);
    }
    const kel_bounds device({0, 0, 0}, {double(width), double(height), 0});
    // The scrollable extent is the page widened to the device's proportions
    // about its centre: the view keeps its visible rectangle inside the
    // extent, and a page of another aspect must stay centred.
    const kel_bounds& page = view_.page_bounds;
    kel_bounds extent = page;
    const double cx = (page.min.x + page.max.x) / 2, cy = (page.min.y + page.max.y) / 2;
    // Proportions are compared by cross products, which need no division. A page of 200 by 100 on
    // a 400 by 400 device gives 80000 > 40000, so half is 100 and the extent becomes 200 by 200
    // about the same centre. Equal proportions leave the page as it is.
    if (page.width() * height > page.height() * width) {
        const double half = page.width() * height / width / 2;
        extent.min.y = cy - half;
        extent.max.y = cy + half;
    } else if (page.height() * width > page.width() * height) {
        const double half = page.height() * width / height / 2;
        extent.min.x = cx - half;
        extent.max.x = cx + half;
    }
    view_.set_extent_and_device_area(extent, device);
    view_.zoom_to_rect(page);
}

// Clearing the flag makes a second call do nothing, so an early restore and the destructor can
// both run.
void view_borrow::restore() {
    if (!fitted_) return;
    fitted_ = false;
    view_.min_zoom = min_zoom_;
    view_.max_zoom = max_zoom_;
    view_.set_mapping(area_, extent_, visible_, zoom_);
    if (scale_dependent_) {
        scale_dependent_ = false;
        view_.update_scale_dependent_bounds(false);
    }
}

bool can_export(const kel_view_model& view, std::uint32_t width, std::uint32_t height, const kel_path& path,
                const kel_list& layers) {
    if (width == 0 || height == 0 || width > kel_export_max_side || height > kel_export_max_side) return false;
    if (path.get_component_count() == 0) return false;
    kel_bounds extent;
    if (!view.get_layers_extent(layers, extent)) return false;
    // The sum of the coordinates' magnitudes gives the comparison its scale: corners (0, 0) and
    // (10, 20) give 30. Layers whose extent shrinks to a point are refused.
    const double scale =
        std::fabs(extent.min.x) + std::fabs(extent.min.y) + std::fabs(extent.max.x) + std::fabs(extent.max.y);
    return !extent.max.nearly_equals(extent.min, scale);
}

// Depends on the view's current mapping, so it must run between fit and restore.
kel_bounds world_rectangle(const kel_view_model& view, std::uint32_t width, std::uint32_t height) {
    kel_bounds d;
    view.world_to_device_rect(view.page_bounds, d);
    double g = 1;
    if (d.width() > 0 && d.height() > 0) {
        // The tighter side decides the factor. A page rectangle of 640 by 300 for an output of
        // 1280 by 800 gives g = 2, so the output spans 640 by 400 device units. An empty rectangle
        // keeps g at 1 and avoids a division by 0.
        if (d.width() * height > d.height() * width)
            g = width / d.width();
        else
            g = height / d.height();
    }
    // Whole pixels: a count within a millionth of a whole one is that one
    // (1279.9999... from the doubles of the mapping is 1280), any other is
    // truncated.
    auto whole = [](double pixels) {
        const double nearest = std::round(pixels);
        return std::fabs(pixels - nearest) <= 1e-6 ? nearest : std::trunc(pixels);
    };
    const double wi = whole(width / g), hi = whole(height / g);
    const kel_bounds device(d.min, {d.min.x + wi, d.min.y + hi, 0});
    kel_bounds world;
    view.device_to_world_rect(device, world);
    return world;
}

// Layers are drawn in list order; a node without a layer, or a layer without a visible state, is
// passed over.
void draw_visible_layers(kel_view_model& view, const kel_list& layers, const kel_device_ref& device) {
    const std::uint32_t n = layers.count();
    kel_list_node* node = layers.first_node();
    for (std::uint32_t i = 0; i < n; ++i, node = layers.next_node(node)) {
        const kel_vlayer* layer = kel_view_model::layer_of(node);
        if (!layer) continue;
        const kel_gstate* state = layer->get_state();
        if (!state || !state->visible) continue;
        view.draw_layer_to_device(layer->number, device);
    }
}

// The source path stays unchanged, but `out` may already hold its copy when the extension cannot
// be replaced.
bool path_with_extension(const kel_path& path, const char* extension, kel_path& out) {
    return out.assign(&path) && out.replace_extension_text(extension, kel_charset_win);
}

// Null marks a kind that draw_page refuses and for which write_world_beside writes nothing.
const char* world_extension(kel_device_kind kind) {
    switch (kind) {
        case kel_device_kind::metafile:
            return ".efw";
        case kel_device_kind::postscript:
            return ".psw";
        case kel_device_kind::pdf:
            return ".pfw";
        case kel_device_kind::swf:
            return ".sfw";
        default:
            return nullptr;
    }
}

bool write_world_beside(const kel_path& path, const char* extension, const kel_bounds& world, bool divide,
                        std::uint32_t width, std::uint32_t height) {
    kel_path copy;
    return extension && path_with_extension(path, extension, copy) &&
           write_world_file(world, copy, divide, width, height);
}

bool draw_page(kel_view_model& view, std::uint32_t width, std::uint32_t height, const kel_path& path,
               const kel_list& layers, const kel_device_ref& device, kel_bounds& world) {
    // Tested before the borrow, so an unsuitable device leaves the view untouched.
    if (!world_extension(device.kind) || !device.device) return false;
    view_borrow borrow(view);
    if (!can_export(view, width, height, path, layers)) return false;
    borrow.fit(width, height, false);
    draw_visible_layers(view, layers, device);
    // `world` is set only on success, and before the borrow's destructor brings the old mapping
    // back.
    world = world_rectangle(view, width, height);
    return true;
}

}  // namespace kel_export_detail

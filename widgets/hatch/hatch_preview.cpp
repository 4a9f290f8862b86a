/*
 * Shows one rectangle with the edited hatch in a map view that ignores the mouse. The constructor
 * builds a layer holding the rectangle and takes the view's own input handlers off; after that
 * set_fill, set_hatch and show_at_scale change the rectangle under the layer lock and ask for a
 * repaint once the lock is released. The last accepted scale is kept, so that a resize can run
 * show_at_scale again with it. Until a scale is accepted, a resize goes to the view's own handler.
 */
#include "widgets/hatch/hatch_preview.h"

#include <cmath>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vrect.h"

namespace {

// No scroll bar is shown: a fixed one is as large as its range and hides
// without wxALWAYS_SHOW_SB.
constexpr long preview_style = wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE;

// The view's tooltip mode that shows nothing.
constexpr std::int32_t tooltip_none = 0;

}  // namespace

kel_hatch_preview::kel_hatch_preview(wxWindow* parent, wxWindowID id)
    : kel_wxdom(parent, id, wxDefaultPosition, wxSize(min_width, min_height)) {
    SetMinSize(wxSize(min_width, min_height));
    set_tooltip_mode(tooltip_none);
    set_margin_percent(0);
    set_scroll_margin_percent(0);
    fixed_horizontal_scroll = true;
    fixed_vertical_scroll = true;
    wheel_zoom_enabled = false;
    search_enabled = false;
    // No tool: a press, a drag and a release do nothing.
    mouse_mode = 2;
    {
        // The lock is held only while the layer is built. If one of the steps fails, rectangle_
        // stays null and layer_ stays 0, which is why the setters below test rectangle_ before
        // they use it.
        kel_layers_guard hold(*this);
        auto objects = kel_make<kel_vect_list>();
        auto rectangle = kel_make<kel_vrect>();
        if (objects && rectangle) {
            rectangle->set_box(kel_bounds({0, 0, 0}, {double(min_width), double(min_height), 0}));
            rectangle->set_fill_color(kel_color_white);
            if (objects->append_object(rectangle.get())) {
                if (const kel_vlayer* layer = add_layer(objects.get(), true, false, false, true)) {
                    layer_ = layer->number;
                    rectangle_ = rectangle.release();
                }
            }
        }
    }
    // The view's own pointer and wheel handlers are replaced: nothing the
    // user does with the mouse reaches the view.
    Unbind(wxEVT_LEFT_DOWN, &kel_wxdom::on_left_down, this);
    Unbind(wxEVT_LEFT_UP, &kel_wxdom::on_left_up, this);
    Unbind(wxEVT_MOTION, &kel_wxdom::on_motion, this);
    Unbind(wxEVT_RIGHT_DOWN, &kel_wxdom::on_right_down, this);
    Unbind(wxEVT_RIGHT_UP, &kel_wxdom::on_right_up, this);
    Unbind(wxEVT_MOUSEWHEEL, &kel_wxdom::on_mouse_wheel, this);
    Unbind(wxEVT_KEY_DOWN, &kel_wxdom::on_key_down, this);
    Unbind(wxEVT_KEY_UP, &kel_wxdom::on_key_up, this);
    // The view's size handler is taken off as well, but on_size still calls it directly while no
    // scale is set.
    Unbind(wxEVT_SIZE, &kel_wxdom::on_size, this);
    Bind(wxEVT_SIZE, &kel_hatch_preview::on_size, this);
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_RIGHT_DOWN,
                             wxEVT_RIGHT_UP, wxEVT_MOUSEWHEEL})
        Bind(type, &kel_hatch_preview::swallow_mouse, this);
}

void kel_hatch_preview::swallow_mouse(wxMouseEvent&) {}

void kel_hatch_preview::on_size(wxSizeEvent& event) {
    event.Skip();
    // The scale stays: a new size shows more or less of the hatch.
    if (pixels_per_unit_ > 0.0) {
        show_at_scale(pixels_per_unit_);
        return;
    }
    kel_wxdom::on_size(event);
}

void kel_hatch_preview::set_fill(const kel_color* shared) {
    if (!shared) return;
    {
        kel_layers_guard hold(*this);
        if (rectangle_) rectangle_->set_fill_color(shared);
    }
    Refresh();
}

void kel_hatch_preview::set_hatch(const kel_ghatch& hatch) {
    {
        kel_layers_guard hold(*this);
        if (rectangle_)
            rectangle_->set_hatch(hatch.angle1, hatch.angle2, hatch.desc_list1, hatch.desc_list2, hatch.is_weft);
    }
    Refresh();
}

void kel_hatch_preview::show_at_scale(double pixels_per_unit) {
    const wxSize size = GetClientSize();
    // Written as a negated comparison so that NaN is refused along with 0 and negative values. A
    // refused call returns before pixels_per_unit_ is stored, so the former scale stays in force.
    if (!(pixels_per_unit > 0.0) || !std::isfinite(pixels_per_unit) || size.x <= 0 || size.y <= 0) return;
    pixels_per_unit_ = pixels_per_unit;
    {
        kel_layers_guard hold(*this);
        const kel_bounds device({0, 0, 0}, {double(size.x), double(size.y), 0});
        // At 2 pixels per unit a client area of 200 x 150 pixels shows an extent of 100 x 75 map
        // units.
        const kel_bounds extent({0, 0, 0}, {size.x / pixels_per_unit, size.y / pixels_per_unit, 0});
        set_extent_and_device_area(extent, device);
        if (rectangle_) rectangle_->set_box(extent);
        // The rectangle's box has just changed, so the view is told before it is asked to fit its
        // contents.
        note_object_boxes_changed();
        zoom_to_fit_window();
    }
    Refresh();
}

void kel_hatch_preview::redraw() {
    Refresh();
    Update();
}

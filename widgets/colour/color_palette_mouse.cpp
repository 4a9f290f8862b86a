// The strip's clicks, the grid partner's scrolling and the grey lines of a
// disabled strip.
//
// A press is the view's own (it takes the mouse); the strip acts on the
// release while it still holds the mouse. A release without the mouse (the
// capture went to a dialog or another window in between) goes on to the
// view, which does nothing with it.
#include <vector>

#include <wx/graphics.h>
#include <wx/pen.h>

#include "base/graphics/color.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vrect.h"
#include "geometry/viewmodel/layer_index.h"
#include "widgets/colour/color_dialog.h"
#include "widgets/colour/color_palette.h"
#include "widgets/hatch/entry_hatch.h"

namespace {

// True when the user may edit the entry: any entry outside automatic mode,
// the ends inside it.
bool editable(bool automatic, std::uint16_t index, std::uint16_t count) {
    return !automatic || index == 1 || index == count;
}

}  // namespace

// ==================================================================== clicks

void kel_color_palette::end_press_gesture() {
    bool feedback = false;
    {
        kel_layers_guard hold(*this);
        // A drag from an empty slot turned the press into a zone band.
        feedback = dragged || mouse_mode == mode_zone_rect;
        if (mouse_mode == mode_zone_rect) mouse_mode = mode_select;
        pressed_object = nullptr;
        left_button_down = false;
        dragged = false;
        tooltip_text.clear();
        show_tooltip(tooltip_text);
        release_pointer();
    }
    if (feedback) repaint_all();
}

std::uint16_t kel_color_palette::entry_at(const wxPoint& client) {
    kel_layers_guard hold(*this);
    const kel_vlayer* layer = find_layer(entry_layer_);
    if (!layer || !layer->objects) return 0;
    kel_vector world;
    device_to_world_point(kel_vector(client.x, client.y, 0), world);
    const kel_bounds point(world, world);
    const double margin = hit_tolerance * click_tolerance_share;
    const kel_layer_index* index = layer_index(*layer);
    if (!index) return 0;
    // The last entry whose box, grown by the margin, holds the point.
    kel_bounds probe = point;
    probe.inflate_3d(margin);
    std::vector<std::uint32_t> found;
    index->candidates(probe, found);
    for (auto k = found.rbegin(); k != found.rend(); ++k) {
        const kel_vect_object* o = index->objects()[*k];
        if (o && o->intersects_box(point, margin)) return static_cast<std::uint16_t>(*k + 1);
    }
    return 0;
}

void kel_color_palette::on_left_up(wxMouseEvent& event) {
    if (!HasCapture()) {
        kel_wxdom::on_left_up(event);
        return;
    }
    end_press_gesture();
    const std::uint16_t index = entry_at(event.GetPosition());
    if (index == 0) {
        kel_wxdom::on_left_up(event);
        return;
    }
    const kel_color* initial = nullptr;
    {
        kel_layers_guard hold(*this);
        clicked_index_ = index;
        clicked_entry_ = entry(index);
        if (const kel_gfill_color* fill = clicked_entry_ ? clicked_entry_->get_fill_color() : nullptr)
            initial = fill->color;
    }
    if (!editable(automatic_, index, get_count())) {
        kel_wxdom::on_left_up(event);
        return;
    }
    const kel_color* chosen = kel_color_dialog::choose(this, initial);
    if (!chosen) return;
    {
        // The entries may have changed while the dialog was open.
        kel_layers_guard hold(*this);
        kel_vrect* square = entry(index);
        if (!square) return;
        square->set_fill_color(chosen);
    }
    entry_edited(index);
    Refresh();
}

void kel_color_palette::on_right_up(wxMouseEvent& event) {
    if (!HasCapture()) {
        kel_wxdom::on_right_up(event);
        return;
    }
    {
        kel_layers_guard hold(*this);
        release_pointer();
    }
    right_button_down = false;
    if (!hatch_enabled_) return;
    const std::uint16_t index = entry_at(event.GetPosition());
    if (index == 0 || !editable(automatic_, index, get_count())) return;
    kel_owned<kel_gfill> current;
    {
        kel_layers_guard hold(*this);
        clicked_index_ = index;
        clicked_entry_ = entry(index);
        current = get_fill(index);
    }
    // The hatch chooser runs without the layer lock; an entry without a
    // fill colour offers white.
    const kel_gfill white;
    kel_gfill chosen;
    if (!kel_choose_entry_hatch(this, current ? *current : white, scale_, chosen)) return;
    // The entries may have changed while the chooser was open.
    {
        kel_layers_guard hold(*this);
        if (!entry(index)) return;
    }
    set_fill(&chosen, index);
    entry_edited(index);
    Refresh();
}

void kel_color_palette::entry_edited(std::uint16_t index) {
    if (observer) observer->entry_changed(this, index);
    if (automatic_ && get_count() >= 2) interpolate_entries();
}

// ==================================================================== grid partner

void kel_color_palette::scroll_to_offset(std::int32_t pixels) {
    if (!vertical_ || !first_on_top_) return;
    {
        kel_layers_guard hold(*this);
        const double height = visible_rect.height();
        const double y0 =
            (double(get_count()) * (double(width_) - vbar_width_) + hbar_height_ - double(height_) - pixels) * scale_;
        visible_rect.min.y = y0;
        visible_rect.max.y = y0 + height;
        // The rectangle is written here, not through update_mapping.
        note_mapping_change();
    }
    // Painted from the buffer as far as it still holds: the pixels move,
    // the uncovered rows are drawn.
    wxWindow::Refresh(false);
}

// ==================================================================== disabled

bool kel_color_palette::Enable(bool enable) {
    const bool changed = kel_wxdom::Enable(enable);
    if (changed) wxWindow::Refresh(false);
    return changed;
}

void kel_color_palette::paint_over(wxDC& dc) {
    if (IsEnabled()) return;
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
    const kel_color* grey = kel_color_light_grey;
    dc.SetPen(grey ? wxPen(wxColour(grey->red, grey->green, grey->blue), 1) : *wxLIGHT_GREY_PEN);
    const wxSize size = GetClientSize();
    const int w = size.x, h = size.y;
    for (int x = -h; x <= w; x += disabled_line_step) dc.DrawLine(x, 0, x + w + h, w + h);
    for (int y = 0; y <= w + h; y += disabled_line_step) dc.DrawLine(0, y, w + h, y - (w + h));
}

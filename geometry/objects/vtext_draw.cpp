// Drawing of text objects on every output device: the text is laid out
// in its view, its boxes converted to device points, and the device's
// painter draws the background box and the lines (painter.h).
#include <cmath>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/text/string.h"
#include "geometry/devices/painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/objects/vtext.h"
#include "geometry/text/text_measure.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// A laid-out text in device terms, ready for a painter.
struct device_text {
    kel_view_model* view = nullptr;
    std::vector<kel_text_line_box> lines;
    kel_vector box[5];  // the text box, closed
    kel_text_face face;
    std::string named_family;
    kel_text_block block;
};

// The family the description names, when the font catalogue knows it
// (directly or as the name of a metric twin); empty otherwise.
std::string catalogued_family(const kel_string* description) {
    if (!description || !kel_font_find(description)) return {};
    kel_owned<kel_string> family{kel_font_family_from_descriptor(description)};
    return family ? std::string(family->get_utf8()) : std::string();
}

// Lays the text out and converts it; false when it is not shown.
bool prepare(kel_vtext& text, device_text& out) {
    out.view = text.get_view();
    if (!out.view) return false;
    text.layout();
    const kel_view_model& view = *out.view;
    auto device = [&view](const kel_vector& world) {
        kel_vector d;
        view.world_to_device_point(world, d);
        return d;
    };
    const kel_vtext_line& full = text.get_full_line();
    out.box[0] = device(full.bottom_left);
    out.box[1] = device(full.top_left);
    out.box[2] = device(full.top_right);
    out.box[3] = device(full.bottom_right);
    out.box[4] = out.box[0];

    const std::vector<kel_vtext_line>& lines = text.get_lines();
    out.lines.resize(lines.size());
    kel_text_block& b = out.block;
    bool fit_found = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const kel_vtext_line& l = lines[i];
        kel_text_line_box& d = out.lines[i];
        d.text = l.text.get();
        d.bottom_left = device(l.bottom_left);
        d.top_left = device(l.top_left);
        d.top_right = device(l.top_right);
        d.bottom_right = device(l.bottom_right);
        d.descent_ratio = l.descent_ratio;
        if (!fit_found && l.text && l.text->length() > 0) {
            fit_found = true;
            b.fit_line = i;
            b.fit_width = view.world_to_device_length(l.width);
            b.fit_height = view.world_to_device_length(l.height);
        }
    }
    b.lines = out.lines;

    const kel_gfont* font = text.get_font();
    b.font_description = font ? font->text : nullptr;
    if (kel_find_text_face(b.font_description, out.face)) b.face = &out.face;
    out.named_family = catalogued_family(b.font_description);
    if (out.named_family.empty() && b.face) {
        // A family that is not installed is set in the default face: named
        // as documents name the default.
        const kel_string fallback(kel_default_text_font);
        out.named_family = catalogued_family(&fallback);
    }
    b.named_family = out.named_family;
    const kel_gstroke_color* stroke = text.get_stroke_color();
    b.color = stroke && stroke->color ? stroke->color : kel_color_black;
    b.size = view.world_to_device_length(text.get_size());
    // The layout measured at the size rounded to whole points (sizes it
    // does not measure keep theirs).
    const bool measured = b.size >= 1.0 && b.size <= 3000.0;
    b.em = (measured ? std::floor(b.size + 0.5) : b.size) * kel_text_em_per_point;
    b.angle = text.get_angle();
    return true;
}

// The background box (fill colour, black hairline) and the lines, as one
// object of the device.
void paint_text(kel_painter& painter, const kel_vtext& text, const device_text& t) {
    const kel_view_model& view = *t.view;
    kel_bounds box;
    view.world_to_device_rect(text.bounds, box);
    painter.begin_object(box);
    const kel_gfill_color* fill = text.get_fill_color();
    if (fill && fill->color) {
        static const kel_color black_fallback(0, 0, 0);
        kel_stroke_style outline;
        outline.color = kel_color_black ? kel_color_black : &black_fallback;
        outline.width = 0.0;
        painter.draw_shape(t.box, true, fill->color, &outline);
    }
    painter.draw_text(t.block);
    kel_vector anchor;
    view.world_to_device_point(text.get_anchor_point(), anchor);
    painter.end_object(anchor, text.get_id() ? text.get_id()->text : nullptr,
                       text.get_name() ? text.get_name()->text : nullptr);
}

}  // namespace

void kel_vtext::paint(kel_painter& painter) {
    device_text t;
    if (prepare(*this, t)) paint_text(painter, *this, t);
}

void kel_vtext::draw_screen_highlight(kel_screen_device* dc) {
    if (!dc) return;
    device_text t;
    if (!prepare(*this, t)) return;
    kel_screen_point outline[5];
    for (int i = 0; i < 5; ++i) outline[i] = kel_screen_point_of(t.box[i]);
    t.view->paint_highlight(dc, [&](kel_screen_device& d) { d.draw_polygon(outline); });
}

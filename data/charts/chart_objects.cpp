/*
 * Makes the charts' polylines and texts; each object stays with its kel_owned until the caller
 * hands it on.
 */
#include "data/charts/chart_objects.h"

#include "base/text/string.h"

kel_owned<kel_vpoly> kel_chart_line(std::span<const kel_vector> points, const kel_color* colour) {
    auto line = kel_make<kel_vpoly>();
    if (!line) return line;
    // The empty result releases the half-built line, so callers never get one lacking points.
    if (!line->add_points(points.data(), static_cast<std::uint32_t>(points.size()))) return {};
    line->set_stroke_color(colour);
    line->set_thickness(0);
    return line;
}

kel_owned<kel_vtext> kel_chart_text(const kel_string& words, const kel_vector& at, std::uint16_t anchor, double height,
                                    const kel_color* colour) {
    auto text = kel_make<kel_vtext>();
    if (!text) return text;
    text->set_text(&words);
    text->set_anchor(anchor);
    text->set_size(0, height);
    text->move_to_with_anchor(anchor, at);
    // Without a colour the text keeps its initial stroke colour.
    if (colour) text->set_stroke_color(colour);
    return text;
}

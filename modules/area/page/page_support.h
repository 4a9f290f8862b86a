// Small helpers of the page composition: texts, groups and their boxes,
// layers holding one group. Internal to modules/area/page/.
#pragma once

#include <cstdint>

#include "base/graphics/vector.h"
#include "geometry/objects/vtext.h"

class kel_color;
class kel_string;
class kel_vgroup;
class kel_view_model;
class kel_vlayer;
class kel_vpoly;
class kel_vrect;

namespace tq_page {

// One hundredth of the larger side of the map bounds.
double layout_unit(const kel_bounds& map_bounds);
// The box grown on every side by half the sum of its width and height:
// where a kept position is accepted.
kel_bounds accepting_zone(const kel_bounds& map_bounds);
// Inside the box in x and y, borders included.
bool inside_2d(const kel_vector& point, const kel_bounds& box);

// A new text (caller owns) at the origin, anchor 0; a null font or colour
// leaves the text's own. Null when it cannot be made.
kel_vtext* make_text(const kel_string* text, const kel_string* font, const kel_color* colour, double height);
// A closed or open polyline of the points, stroke colour and thickness
// given; null when it cannot be made.
kel_vpoly* make_polyline(const kel_vector* points, std::uint32_t count, const kel_color* stroke, double thickness);
// The white, black-framed hairline rectangle of zero size at the point.
kel_vrect* make_back_square(const kel_vector& at);

// The union of the members' boxes; the zero box without members.
kel_bounds members_box(const kel_vgroup& group);

// The smallest height, in device units, of the texts of a page drawn at
// any scale: below it a page's texts are not read, and the page's groups
// are not kept apart.
inline constexpr double smallest_drawn_text = 4.0;
// The box the group (a legend or a page item) may cover on any device
// where its texts stand at least smallest_drawn_text high, from its
// members' boxes measured at the view's present scale. A text is measured
// at its size rounded to whole points of that scale, so at another scale
// it comes out as much as a ninth wider and taller than its exact size:
// each text's box grows on the sides its anchor lets it grow, by what the
// rounding at the measuring scale left out plus that ninth. A point's
// symbol keeps its size on the device: at the smallest scale it is that
// many times larger in world units. Nested groups count with their
// members; a text the view did not measure counts as its box.
kel_bounds drawn_box(const kel_vgroup& group, const kel_view_model& view);
// The group's two boxes (object and list) set to the box.
void set_group_box(kel_vgroup& group, const kel_bounds& box);

// A new layer of the view holding the group alone (the view then owns
// it), with those flags and the catalogue text of the key as its name; the
// layer's number, or 0 when it cannot be made (the group is then disposed
// of).
std::uint16_t add_group_layer(kel_view_model& view, kel_vgroup* group, const char* name_key, bool locked,
                              bool selectable, bool html, bool visible);
// Appends the group to an existing layer; false (the group disposed of)
// when it cannot be added.
bool add_group_to_layer(kel_view_model& view, std::uint16_t number, kel_vgroup* group);

}  // namespace tq_page

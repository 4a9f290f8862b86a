// The records of the site-location simulation: a site's drawing settings,
// what the simulation knows of each input of the potential analysis, and a
// computed site with its sums, with the data-tree form the parameter panel
// reads ("site_info") and the text the legend and the panel show.
//
// A computed site holds a copy of its map point (position, identifier,
// name and style), a has-negative flag, its sums in input order (each under
// the input's name) and the radius it was computed with (kept out of the
// tree).
//
// Tree form: a node "site_info" (untyped_list) with, in this order,
// "point_id" (string), "point_name" (string), "has_negative" (boolean) and
// "data_info_list" (untyped_list of "data_info" nodes, each with
// "data_name", string, and "data_value", double).
//
// Failures. Writing a site answers null when memory runs out; what was
// appended to the parent before stays. Reading takes each key only when it
// is present with its type, skips a "data_info" that is not an
// untyped_list, and leaves the site as it was for a null node.
// site_text answers null only when memory runs out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/graphics/graphic_attributes.h"
#include "base/system/object.h"
#include "geometry/objects/vpoint.h"
#include "modules/spatial/potential/potential_grid.h"

class kel_data_tree;
class kel_string;

// The size of a site's symbol, as a share of the larger side E of the map:
// E / 40, E / 20 or E / 10.
enum class tq_agaft_size : std::int32_t { small = 0, medium = 1, big = 2 };

// One site's drawing settings. The circles are stroked with the colour of
// their fill; the fill's hatch is only kept, for the document. A settings
// entry whose fills could not be made (memory) is not valid().
struct tq_agaft_site_settings {
    // No symbol, small, both fills red.
    tq_agaft_site_settings();

    bool valid() const { return circle_fill && shadow_fill; }

    std::string symbol;  // picture file name in the symbols folder (UTF-8); empty: the built-in circle
    tq_agaft_size size = tq_agaft_size::small;
    kel_owned<kel_gfill> circle_fill;  // strokes the catchment circle
    kel_owned<kel_gfill> shadow_fill;  // strokes the shadow circle
};

// One input of the potential analysis as the simulation sees it: its role
// and, for absolute data and data for the simulation only, the sum of its
// available values (0 otherwise).
struct tq_agaft_info {
    tq_agbef_type type = tq_agbef_type::absolute;
    double sum = 0.0;
};

// One sum of one site.
struct kel_agaft_data_info {
    std::string name;  // the input's name (UTF-8)
    double value = 0.0;

    bool operator==(const kel_agaft_data_info&) const = default;
};

class kel_agaft_info {
public:
    kel_agaft_info() = default;
    kel_agaft_info(const kel_agaft_info&) = delete;
    kel_agaft_info& operator=(const kel_agaft_info&) = delete;

    // A copy of the map point becomes the site's point; false (the site
    // unchanged) when it cannot be made.
    [[nodiscard]] bool set_point(const kel_vpoint& point);
    const kel_vpoint* point() const { return point_.get(); }
    // The point's identifier and name texts (UTF-8), empty when it has none.
    std::string point_id() const;
    std::string point_name() const;

    bool has_negative = false;
    std::vector<kel_agaft_data_info> data;
    double radius = 0.0;  // the catchment radius of the run

    // A new "site_info" node appended to `parent`; null when memory runs out.
    [[nodiscard]] kel_data_tree* to_tree(kel_data_tree* parent) const;
    // Reads a "site_info" node back: the point's identifier and name (an
    // empty point is made when the site has none), the flag, and the data
    // infos, which replace the site's. False when memory runs out, the site
    // then partly read.
    [[nodiscard]] bool from_tree(const kel_data_tree* node);

private:
    kel_owned<kel_vpoint> point_;
};

// The site as the legend and the panel show it: the point's name and
// " :\n"; then either the catalogue's "uid_tqagaft_point_has_negative" or,
// per sum, three blanks, the input name, " : ", the value as a grouped
// display number (kel_string::set_double_grouped; left out when it cannot
// be written) and "\n"; then "\n".
[[nodiscard]] kel_owned<kel_string> site_text(const kel_agaft_info& site);

// The colouring module (family 103, type 528, "Colouring"): gives every
// zone of its one map input a colour number such that two neighbouring
// zones never share one, using at least the colour number asked for, and
// hands the colours on as qualitative data (class = colour + 1) for a
// filling to draw.
//
// Zones. The entities of the input, in entity-list order, whose head object
// is a closed polygon are zones 0, 1, 2 ...; every closed polygon of the
// map belongs to the zone its identifier names (the parts of one entity to
// the same zone); a polygon whose identifier names no zone takes no part
// and gets no colour. Objects that are not closed polygons get no colour
// either: their unavailable flag stays 1.
//
// Neighbours. Outlines are compared by their vertices on copies cleaned of
// repeated consecutive vertices (within the polygon's own width plus height
// times 1e-10): the input map is only read. Two vertices are one when they
// lie within the width plus the height of the map's box times 1e-10, not
// only when equal: a polygon keeps its points as offsets from its first,
// so a vertex two outlines share comes back from each a few units of the
// last place apart (on the countries at 1:50m, 56 of 328 borders would be
// lost to an exact comparison). Two zones whose
// polygons share at least one vertex are neighbours when "one point" is
// set, at least two otherwise (zone_pairs.h). Two parts of one entity are
// never neighbours of each other. The colouring is the zone graph's
// (zone_graph.h): it always ends, with a valid colouring.
//
// Results. The colour number becomes the number of colours used (never
// fewer than before). Classes per map object (0 where none), unavailable
// flags, the class names "1" .. "k" as the texts, the minimum and maximum
// index; the input's map and entity list, borrowed. The colour tree
// ("color_tree": per colour a "color" node with "col_elem_nb" and
// "col_percent") counts the entities of each colour and their share in
// whole percent, the shares adding up to 100 (tq_color_shares).
//
// Parameters: "col_nb" (integer, brought into 2 .. 50 on load),
// "one_point" (boolean), then a copy of the colour tree, which is not read
// back.
//
// Failures (the engine then clears the results and adds "err_in_module"):
// no input map or entity list, or no entity, "err_mod_input_not_set"; the
// parameters are kept. A stop request, or memory running out, fails
// without message. A search cut at its step limit is told in the notes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/system/object.h"
#include "engine/module/app_module.h"

class kel_data_tree;
class kel_vect_list;
class kel_vpoly;

inline constexpr std::int32_t tq_color_min_colours = 2;
inline constexpr std::int32_t tq_color_max_colours = 50;

// The zones of a map as the colouring sees them: every closed polygon of
// the map with its zone (-1 when its identifier names no zone) and its map
// position, the polygon being a cleaned copy where cleaning removed
// vertices, the map's own otherwise (borrowed: valid while the map is).
struct tq_color_zones {
    std::vector<const kel_vpoly*> polygons;
    std::vector<std::int32_t> zones;
    std::vector<std::uint32_t> positions;  // 1-based map positions
    std::vector<kel_owned<kel_vpoly>> copies;
    // The zone of each map object, index = position - 1; -1 where none.
    std::vector<std::int32_t> zone_of_object;
    std::int32_t zone_count = 0;
    // The width plus the height of the polygons' box: vertices within
    // this times 1e-10 are one.
    double scale = 0;
};

// Numbers the zones from the map positions of the entities' head objects
// (in entity-list order) and collects the polygons. False when memory runs
// out (out is then empty).
[[nodiscard]] bool tq_color_find_zones(const kel_vect_list& map, std::span<const std::uint32_t> entity_positions,
                                       tq_color_zones& out);

// The shares in whole percent of classes with these counts among
// `entities` entities, on a map of `objects` objects: each rounded to
// tenths, then cut; the sum brought to 100 by the class with the smallest
// positive count below `objects` (when above) or the largest count (when
// below), the first such class, else the last.
std::vector<std::int32_t> tq_color_shares(std::span<const std::uint32_t> counts, std::uint32_t entities,
                                          std::uint32_t objects);

class tq_mod_color : public tq_mod_gen {
public:
    explicit tq_mod_color(dg_mod_group* group);
    ~tq_mod_color() override;

    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // ---- the data sheet: one class per entity
    const void* get_value(std::uint32_t row) override;
    std::int16_t get_class_count() override;
    [[nodiscard]] kel_string* get_class_label(std::int16_t class_index) override;

    // ---- parameters and results
    std::int32_t colour_number() const { return colour_number_; }
    void set_colour_number(std::int32_t n) { colour_number_ = n; }
    bool one_point() const { return one_point_; }
    void set_one_point(bool on) { one_point_ = on; }
    // The statistics of the last successful compute (a node without
    // children before).
    const kel_data_tree* colour_tree() const { return colour_tree_.get(); }

private:
    // The colours of the zones into the outputs, then the colour tree.
    [[nodiscard]] bool give_classes(const tq_color_zones& zones, std::span<const std::int32_t> colours, std::int32_t k,
                                    std::span<const std::uint32_t> entity_positions);
    [[nodiscard]] bool build_colour_tree(std::span<const std::uint32_t> counts, std::span<const std::int32_t> shares);

    std::int32_t colour_number_ = 4;
    bool one_point_ = true;
    kel_owned<kel_data_tree> colour_tree_;

    // Read cursor of the sheet over the entity list.
};

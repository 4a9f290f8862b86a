/*
 * Colours the polygons of one input map so that linked zones get different classes. compute
 * borrows the parent's map and entity list, tq_color_find_zones turns them into parallel vectors
 * of polygons, zones and positions, and a zone graph built from these yields one colour per zone.
 * give_classes then spreads the zone colours over arrays with one slot per map object, and
 * build_colour_tree records the counts and shares. The zone numbers tie these steps together,
 * while map positions are 1-based and array indexes 0-based throughout. The number of colours used
 * is written back into the parameter that save_parameters stores.
 */
#include "modules/operations/color/mod_color.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/graphics/vector.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/algorithms/zone_graph.h"
#include "geometry/algorithms/zone_pairs.h"
#include "geometry/objects/identifier_table.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"

namespace {

// Starting bounds of the search for the lowest and the highest class.
constexpr std::int32_t color_lowest_start = 100000;
constexpr std::int32_t color_highest_start = -100000;

// A closed polygon of the map, or null.
const kel_vpoly* closed_polygon(const kel_vect_object* object) {
    const auto* polygon = dynamic_cast<const kel_vpoly*>(object);
    return polygon && polygon->is_closed() ? polygon : nullptr;
}

// Some stored point repeats the one before it within the tolerance: the
// test by which remove_repeated_points drops points (the first stored
// point is absolute, the others offsets from it).
bool has_repeated_point(const kel_vpoly& polygon, double tolerance) {
    const std::span<const kel_vector> points = polygon.stored_points();
    for (std::size_t i = 1; i < points.size(); ++i) {
        // The second point's predecessor is the first vertex, whose offset from itself is zero.
        // Taking points[0] here would compare an absolute coordinate with an offset.
        const kel_vector last = i == 1 ? kel_vector() : points[i - 1];
        if (points[i].minus(last).length() <= tolerance) return true;
    }
    return false;
}

}  // namespace

// ==================================================================== zones

bool tq_color_find_zones(const kel_vect_list& map, std::span<const std::uint32_t> entity_positions,
                         tq_color_zones& out) {
    out = tq_color_zones();
    try {
        std::vector<const kel_vect_object*> objects;
        objects.reserve(map.count());
        for (const kel_vect_object* object : map) objects.push_back(object);
        out.zone_of_object.assign(objects.size(), -1);
        kel_bounds box;

        // The identifiers of the map, by position; the zone of each
        // identifier of a head object that is a closed polygon.
        const kel_identifier_table* table = map.identifiers();
        if (!table) return false;
        const std::size_t identified = std::min(objects.size(), table->size());
        std::unordered_map<std::string_view, std::int32_t> zone_of_id;
        zone_of_id.reserve(entity_positions.size());
        for (const std::uint32_t position : entity_positions) {
            // Heads that are out of range or not closed polygons use up no number, so zone numbers
            // stay dense: with heads at 3, 7 and 9 and an open line at 7, position 3 becomes zone
            // 0 and position 9 zone 1.
            if (position < 1 || position > objects.size() || !closed_polygon(objects[position - 1])) continue;
            const std::int32_t zone = out.zone_count++;
            // emplace keeps the first entry, so when two heads carry the same identifier, the
            // polygons with it all go to the earlier zone. The later zone keeps its number but
            // receives no polygon.
            if (position <= identified && table->has_key(position - 1))
                (void)zone_of_id.emplace(table->raw(position - 1), zone);
        }

        // Second pass, over every object and not just the heads, so that the other parts of an
        // entity find the zone their head was given.
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const kel_vpoly* polygon = closed_polygon(objects[i]);
            if (!polygon) continue;
            std::int32_t zone = -1;
            if (i < identified && table->has_key(i))
                if (const auto found = zone_of_id.find(table->raw(i)); found != zone_of_id.end()) zone = found->second;
            out.zone_of_object[i] = zone;
            // The map's polygon is never changed: a copy is cleaned when
            // cleaning would remove a vertex.
            const double tolerance =
                std::fabs(polygon->bounds.width() + polygon->bounds.height()) * kel_relative_tolerance;
            if (has_repeated_point(*polygon, tolerance)) {
                // The copy is made only when a point would really go, which spares cloning the
                // other outlines. A failed clone is thrown, so that it ends in the same handler as
                // a failed vector.
                kel_owned<kel_vpoly> copy(polygon->clone());
                if (!copy) throw std::bad_alloc();
                // polygon still points to the map's object here, so the size passed on is that of
                // the uncleaned outline, the same one the test above used.
                copy->remove_repeated_points(polygon->bounds.width() + polygon->bounds.height(), false);
                polygon = copy.get();
                // Moving the owner leaves the polygon where it is, so the raw pointer taken just
                // before stays good for as long as out.copies holds the copy.
                out.copies.push_back(std::move(copy));
            }
            // The box starts from the first polygon's bounds and not from a default box, which
            // could otherwise take part in the scale.
            if (out.polygons.empty()) box = polygon->bounds;
            box.extend_to_bounds(polygon->bounds);
            out.polygons.push_back(polygon);
            // The zone is stored even when it is -1: polygons, zones and positions must keep equal
            // lengths, as one index serves all three.
            out.zones.push_back(zone);
            out.positions.push_back(static_cast<std::uint32_t>(i + 1));
        }
        // The zones hold no view of the table's keys.
        zone_of_id.clear();
        map.release_identifiers();
        out.scale = box.width() + box.height();
        return true;
    } catch (const std::bad_alloc&) {
        out = tq_color_zones();
        return false;
    }
}

std::vector<std::int32_t> tq_color_shares(std::span<const std::uint32_t> counts, std::uint32_t entities,
                                          std::uint32_t objects) {
    std::vector<std::int32_t> shares(counts.size(), 0);
    if (counts.empty()) return shares;
    std::int64_t sum = 0;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        // The percentage in tenths, rounded half up: 1 of 3 gives 333 and then 33, while 1999 of
        // 2000 gives 1000 and then 100, where a plain cut would leave 99. No entities at all gives
        // 0 instead of a division by zero.
        const double tenths = entities ? std::floor(1000.0 * counts[c] / entities + 0.5) : 0.0;
        shares[c] = static_cast<std::int32_t>(std::floor(tenths / 10.0));
        sum += shares[c];
    }
    // Rounding to tenths lifts a share by at most 0.05, so an excess can arise only with about
    // twenty classes or more.
    if (sum > 100) {
        std::size_t loser = counts.size() - 1;
        std::uint32_t smallest = objects;
        // Both searches compare strictly, so the first of several equal classes is the one
        // corrected.
        for (std::size_t c = 0; c < counts.size(); ++c)
            if (counts[c] > 0 && counts[c] < smallest) {
                smallest = counts[c];
                loser = c;
            }
        // A shortfall is the usual case: counts 1, 1, 1 of 3 give 33 each, a sum of 99, and the
        // first class becomes 34.
        shares[loser] -= static_cast<std::int32_t>(sum - 100);
    } else if (sum < 100) {
        std::size_t winner = counts.size() - 1;
        std::uint32_t largest = 0;
        for (std::size_t c = 0; c < counts.size(); ++c)
            if (counts[c] > largest) {
                largest = counts[c];
                winner = c;
            }
        shares[winner] += static_cast<std::int32_t>(100 - sum);
    }
    return shares;
}

// ==================================================================== module

tq_mod_color::tq_mod_color(dg_mod_group* group) : tq_mod_gen(group), colour_tree_(kel_make<kel_data_tree>()) {
    set_codes(dg_family::processing, dg_module_type::colouring);
    // The arrays filled by give_classes belong to this module, unlike the map and the entity list,
    // which are borrowed from the parent.
    classes_owned = true;
    texts_owned = true;
    unavailable_owned = true;
    sort_type = dg_code(dg_data_type::qualitative);
    if (!colour_tree_ || !set_name(kel_message_text("mod_color_key"))) valid = false;
}

tq_mod_color::~tq_mod_color() = default;

void tq_mod_color::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::qualitative);
    set_port_counts(dg_data_type::map, 1, 1);
    set_input_totals(1, 1);
}

void tq_mod_color::clear_results() {
    tq_mod_gen::clear_results();
    // The node is emptied but kept, so colour_tree() and save_parameters still find a tree after
    // the results are gone.
    if (colour_tree_) (void)colour_tree_->remove_all();
}

bool tq_mod_color::compute() {
    progress = 0;
    clear_results();
    // Sets the cursor that parent_module_at_cursor reads on the next line. Without a parent no map
    // is passed on, and the check below reports the missing input.
    first_parent();
    tq_mod_gen* parent = parent_module_at_cursor();
    if (parent) pass_on_map(parent->results());
    if (!output_map || !output_entities || output_entities->count() == 0) {
        add_error("err_mod_input_not_set");
        return false;
    }
    std::vector<std::uint32_t> entity_positions;
    tq_color_zones zones;
    try {
        entity_positions.reserve(output_entities->count());
        for (const tq_entity entity : tq_entities_view(output_entities))
            entity_positions.push_back(entity.position.number());
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!tq_color_find_zones(*output_map, entity_positions, zones) || is_stop_requested()) return false;

    // Shared vertices compared within the map's scale; a pair links its
    // zones when its weight passes the threshold.
    auto graph = std::make_unique<CProj2Proj3>();
    // The weight must exceed the threshold: with 0, one shared vertex is enough, with 1 it takes
    // two.
    graph->set_link_threshold(one_point_ ? 0 : 1);
    if (!build_zone_graph(*graph, zones.polygons, zones.zones, zones.zone_count, zones.scale, false)) return false;
    progress = 20;
    if (is_stop_requested()) return false;

    // The count returned replaces the one asked for, so the saved parameter and the class texts
    // agree with the colouring.
    const std::int32_t k = graph->find_colouring(colour_number_, &notes());
    colour_number_ = k;
    std::vector<std::int32_t> colours;
    try {
        colours.resize(static_cast<std::size_t>(zones.zone_count), -1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The colours are copied out because the graph is dropped on the next line, before the output
    // arrays are allocated.
    for (std::int32_t z = 0; z < zones.zone_count; ++z) colours[std::size_t(z)] = graph->zone(z)->colour;
    graph.reset();
    progress = 80;
    // A stop noticed here still fails the run although the outputs are already filled.
    if (!give_classes(zones, colours, k, entity_positions) || is_stop_requested()) return false;
    value_type = dg_code(dg_data_type::qualitative);
    progress = 100;
    return true;
}

bool tq_mod_color::give_classes(const tq_color_zones& zones, std::span<const std::int32_t> colours, std::int32_t k,
                                std::span<const std::uint32_t> entity_positions) {
    const std::uint32_t objects = output_map->count();
    // Both indexes stay at 1 when no object gets a colour.
    minimum_index = 1;
    maximum_index = 1;
    output_classes = new_array<std::int32_t>(objects);
    output_unavailable = new_array<std::uint8_t>(objects);
    output_texts = new_array<kel_string*>(static_cast<std::uint32_t>(k));
    if ((objects > 0 && (!output_classes || !output_unavailable)) || !output_texts) return false;
    class_count = objects;
    unavailable_count = objects;
    // Each object starts as unavailable, and only the loop over the coloured polygons clears
    // flags. Objects never visited there therefore need no handling of their own.
    std::fill_n(output_unavailable, objects, std::uint8_t(1));
    text_count = static_cast<std::uint32_t>(k);
    for (std::int32_t c = 0; c < k; ++c) {
        output_texts[c] = kel_create<kel_string>(std::to_string(c + 1).c_str());
        if (!output_texts[c]) return false;
    }

    std::int32_t lowest = color_lowest_start;
    std::int32_t highest = color_highest_start;
    for (const std::uint32_t p : zones.positions) {
        const std::int32_t zone = zones.zone_of_object[p - 1];
        // Polygons outside any zone keep their flag at 1, and the test also guards the index into
        // colours.
        if (zone < 0) continue;
        const std::int32_t c = colours[std::size_t(zone)];
        if (c < 0 || c >= k) continue;
        output_unavailable[p - 1] = 0;
        output_classes[p - 1] = c + 1;
        // Strict comparisons keep the first object with the extreme class. With positions 2, 5 and
        // 6 in classes 3, 1 and 1, the minimum index ends at 5 and the maximum index at 2.
        if (c + 1 < lowest) {
            lowest = c + 1;
            minimum_index = static_cast<std::int32_t>(p);
        }
        if (c + 1 > highest) {
            highest = c + 1;
            maximum_index = static_cast<std::int32_t>(p);
        }
    }

    // The entities of each colour and their shares.
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(k), 0);
    // An entity counts once, through its head object, however many polygons it has. The flag is
    // tested first because only a cleared flag guarantees a class of at least 1, hence a valid
    // index.
    for (const std::uint32_t p : entity_positions)
        if (p >= 1 && p <= objects && output_unavailable[p - 1] == 0) ++counts[std::size_t(output_classes[p - 1] - 1)];
    const std::vector<std::int32_t> shares =
        tq_color_shares(counts, static_cast<std::uint32_t>(entity_positions.size()), objects);
    return build_colour_tree(counts, shares);
}

bool tq_mod_color::build_colour_tree(std::span<const std::uint32_t> counts, std::span<const std::int32_t> shares) {
    // The new tree is built aside and moved in only when complete, so a failure halfway leaves no
    // partial statistics behind.
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    if (!tree) return false;
    tree->set_name("color_tree");
    if (!tree->set_list_type(kel_dt_untyped_list)) return false;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        kel_owned<kel_data_tree> colour = kel_make<kel_data_tree>();
        if (!colour) return false;
        colour->set_name("color");
        if (!colour->set_list_type(kel_dt_untyped_list) ||
            !colour->set_child_integer("col_elem_nb", static_cast<std::int32_t>(counts[c])) ||
            !colour->set_child_integer("col_percent", shares[c]) || !tree->add_child(colour.get()))
            return false;
        (void)colour.release();
    }
    colour_tree_ = std::move(tree);
    return true;
}

// ==================================================================== parameters

kel_data_tree* tq_mod_color::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    if (!root->set_child_integer("col_nb", colour_number_) || !root->set_child_boolean("one_point", one_point_ ? 1 : 0))
        return nullptr;
    // The root needs a child of its own to own, hence a clone; the module keeps its tree.
    kel_owned<kel_data_tree> copy(colour_tree_ ? colour_tree_->clone() : kel_make<kel_data_tree>().release());
    if (!copy || !root->add_child(copy.get())) return nullptr;
    (void)copy.release();
    return root.release();
}

bool tq_mod_color::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    // The base result is kept for the return value, but the module's own values are read even when
    // it is false. A missing or wrongly typed child leaves the current value in place.
    const bool base = tq_mod_gen::load_parameters(tree);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "col_nb", kel_dt_integer)) colour_number_ = c->get_integer();
    if (kel_data_tree* c = kel_dt_typed_child(tree, "one_point", kel_dt_boolean)) one_point_ = c->get_boolean() != 0;
    // Clamping after the read also covers a value that was not in the tree: 1 becomes 2 and 80
    // becomes 50.
    colour_number_ = std::clamp(colour_number_, tq_color_min_colours, tq_color_max_colours);
    return base;
}

// ==================================================================== data sheet

const void* tq_mod_color::get_value(std::uint32_t row) { return sheet_class(row); }

std::int16_t tq_mod_color::get_class_count() { return static_cast<std::int16_t>(text_count); }

// Classes are numbered from 1, texts from 0. The caller owns the returned string, which is a copy,
// or a new string without text when the index has no label.
kel_string* tq_mod_color::get_class_label(std::int16_t class_index) {
    if (class_index >= 1 && static_cast<std::uint32_t>(class_index) <= text_count && output_texts &&
        output_texts[class_index - 1])
        return kel_new_copy(output_texts[class_index - 1]);
    return kel_create<kel_string>();
}

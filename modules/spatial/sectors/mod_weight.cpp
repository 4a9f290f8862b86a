/*
 * Groups the zones of a map into sectors around given poles and measures how far the sector totals
 * lie from an equal share. compute takes values from the numeric parent and poles from the map
 * parent, numbers the usable zones, finds which ones touch, joins islands on request, runs the
 * grouping and turns its groups into a class per map object and a report tree. The zone table,
 * outlines, pairs and graph share one zone numbering and must agree on it. When only the label
 * settings change, relabel can rewrite the texts without grouping again; needs_full_compute_
 * decides between the two.
 */
#include "modules/spatial/sectors/mod_weight.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "geometry/algorithms/zone_graph.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/operations/color/mod_color.h"

namespace {

constexpr std::int32_t weight_no_zone = -1;

// Thrown when a stop request ends the compute.
struct weight_stop {};

// The usable zones of the numeric data, by zone number.
struct weight_zone_table {
    // positions, heads and values run in parallel: the index is the zone number, and one entry is
    // added to each per zone.
    std::vector<std::uint32_t> positions;       // the head's map position
    std::vector<const kel_vect_object*> heads;  // the entity's head object
    std::vector<double> values;                 // absolute values
    std::vector<std::int32_t> zone_of_entity;   // by entity number of the map, weight_no_zone: none
    // Holds zones with a non-empty identifier; when two share one, the first zone keeps it.
    std::unordered_map<std::string, std::int32_t> by_id;
    double total = 0;
};

bool weight_usable_head(const kel_vect_object* head) { return head && tq_spatial_is_closed_polygon(*head); }

std::string weight_label_of(const kel_vect_object* object, tq_label_kind kind) {
    return object ? tq_spatial_label(*object, kind) : std::string();
}

}  // namespace

// ---- components and islands

std::vector<std::int32_t> tq_label_components(const kel_zone_pairs& pairs, int zone_count) {
    // Treats the pairs as an undirected graph and walks it with an explicit stack, so a long chain
    // of zones cannot exhaust the call stack. Numbers follow the lowest zone of each component:
    // five zones with pairs 0-3 and 1-4 give 0, 1, 2, 0, 1. A negative zone count gives an empty
    // result.
    const auto n = static_cast<std::size_t>(std::max(zone_count, 0));
    // The neighbours of every zone, all pairs counted.
    std::vector<std::vector<std::int32_t>> next(n);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const std::int32_t a = pairs.zone_a[k], b = pairs.zone_b[k];
        // Zone numbers index the vectors directly, so a pair with an end outside 0 to n - 1 is
        // dropped.
        if (a < 0 || b < 0 || std::size_t(a) >= n || std::size_t(b) >= n) continue;
        next[std::size_t(a)].push_back(b);
        next[std::size_t(b)].push_back(a);
    }
    // -1 marks a zone not reached yet. A zone gets its number when it is pushed, so it enters the
    // stack only once.
    std::vector<std::int32_t> component(n, -1);
    std::vector<std::int32_t> stack;
    std::int32_t count = 0;
    for (std::size_t z = 0; z < n; ++z) {
        if (component[z] >= 0) continue;
        component[z] = count;
        stack.push_back(std::int32_t(z));
        while (!stack.empty()) {
            const std::int32_t at = stack.back();
            stack.pop_back();
            for (const std::int32_t other : next[std::size_t(at)])
                if (component[std::size_t(other)] < 0) {
                    component[std::size_t(other)] = count;
                    stack.push_back(other);
                }
        }
        ++count;
    }
    return component;
}

// Appends pairs until the zones form a single component; k components take k - 1 new pairs. Each
// round takes the component with the fewest zones, looks for a near zone of another one in a
// widening box, links the two and merges them. Pairs already present are kept.
void tq_connect_islands(std::span<const kel_vpoly* const> outlines, std::span<const std::int32_t> zone_of_outline,
                        int zone_count, kel_zone_pairs& pairs) {
    if (zone_count < 2) return;
    const auto n = std::size_t(zone_count);
    // Box and centroid of every zone, over its outlines.
    std::vector<kel_bounds> box(n);
    std::vector<char> has_box(n, 0);
    std::vector<kel_vector> centroid(n);
    for (std::size_t k = 0; k < outlines.size() && k < zone_of_outline.size(); ++k) {
        const std::int32_t z = zone_of_outline[k];
        if (!outlines[k] || z < 0 || std::size_t(z) >= n) continue;
        // The centroid comes from the zone's first outline alone; later outlines only widen the
        // box.
        if (!has_box[std::size_t(z)]) {
            box[std::size_t(z)] = outlines[k]->bounds;
            // The centroid cache is the outline's own; results are read on
            // the worker only.
            centroid[std::size_t(z)] = const_cast<kel_vpoly*>(outlines[k])->get_centroid();
            has_box[std::size_t(z)] = 1;
        } else {
            box[std::size_t(z)].extend_to_bounds(outlines[k]->bounds);
        }
    }
    // Component numbers run from 0 without gaps, so the highest label plus one is their count.
    std::vector<std::int32_t> label = tq_label_components(pairs, zone_count);
    std::int32_t k = 0;
    for (const std::int32_t c : label) k = std::max(k, c + 1);
    if (k < 2) return;
    struct component {
        std::vector<std::int32_t> zones;
        kel_bounds box;
        bool has_box = false;
        bool alive = true;
    };
    // The index of a part is its label number. The vector is never resized and merged parts stay
    // in place with alive off, so labels and the references taken below remain valid.
    std::vector<component> parts(static_cast<std::size_t>(k));
    kel_bounds all;
    bool any = false;
    for (std::size_t z = 0; z < n; ++z) {
        component& c = parts[std::size_t(label[z])];
        c.zones.push_back(std::int32_t(z));
        if (!has_box[z]) continue;
        // The first box is copied before being extended, so a default-built box never takes part
        // in the bounds.
        if (!c.has_box) c.box = box[z];
        c.box.extend_to_bounds(box[z]);
        c.has_box = true;
        if (!any) all = box[z];
        all.extend_to_bounds(box[z]);
        any = true;
    }
    // Boxes that merely touch along an edge or a corner count as meeting.
    const auto meets = [](const kel_bounds& a, const kel_bounds& b) {
        return !(a.max.x < b.min.x || a.min.x > b.max.x || a.max.y < b.min.y || a.min.y > b.max.y);
    };
    const auto squared = [](const kel_vector& a, const kel_vector& b) { return a.minus(b).squared_length(); };
    // Every round merges one component away, so with left above 1 there is always another one
    // alive to join.
    for (std::int32_t left = k; left > 1; --left) {
        // The smallest component still apart (the first on a tie).
        std::size_t small = parts.size();
        for (std::size_t c = 0; c < parts.size(); ++c)
            if (parts[c].alive && (small == parts.size() || parts[c].zones.size() < parts[small].zones.size()))
                small = c;
        component& s = parts[small];
        std::int32_t winner = weight_no_zone;
        if (s.has_box) {
            const kel_vector centre((s.box.min.x + s.box.max.x) / 2, (s.box.min.y + s.box.max.y) / 2);
            kel_bounds search = s.box;
            double best = std::numeric_limits<double>::infinity();
            for (;;) {
                // Each side moves out by a quarter of the current size, so the box grows by half
                // each round: a width of 8 becomes 12, then 18.
                const double dx = search.width() / 4, dy = search.height() / 4;
                search.min.x -= dx;
                search.max.x += dx;
                search.min.y -= dy;
                search.max.y += dy;
                for (std::size_t c = 0; c < parts.size(); ++c) {
                    if (c == small || !parts[c].alive || !parts[c].has_box || !meets(parts[c].box, search)) continue;
                    for (const std::int32_t z : parts[c].zones) {
                        // A component's box can meet the search box where none of its zones does,
                        // so each zone is tested on its own.
                        if (!has_box[std::size_t(z)] || !meets(box[std::size_t(z)], search)) continue;
                        // Distance runs from the centre of the small component's box to the
                        // candidate's centroid.
                        const double d = squared(centroid[std::size_t(z)], centre);
                        if (d < best) {
                            best = d;
                            winner = z;
                        }
                    }
                }
                // The first box that reaches another component ends the search; the winner is the
                // closest candidate within that box.
                if (winner != weight_no_zone) break;
                // A box that cannot grow any more (a zone without extent)
                // takes the whole map at once.
                if (!(dx > 0 && dy > 0)) {
                    if (!any || (search.min.x <= all.min.x && search.max.x >= all.max.x && search.min.y <= all.min.y &&
                                 search.max.y >= all.max.y))
                        break;
                    search.extend_to_bounds(all);
                }
            }
        }
        // Without geometry to search, the first zone of the first other
        // component takes it.
        if (winner == weight_no_zone)
            for (std::size_t c = 0; c < parts.size() && winner == weight_no_zone; ++c)
                if (c != small && parts[c].alive) winner = parts[c].zones.front();
        // Picks the near end of the link: the zone of the small component whose centroid is
        // closest to the winner's. Zones without a box are passed over, and the first zone stands
        // in when none has one.
        std::int32_t from = s.zones.front();
        double nearest = std::numeric_limits<double>::infinity();
        for (const std::int32_t z : s.zones) {
            if (!has_box[std::size_t(z)]) continue;
            const double d = squared(centroid[std::size_t(z)], centroid[std::size_t(winner)]);
            if (d < nearest) {
                nearest = d;
                from = z;
            }
        }
        // The three lists grow together, since one index reads a pair's two zones and its weight.
        pairs.zone_a.push_back(from);
        pairs.zone_b.push_back(winner);
        pairs.weight.push_back(2);
        // The winner's label always names a living part, because the loop below relabels every
        // zone that moves.
        component& into = parts[std::size_t(label[std::size_t(winner)])];
        // The labels of the joined zones follow their new component.
        for (const std::int32_t z : s.zones) {
            label[std::size_t(z)] = label[std::size_t(winner)];
            into.zones.push_back(z);
        }
        if (s.has_box) {
            if (!into.has_box) into.box = s.box;
            into.box.extend_to_bounds(s.box);
            into.has_box = true;
        }
        s.zones.clear();
        s.alive = false;
    }
}

// ---- the module

tq_mod_weight::tq_mod_weight(dg_mod_group* group) : tq_mod_gen(group), group_tree_(kel_create<kel_data_tree>()) {
    set_codes(dg_family::processing, dg_module_type::sector_grouping);
    map_owned = values_owned = false;
    classes_owned = texts_owned = unavailable_owned = true;
    value_type = dg_code(dg_data_type::qualitative);
    // The order of the tests keeps the list type from being set on a null tree; a failure of the
    // tree or of the name marks the module as not valid.
    if (!group_tree_ || !group_tree_->set_list_type(kel_dt_untyped_list) ||
        !set_name(kel_message_text("mod_weight_key")))
        valid = false;
    if (group_tree_) group_tree_->set_name("group_tree");
}

tq_mod_weight::~tq_mod_weight() = default;

void tq_mod_weight::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::qualitative);
    // One map parent gives the poles and one numeric parent gives the data; compute tells them
    // apart by output type, not by the order of connection.
    set_port_counts(dg_data_type::map, 1, 0);
    set_port_counts(dg_data_type::numeric, 1, 0);
    set_input_totals(2, 2);
}

tq_label_kind tq_mod_weight::label_kind() const {
    // The identifier is tried first, then the name. output_id_name is not consulted: both together
    // is what remains when the other two flags are off.
    return output_id ? tq_label_kind::id : output_name ? tq_label_kind::name : tq_label_kind::id_name;
}

void tq_mod_weight::clear_results() {
    tq_mod_gen::clear_results();
    // Only the content goes; the tree object lives as long as the module.
    if (group_tree_) (void)group_tree_->remove_all();
    needs_full_compute_ = true;
    // The cached node points into the entity list, so it must not outlive the results it was read
    // from.
    row_node_ = nullptr;
    row_at_ = 0;
}

bool tq_mod_weight::compute() {
    clear_results();
    progress = 0;
    time_stop = false;
    tq_mod_gen* data_parent = nullptr;
    tq_mod_gen* pole_parent = nullptr;
    // The first parent of each output type is used.
    for (tq_mod_gen* parent : parent_modules()) {
        if (parent->output_type() == dg_data_type::numeric && !data_parent) data_parent = parent;
        if (parent->output_type() == dg_data_type::map && !pole_parent) pole_parent = parent;
    }
    const tq_results_view data_in = data_parent ? data_parent->results() : tq_results_view();
    const tq_results_view pole_in = pole_parent ? pole_parent->results() : tq_results_view();
    kel_vect_list* map = data_parent ? data_parent->get_output_map() : nullptr;
    const kel_vect_list* pole_map = pole_parent ? pole_parent->get_output_map() : nullptr;
    const tq_values_view values = data_in.values();
    const tq_entities_view zones_in = data_in.entities();
    const tq_entities_view poles_in = pole_in.entities();
    if (!map || zones_in.empty() || !values.filled() || !values.has_flags() || !pole_map || poles_in.empty()) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // Counts the entities offered as poles before they are matched to zones, so fewer groups, even
    // a single one, can still come out below.
    if (poles_in.size() < 2) {
        add_error("err_poles_nb");
        return false;
    }
    // The values of the usable zones: none, all 0, or signs mixed.
    std::uint32_t usable = 0, negative = 0, zero = 0;
    for (const tq_entity e : zones_in) {
        if (!weight_usable_head(e.head) || !values.contains(e.position) || !values.is_available(e.position)) continue;
        ++usable;
        // A zero does not count as negative, so negative values beside zeros are refused like any
        // mix of signs, while values that are all negative are accepted.
        if (values[e.position] < 0) ++negative;
        if (values[e.position] == 0) ++zero;
    }
    if (usable == 0) {
        add_error("err_all_unavail");
        return false;
    }
    // A total of 0 would make the objective 0, and the error rate divides by it.
    if (zero == usable) {
        add_error("err_all_null");
        return false;
    }
    if (negative > 0 && negative < usable) {
        add_error("err_data_neg");
        return false;
    }
    try {
        // The zone table, in the order of the data's entities.
        const tq_spatial_entities objects = tq_spatial_entities_of(*map, true);
        weight_zone_table zones;
        // Several map objects can belong to one entity; every entity starts without a zone.
        zones.zone_of_entity.assign(objects.count, weight_no_zone);
        for (const tq_entity e : zones_in) {
            if (!weight_usable_head(e.head) || !values.contains(e.position) || !values.is_available(e.position))
                continue;
            if (e.position.index() >= objects.entity.size()) continue;
            const std::int32_t entity = objects.entity[e.position.index()];
            // An entity becomes a zone once, through its first usable head, so its value is not
            // added to the total again.
            if (entity < 0 || zones.zone_of_entity[std::size_t(entity)] != weight_no_zone) continue;
            const auto z = std::int32_t(zones.heads.size());
            zones.zone_of_entity[std::size_t(entity)] = z;
            zones.positions.push_back(e.position.number());
            zones.heads.push_back(e.head);
            // Mixed signs were refused above, so dropping the sign keeps the proportions: -4 and
            // -6 count as 4 and 6.
            zones.values.push_back(std::fabs(values[e.position]));
            zones.total += zones.values.back();
            const std::string id = tq_spatial_id_key(*e.head);
            if (!id.empty()) zones.by_id.emplace(id, z);
        }
        const auto zone_count = std::int32_t(zones.heads.size());
        // The poles, by identifier.
        std::vector<std::int32_t> poles;
        std::vector<std::string> pole_labels;
        std::vector<std::string> bad_poles;
        for (const tq_entity p : poles_in) {
            const std::string id = p.head ? tq_spatial_id_key(*p.head) : std::string();
            const auto found = zones.by_id.find(id);
            if (id.empty() || found == zones.by_id.end()) {
                // A pole with no identifier or an unknown one is not fatal; it is listed in the
                // report under "bad_poles".
                bad_poles.push_back(id);
                continue;
            }
            // Two poles on the same zone would start two groups from one place, so the repeat is
            // passed over. poles and pole_labels therefore stay parallel, and their index is the
            // group number.
            if (std::find(poles.begin(), poles.end(), found->second) != poles.end()) continue;
            poles.push_back(found->second);
            pole_labels.push_back(weight_label_of(p.head, label_kind()));
        }
        if (poles.empty()) {
            add_error("err_poles_bad");
            return false;
        }
        const auto group_count = std::int32_t(poles.size());
        // The equal share each group is measured against: a total of 120 and three poles give 40.
        const double objective = zones.total / group_count;

        // Outputs: a class and a flag per map object.
        pass_on_map(data_in);
        const std::uint32_t n = map->count();
        output_classes = new_array<std::int32_t>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        if (n > 0 && (!output_classes || !output_unavailable)) throw std::bad_alloc();
        // The counts are set only once both arrays exist; get_value relies on them as bounds.
        class_count = unavailable_count = n;
        // Every object starts as unavailable, and only those whose zone gets a group are cleared
        // below.
        for (std::uint32_t k = 0; k < n; ++k) output_unavailable[k] = 1;

        // Outlines: every closed polygon of a zone, as the colouring finds
        // them (a cleaned copy where cleaning removes repeated points; the
        // data's map stays as it is), numbered as the zone table.
        tq_color_zones outlines;
        // The outlines must cover exactly the zones of the table, or the pairs found from them
        // would refer to other zones.
        if (!tq_color_find_zones(*map, zones.positions, outlines) || outlines.zone_count != zone_count)
            throw std::bad_alloc();
        if (is_stop_requested()) throw weight_stop();

        // Adjacency, then the islands joined on request. Vertices are
        // compared within the outlines' scale, not exactly: an outline
        // stores its points as offsets from its first, so a vertex two
        // outlines share comes back from each a few units of the last place
        // apart.
        kel_zone_pairs pairs;
        if (!find_zone_pairs(outlines.polygons, outlines.zones, outlines.scale, false, pairs)) throw std::bad_alloc();
        progress = 40;
        if (is_stop_requested()) throw weight_stop();
        // Has to run before the graph is built, because it appends to the pairs the graph is built
        // from.
        if (island_process) tq_connect_islands(outlines.polygons, outlines.zones, zone_count, pairs);

        // The grouping.
        CProj2Proj3 graph;
        std::vector<std::int32_t> numbers(static_cast<std::size_t>(zone_count));
        // Identity numbers: a zone of the graph carries its number in the table, which lets the
        // poles and the later reads of best_group use the same index.
        for (std::int32_t z = 0; z < zone_count; ++z) numbers[std::size_t(z)] = z;
        if (!graph.build_from_pairs(pairs.zone_a.data(), pairs.zone_b.data(), pairs.weight.data(), int(pairs.size()),
                                    zone_count))
            throw std::bad_alloc();
        graph.set_values(numbers.data(), zones.values.data(), zone_count);
        if (!graph.add_poles(poles.data(), group_count) || !graph.compute_hop_distances()) {
            add_error("err_poles_bad");
            clear_results();
            return false;
        }
        progress = 50;
        // -1 is passed as the limit when the time is unlimited.
        const int limit = unlimited_time ? -1 : time;
        int answer = 0;
        switch (method) {
            case tq_weight_method::extension:
                answer = graph.grow_groups(limit, false);
                break;
            case tq_weight_method::intelligent_search:
                answer = graph.optimise_groups(limit, true);
                break;
            case tq_weight_method::exhaustive_search:
                answer = graph.optimise_groups(limit, false);
                break;
            case tq_weight_method::balancing:
            // A method outside the known ones is handled as balancing.
            default:
                answer = graph.grow_groups(limit, true);
                break;
        }
        // A negative answer is handled as a memory failure. An answer of 0 is recorded in
        // time_stop, and the groups reached by then are still used.
        if (answer < 0) throw std::bad_alloc();
        time_stop = answer == 0;
        progress = 90;

        // Classes of the map objects, every object of a zone alike.
        double smallest = 100000, largest = -100000;
        minimum_index = maximum_index = 1;
        for (std::uint32_t k = 0; k < n && k < objects.entity.size(); ++k) {
            if ((k & 1023) == 0 && is_stop_requested()) throw std::bad_alloc();
            const std::int32_t entity = objects.entity[k];
            const std::int32_t z = entity < 0 ? weight_no_zone : zones.zone_of_entity[std::size_t(entity)];
            if (z == weight_no_zone) continue;
            const std::int32_t g = graph.zone(z)->best_group;
            // A zone without a valid group leaves its objects unavailable.
            if (g < 0 || g >= group_count) continue;
            output_unavailable[k] = 0;
            // Groups count from 0 and classes from 1, so class 1 belongs to the first pole
            // accepted.
            output_classes[k] = g + 1;
            // Strict comparisons keep the first object on a tie; the index kept counts from 1.
            if (g + 1 < smallest) {
                smallest = g + 1;
                minimum_index = std::int32_t(k + 1);
            }
            if (g + 1 > largest) {
                largest = g + 1;
                maximum_index = std::int32_t(k + 1);
            }
        }
        progress = 95;

        // Totals, labels and the error rate.
        std::vector<std::int32_t> sizes(std::size_t(group_count), 0);
        std::vector<double> sums(std::size_t(group_count), 0.0);
        for (std::int32_t z = 0; z < zone_count; ++z) {
            const std::int32_t g = graph.zone(z)->best_group;
            if (g < 0 || g >= group_count) continue;
            sizes[std::size_t(g)] += 1;
            sums[std::size_t(g)] += zones.values[std::size_t(z)];
        }
        output_texts = new_array<kel_string*>(std::uint32_t(group_count));
        if (!output_texts) throw std::bad_alloc();
        text_count = std::uint32_t(group_count);
        double error = 0;
        for (std::int32_t g = 0; g < group_count; ++g) {
            output_texts[g] = kel_create<kel_string>(
                weight_label_of(zones.heads[std::size_t(poles[std::size_t(g)])], label_kind()).c_str());
            if (!output_texts[g]) throw std::bad_alloc();
            const double s = sums[std::size_t(g)];
            // The deviation of one group is capped at the objective. With an objective of 40, sums
            // of 90, 10 and 20 give 40 (not 50), 30 and 20.
            error += std::fabs(s <= 2 * objective ? s - objective : objective);
        }
        // The cap keeps the rate between 0 and 100: deviations of 40, 30 and 20 over three shares
        // of 40 give 100 * 90 / 120 = 75.
        const double error_rate = 100.0 * error / (group_count * objective);

        // The report.
        kel_data_tree* tree = group_tree_.get();
        if (!tree->set_list_type(kel_dt_untyped_list)) throw std::bad_alloc();
        tree->set_name("group_tree");
        if (!tree->set_child_integer("group_nb", group_count) || !tree->set_child_double("sum_val", zones.total) ||
            !tree->set_child_double("group_value", objective) || !tree->set_child_double("error_rate", error_rate))
            throw std::bad_alloc();
        for (std::int32_t g = 0; g < group_count; ++g) {
            kel_data_tree* node = tq_tree_append_node(tree, "group", kel_dt_untyped_list);
            const kel_string id(pole_labels[std::size_t(g)].c_str());
            if (!node || !node->set_child_string("grp_id", &id) ||
                !node->set_child_integer("grp_elem_nb", sizes[std::size_t(g)]) ||
                !node->set_child_double("grp_value", sums[std::size_t(g)]))
                throw std::bad_alloc();
        }
        // The list is added even when no pole was refused, so a finished report always has it.
        kel_data_tree* bad = tq_tree_append_node(tree, "bad_poles", kel_dt_string_list);
        if (!bad) throw std::bad_alloc();
        for (const std::string& id : bad_poles) {
            const kel_string text(id.c_str());
            if (!tq_tree_append_string(bad, &text)) throw std::bad_alloc();
        }
        if (is_stop_requested()) throw weight_stop();
    } catch (const weight_stop&) {
        // A stop leaves no partial results and, unlike a memory failure, adds no error.
        clear_results();
        return false;
    } catch (const std::bad_alloc&) {
        clear_results();
        add_error("err_mod_input_not_set");
        return false;
    }
    // Reached only after complete success; clear_results set the flag at the start, so an early
    // return leaves it on.
    needs_full_compute_ = false;
    progress = 100;
    return true;
}

bool tq_mod_weight::relabel() {
    tq_mod_gen* pole_parent = nullptr;
    for (tq_mod_gen* parent : parent_modules())
        if (parent->output_type() == dg_data_type::map && !pole_parent) pole_parent = parent;
    const tq_entities_view poles_in = pole_parent ? pole_parent->results().entities() : tq_entities_view();
    // compute drops bad and repeated poles, so the counts agree only if each pole has its own
    // group. Then the n-th pole owns the n-th text; otherwise that pairing is lost and everything
    // is computed again.
    if (!output_texts || poles_in.size() != text_count) return compute();
    // The report's groups, in order.
    std::vector<kel_data_tree*> groups;
    // The report also holds totals and the bad poles, so the group nodes are picked out by name.
    for (std::uint32_t i = 1; i <= group_tree_->child_count(); ++i)
        if (kel_data_tree* child = group_tree_->child_at(i); kel_dt_named(child, "group")) groups.push_back(child);
    std::uint32_t i = 0;
    for (const tq_entity p : poles_in) {
        kel_string* label = kel_create<kel_string>(weight_label_of(p.head, label_kind()).c_str());
        if (!label) return false;
        // The old text is released only after its replacement exists, so a failed allocation
        // leaves the entry usable.
        kel_object::discard(output_texts[i]);
        output_texts[i] = label;
        if (i < groups.size() && !groups[i]->set_child_string("grp_id", label)) return false;
        ++i;
    }
    needs_full_compute_ = false;
    return true;
}

bool tq_mod_weight::compute_after_parameter_change() {
    // Without classes there is nothing to relabel, so that case also takes the full path.
    const bool ok = needs_full_compute_ || !output_classes ? compute() : relabel();
    needs_full_compute_ = false;
    return ok;
}

// Answers with a pointer into output_classes, so it is valid only while the results last; null
// means the row has no class. Rows and map positions both count from 1.
const void* tq_mod_weight::get_value(std::uint32_t row) {
    if (!output_entities || !output_unavailable || !output_classes || row < 1 || row > output_entities->count())
        return nullptr;
    // Tables are read mostly row after row, so the last node is remembered: row 5 after row 4 is
    // one step along the list, while a jump looks the row up by number.
    if (!(row_node_ && row_at_ == row)) {
        row_node_ =
            row_node_ && row_at_ + 1 == row ? output_entities->next_node(row_node_) : output_entities->node_at(row);
        row_at_ = row_node_ ? row : 0;
    }
    if (!row_node_) return nullptr;
    const std::uint32_t position = row_node_->index;
    if (position < 1 || position > class_count || position > unavailable_count || output_unavailable[position - 1])
        return nullptr;
    return &output_classes[position - 1];
}

std::int16_t tq_mod_weight::get_class_count() {
    // The result has 16 bits, so 40000 texts are reported as 32767 instead of wrapping to a
    // negative number.
    return static_cast<std::int16_t>(std::min<std::uint32_t>(text_count, 32767));
}

// Creates a new string on every call. An index out of range gives that string with nothing
// assigned; null comes back only when it cannot be created.
kel_string* tq_mod_weight::get_class_label(std::int16_t class_index) {
    kel_string* label = kel_create<kel_string>();
    if (!label || class_index < 1 || std::uint32_t(class_index) > text_count || !output_texts ||
        !output_texts[class_index - 1])
        return label;
    (void)label->assign(output_texts[class_index - 1]);
    return label;
}

kel_dt_displayer* tq_mod_weight::find_displayer() {
    // Values are shown as in the numeric parent, which is looked for only when both inputs are
    // connected.
    if (parent_count() != 2) return nullptr;
    for (tq_mod_gen* parent : parent_modules())
        if (parent->output_type() == dg_data_type::numeric) return parent->find_displayer();
    return nullptr;
}

kel_data_tree* tq_mod_weight::save_parameters() {
    // The root stays owned until release at the end, so an early return on a failed write frees
    // the partial tree.
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root || !root->set_child_boolean("island_process", island_process ? 1 : 0) ||
        !root->set_child_integer("weight_method", static_cast<std::int32_t>(method)) ||
        !root->set_child_integer("time", time) || !root->set_child_boolean("unlimited_time", unlimited_time ? 1 : 0) ||
        !root->set_child_boolean("time_stop", time_stop ? 1 : 0) ||
        !root->set_child_boolean("output_id", output_id ? 1 : 0) ||
        !root->set_child_boolean("output_name", output_name ? 1 : 0) ||
        !root->set_child_boolean("output_id_name", output_id_name ? 1 : 0))
        return nullptr;
    kel_data_tree* tree = tq_tree_put_list(root.get(), "group_tree", kel_dt_untyped_list);
    if (!tree) return nullptr;
    // An empty report is not cloned; the list just created stands for it.
    if (group_tree_ && group_tree_->child_count() > 0 && !tree->assign_clone(group_tree_.get())) return nullptr;
    tree->set_name("group_tree");
    return root.release();
}

bool tq_mod_weight::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    // The settings that shape the grouping are remembered here, to be compared once the new ones
    // are read.
    const bool island_before = island_process;
    const tq_weight_method method_before = method;
    const std::int32_t time_before = time;
    const bool unlimited_before = unlimited_time;
    // A key that is missing or of another type leaves the field as it was.
    const auto flag = [tree](const char* key, bool& field) {
        if (const kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_boolean)) field = c->get_boolean() != 0;
    };
    flag("island_process", island_process);
    flag("unlimited_time", unlimited_time);
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "weight_method", kel_dt_integer)) {
        const std::int32_t code = c->get_integer();
        // Codes outside 801 to 804 fall back to balancing, so the cast yields only known methods.
        method = code >= 801 && code <= 804 ? static_cast<tq_weight_method>(code) : tq_weight_method::balancing;
    }
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "time", kel_dt_integer)) time = c->get_integer();
    // A negative limit makes sense only as unlimited, where compute passes -1 itself; otherwise 30
    // is put in its place.
    if (!unlimited_time && time < 0) time = 30;
    flag("output_id", output_id);
    flag("output_name", output_name);
    flag("output_id_name", output_id_name);
    // At most one label flag may stay on; when several are set, the name wins.
    if (int(output_id) + int(output_name) + int(output_id_name) > 1) {
        output_id = output_id_name = false;
        output_name = true;
    }
    // Label flags are left out on purpose: a change in them alone needs only new texts, which
    // compute_after_parameter_change gets from relabel. The flag is only ever raised here, so a
    // recompute already due is not lost.
    if (island_process != island_before || method != method_before || time != time_before ||
        unlimited_time != unlimited_before)
        needs_full_compute_ = true;
    return true;
}

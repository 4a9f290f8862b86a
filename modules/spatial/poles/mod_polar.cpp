/*
 * Assigns each entity of a map to the pole that attracts it most: weight divided by distance to
 * the power of an exponent. compute() takes the entities from the map parent and the poles with
 * their weights from the numeric parent. A first pass over the objects finds the best pole per
 * entity, a second gives that result to the objects of the entity. Lying on a pole beats any
 * attraction. The output is the attraction itself or, in the qualitative form, a class per pole
 * label, with object counts kept in poles_tree_. A stopped or failed run leaves no results.
 */
#include "modules/spatial/poles/mod_polar.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "data/math/index_value.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/spatial/spatial_rules.h"

namespace {

// Start value below any ordinary attraction, so that a pole with a zero or negative weight can
// still be the best one found.
constexpr double no_attraction = -1e30;

// What the search over the poles found for one object.
struct attraction {
    double best = no_attraction;
    std::int32_t pole = 0;       // 1-based; 0: none
    std::int32_t null_pole = 0;  // 1-based pole at null distance; 0: none
};

// The poles as the search reads them.
struct pole_set {
    std::vector<kel_vect_object*> objects;  // by map position; null: passed over
    // Parallel to objects; the 0 left for a pole that is passed over is not read.
    std::vector<double> weights;
};

// Runs the search for one object at a time and counts progress for the whole computation, since
// compute() also calls step() for its other passes. It keeps references to the poles and the
// module, so both must outlive it.
class searcher {
public:
    searcher(const pole_set& poles, double exponent, bool take_centroid, double scale, dg_mod_gen& module, double total,
             std::function<void(double)> report)
        : poles_(poles),
          exponent_(exponent),
          take_centroid_(take_centroid),
          scale_(scale),
          module_(module),
          total_(total),
          report_(std::move(report)) {}

    // Visits the poles for the object (a point, polygon or polyline).
    attraction search(kel_vect_object& object) {
        attraction found;
        const bool from_point = object.is_point() || take_centroid_;
        // A point is measured from its anchor whatever take_centroid says; the centroid serves
        // polygons and polylines.
        const kel_vector at = object.is_point() ? object.get_anchor_point() : object.get_centroid();
        for (std::size_t j = 0; j < poles_.objects.size(); ++j) {
            // Once set, the flag stays set, so later calls return without looking at a pole. The
            // result is then incomplete, and compute() must look at stopped before using it.
            if (stopped || (stopped = module_.is_stop_requested())) break;
            // Counted before the null test, so that a pole that is passed over still advances the
            // progress.
            step();
            kel_vect_object* pole = poles_.objects[j];
            if (!pole) continue;
            double d = 0.0;
            if (from_point) {
                if (pole->is_point())
                    d = pole->get_anchor_point().minus(at).length();
                else
                    d = static_cast<const kel_vpoly*>(pole)->distance_to_point(at, scale_);
            } else {
                // The casts to kel_vpoly rely on searchable(), which lets through points and polys
                // only, both for the poles and for the objects.
                const auto& outline = static_cast<const kel_vpoly&>(object);
                if (pole->is_point())
                    d = outline.distance_to_point(pole->get_anchor_point(), scale_);
                else
                    d = outline.distance_to_polygon(*static_cast<const kel_vpoly*>(pole), scale_);
            }
            // Tested before the division, which a distance of 0 would break for a positive
            // exponent. The first such pole in map order ends the search, whatever its weight and
            // whatever was found before it.
            if (kel_nearly_equal(d, 0.0, scale_)) {
                found.null_pole = std::int32_t(j + 1);
                return found;
            }
            // With exponent 2, a weight of 8 at distance 2 gives 8 / 4 = 2, and a weight of 27 at
            // distance 3 gives 27 / 9 = 3, so the farther pole wins. The strict comparison leaves
            // a tie with the earlier pole.
            const double a = poles_.weights[j] / std::pow(d, exponent_);
            if (a > found.best) {
                found.best = a;
                found.pole = std::int32_t(j + 1);
            }
        }
        return found;
    }

    void step() {
        ++count_;
        // The progress is written every so many steps.
        if ((count_ & 255) == 0) report_(double(count_) / total_ * 100.0);
    }
    bool stopped = false;

private:
    const pole_set& poles_;
    double exponent_;
    bool take_centroid_;
    double scale_;
    dg_mod_gen& module_;
    double total_;
    std::function<void(double)> report_;
    std::uint64_t count_ = 0;
};

bool searchable(const kel_vect_object* object) { return object && (object->is_point() || object->is_poly()); }

// The label of a pole in the qualitative form.
std::string pole_label(const kel_vect_object& pole, const tq_mod_polar& m) {
    // The identifier flag is looked at first, then the name flag; with neither set the label has
    // both, even when output_id_name is false.
    const tq_label_kind kind = m.output_id     ? tq_label_kind::id
                               : m.output_name ? tq_label_kind::name
                                               : tq_label_kind::id_name;
    return tq_spatial_label(pole, kind);
}

}  // namespace

tq_mod_polar::tq_mod_polar(dg_mod_group* group) : tq_mod_gen(group), poles_tree_(kel_create<kel_data_tree>()) {
    set_codes(dg_family::processing, dg_module_type::polarisation);
    // The map belongs to the map parent and is only passed on by compute(); the arrays are
    // allocated there and belong to this module.
    map_owned = false;
    values_owned = classes_owned = texts_owned = unavailable_owned = true;
    value_type = dg_code(dg_data_type::numeric);
    if (!poles_tree_ || !set_name(kel_message_text("mod_polar_key"))) valid = false;
}

tq_mod_polar::~tq_mod_polar() = default;

void tq_mod_polar::declare_ports() {
    // Read before the base declares its ports and set again afterwards, so that the chosen output
    // kind outlasts whatever the base sets. Anything but qualitative becomes numeric.
    const dg_data_type kind =
        output_type() == dg_data_type::qualitative ? dg_data_type::qualitative : dg_data_type::numeric;
    tq_mod_gen::declare_ports();
    set_output_type(kind);
    value_type = dg_code(kind);
    set_port_counts(dg_data_type::map, 1, 0);
    set_port_counts(dg_data_type::numeric, 1, 0);
    set_input_totals(2, 2);
}

// Refused while the module has children, so the kind of output cannot change under a module that
// reads it. A code other than the qualitative one selects numeric.
bool tq_mod_polar::set_output_type(std::int32_t code) {
    if (!has_no_children()) return false;
    const dg_data_type kind =
        code == dg_code(dg_data_type::qualitative) ? dg_data_type::qualitative : dg_data_type::numeric;
    set_output_type(kind);
    value_type = dg_code(kind);
    return true;
}

void tq_mod_polar::clear_results() {
    tq_mod_gen::clear_results();
    // Keeps the counts in step with the results: without this a second run would append its nodes
    // after those of the first.
    if (poles_tree_) (void)poles_tree_->remove_all();
}

bool tq_mod_polar::compute() {
    clear_results();
    progress = 0;
    tq_mod_gen* map_parent = nullptr;
    tq_mod_gen* pole_parent = nullptr;
    // The parents are told apart by their output type and not by their position; the first of each
    // kind is taken.
    for (tq_mod_gen* parent : parent_modules()) {
        if (parent->output_type() == dg_data_type::map && !map_parent) map_parent = parent;
        if (parent->output_type() == dg_data_type::numeric && !pole_parent) pole_parent = parent;
    }
    tq_results_view map_in = map_parent ? map_parent->results() : tq_results_view();
    const tq_results_view pole_in = pole_parent ? pole_parent->results() : tq_results_view();
    kel_vect_list* entities = map_parent ? map_parent->get_output_map() : nullptr;
    kel_vect_list* pole_map = pole_parent ? pole_parent->get_output_map() : nullptr;
    const tq_values_view weights = pole_in.values();
    if (!entities || !map_in.entities().filled() || !pole_map || !weights.filled() || !weights.has_flags()) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const bool qualitative = output_type() == dg_data_type::qualitative;
    pass_on_map(map_in);
    const std::uint32_t n = entities->count();
    const std::uint32_t p = pole_map->count();
    // The expected steps: one per object and pole in the first pass, one per object in the second
    // and, in the qualitative form, up to two per pole for labels and counts. With 10 objects and
    // 4 poles that is 50, or 58 when qualitative.
    double total = double(p + 1) * n + (qualitative ? 2.0 * p : 0.0);
    // An empty map would otherwise give a total of 0 to divide by.
    if (total <= 0) total = 1e6;
    bool stopped = false;
    try {
        output_unavailable = new_array<std::uint8_t>(n);
        if (n > 0 && !output_unavailable) throw std::bad_alloc();
        unavailable_count = n;
        pole_set poles;
        poles.objects.assign(p, nullptr);
        poles.weights.assign(p, 0.0);
        std::uint32_t j = 0;
        for (kel_vect_object* pole : kel_list_view<kel_vect_object>(pole_map)) {
            // Advances for a skipped pole too, because j is the map position shared by the
            // weights, the pole numbers and the labels further down.
            ++j;
            const tq_map_position at(j);
            // A pole takes part only if it is a point or poly, has an identifier and has an
            // available weight.
            if (!searchable(pole) || tq_spatial_id_key(*pole).empty() || !weights.contains(at) ||
                !weights.is_available(at))
                continue;
            poles.objects[j - 1] = pole;
            poles.weights[j - 1] = weights[at];
        }
        // Objects may share an entity; a negative entity number marks an object that belongs to
        // none, and it stays unavailable.
        const tq_spatial_entities groups = tq_spatial_entities_of(*entities);
        searcher search(poles, exponent, take_centroid, tq_spatial_scale(*entities), *this, total,
                        [this](double done) { progress = done; });
        // Per entity: the best pole found by any of its objects, and the
        // first pole one of them lies on with that object's position.
        std::vector<kel_index_value> best(groups.count);
        for (kel_index_value& b : best) b.value = no_attraction;
        std::vector<kel_null_dist> nulls(groups.count);
        for (kel_null_dist& n : nulls) n.entity = -1;
        std::vector<std::int32_t> null_list;  // 0-based positions, in the order they were found
        for (std::size_t k = 0; k < groups.objects.size(); ++k) {
            if ((stopped = is_stop_requested())) break;
            const std::int32_t e = groups.entity[k];
            kel_vect_object* object = const_cast<kel_vect_object*>(groups.objects[k]);
            // No search is needed for an object without entity or usable shape, nor once the
            // entity is known to lie on a pole. The steps are counted all the same, to keep the
            // progress in line with the total.
            if (e < 0 || !searchable(object) || nulls[std::size_t(e)].pole != 0) {
                for (std::uint32_t s = 0; s < p; ++s) search.step();
                continue;
            }
            const attraction a = search.search(*object);
            if (a.null_pole != 0) {
                // This field holds the position of the object that met the pole, not the number of
                // its entity. The second pass compares it with k so that the object is not listed
                // twice.
                nulls[std::size_t(e)].entity = std::int32_t(k);
                nulls[std::size_t(e)].pole = a.null_pole;
                null_list.push_back(std::int32_t(k));
            } else if (kel_index_value& b = best[std::size_t(e)]; a.pole != 0 && a.best > b.value) {
                b.index = std::int32_t(k);
                b.item = a.pole;
                b.value = a.best;
            }
        }
        // Joins the two places where a stop can be noticed, between objects and inside a search.
        stopped = stopped || search.stopped;
        // The pole each object goes to (0: none), and its attraction.
        std::vector<std::int32_t> pole_of(n, 0);
        if (!qualitative) {
            output_values = new_array<double>(n);
            if (n > 0 && !output_values) throw std::bad_alloc();
            value_count = n;
        }
        double smallest = 1e30;
        double largest = -1e30;
        minimum_index = maximum_index = 1;
        for (std::size_t k = 0; k < groups.objects.size() && !stopped; ++k) {
            search.step();
            // Unavailable until a pole is known for the entity. An object whose entity lies on a
            // pole keeps the 1 through this loop and is released from null_list afterwards, which
            // also keeps it out of the minimum and maximum.
            output_unavailable[k] = 1;
            const std::int32_t e = groups.entity[k];
            if (e < 0) continue;
            const kel_null_dist& null = nulls[std::size_t(e)];
            if (null.pole != 0) {
                // The other objects of the entity join the list here, so the whole entity gets the
                // value for lying on a pole.
                if (null.entity != std::int32_t(k)) null_list.push_back(std::int32_t(k));
                pole_of[k] = null.pole;
                continue;
            }
            const kel_index_value& b = best[std::size_t(e)];
            if (b.item == 0) continue;
            // Written for the object although the pole may have been found by another object of
            // the same entity.
            pole_of[k] = b.item;
            output_unavailable[k] = 0;
            if (qualitative) continue;
            const double v = b.value;
            output_values[k] = v;
            if (v < smallest) {
                smallest = v;
                minimum_index = std::int32_t(k + 1);
            }
            if (v > largest) {
                largest = v;
                maximum_index = std::int32_t(k + 1);
            }
        }
        for (const std::int32_t k : null_list) output_unavailable[std::size_t(k)] = 0;
        if (!qualitative && !null_list.empty() && !stopped) {
            // Above every attraction: twice the largest when it is above 0.
            const double m = largest == -1e30 ? 5e29 : largest;
            // A largest attraction of 3 gives 6, one of -2 gives 2 + 1 = 3, and one of 0 gives 1.
            // With no attraction at all, 5e29 gives 1e30. The second form is needed because
            // doubling a negative number would make it smaller.
            const double above = m > 0 ? 2.0 * m : std::fabs(m) + 1.0;
            for (const std::int32_t k : null_list) output_values[std::size_t(k)] = above;
            // These objects now hold the largest value, so the maximum found in the loop no longer
            // applies; the first one found stands for them.
            maximum_index = null_list.front() + 1;
        }
        if (qualitative && !stopped) {
            // The labels, numbered by the first pole that bears each.
            std::vector<std::int32_t> class_of_pole(p, 0);
            std::unordered_map<std::string, std::int32_t> numbers;
            std::vector<std::string> labels;
            j = 0;
            for (const kel_vect_object* pole : kel_list_view<const kel_vect_object>(pole_map)) {
                search.step();
                ++j;
                // A pole without identifier takes no part and names no class.
                if (!pole || tq_spatial_id_key(*pole).empty()) continue;
                const std::string label = pole_label(*pole, *this);
                // Poles with the same label share a class: labels A, B, A give the classes 1, 2,
                // 1. A pole left out of the search for want of a weight still gets its label
                // numbered, so a class can end up without objects.
                auto [it, fresh] = numbers.emplace(label, std::int32_t(labels.size()) + 1);
                if (fresh) labels.push_back(label);
                class_of_pole[j - 1] = it->second;
            }
            output_classes = new_array<std::int32_t>(n);
            output_texts = new_array<kel_string*>(std::uint32_t(labels.size()));
            if ((n > 0 && !output_classes) || (!labels.empty() && !output_texts)) throw std::bad_alloc();
            class_count = n;
            text_count = std::uint32_t(labels.size());
            for (std::size_t c = 0; c < labels.size(); ++c) {
                output_texts[c] = kel_create<kel_string>(labels[c].c_str());
                if (!output_texts[c]) throw std::bad_alloc();
            }
            std::vector<std::int32_t> counts(labels.size(), 0);
            smallest = 1e30;
            largest = -1e30;
            minimum_index = maximum_index = 1;
            for (std::uint32_t k = 0; k < n; ++k) {
                if (output_unavailable[k] != 0) continue;
                // Both subtractions of 1 rely on the earlier steps: an available object has a pole
                // number of at least 1, and that pole passed the identifier test, so its class is
                // at least 1 too.
                const std::int32_t c = class_of_pole[std::size_t(pole_of[k] - 1)];
                output_classes[k] = c;
                counts[std::size_t(c - 1)] += 1;
                if (c < smallest) {
                    smallest = c;
                    minimum_index = std::int32_t(k + 1);
                }
                if (c > largest) {
                    largest = c;
                    maximum_index = std::int32_t(k + 1);
                }
            }
            if (!poles_tree_->set_list_type(kel_dt_untyped_list)) throw std::bad_alloc();
            poles_tree_->set_name("poles_tree");
            for (std::size_t c = 0; c < labels.size() && !stopped; ++c) {
                search.step();
                // A label that attracted no object gets no node, though it keeps its class number
                // and text.
                if (counts[c] == 0) continue;
                kel_data_tree* child = tq_tree_append_node(poles_tree_.get(), "pole", kel_dt_untyped_list);
                if (!child || !child->set_child_string("pole_id", output_texts[c]) ||
                    !child->set_child_integer("pole_elem_nb", counts[c]))
                    throw std::bad_alloc();
                stopped = is_stop_requested();
            }
        }
    } catch (const std::bad_alloc&) {
        // Drops whatever was already allocated, so that no half-filled arrays remain as results.
        clear_results();
        add_error("err_mod_input_not_set");
        return false;
    }
    // A stop is not an error: the partial results go, and no message is added.
    if (stopped) {
        clear_results();
        return false;
    }
    progress = 100;
    return true;
}

const void* tq_mod_polar::get_value(std::uint32_t row) {
    if (output_type() == dg_data_type::qualitative) return sheet_class(row);
    return sheet_value(row);
}

std::int16_t tq_mod_polar::get_class_count() {
    if (output_type() != dg_data_type::qualitative) return 0;
    // Capped at 32767, the largest count the return type holds; a cast alone would turn 40000 into
    // a negative number.
    return static_cast<std::int16_t>(std::min<std::uint32_t>(text_count, 32767));
}

// Class indexes count from 1. An index out of range or a numeric output gives an empty string;
// null comes back only when the string cannot be created. The caller receives a new string, not
// the stored one.
kel_string* tq_mod_polar::get_class_label(std::int16_t class_index) {
    kel_string* label = kel_create<kel_string>();
    if (!label || output_type() != dg_data_type::qualitative || class_index < 1 ||
        std::uint32_t(class_index) > text_count || !output_texts || !output_texts[class_index - 1])
        return label;
    (void)label->assign(output_texts[class_index - 1]);
    return label;
}

kel_dt_displayer* tq_mod_polar::find_displayer() {
    // Answers only when both inputs are connected, and then with the displayer of the map parent,
    // since the map shown is its map.
    if (parent_count() != 2) return nullptr;
    for (tq_mod_gen* parent : parent_modules())
        if (parent->output_type() == dg_data_type::map) return parent->find_displayer();
    return nullptr;
}

kel_data_tree* tq_mod_polar::save_parameters() {
    // Holds the tree until release(), so that a return after a failed write does not leak it.
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root || !root->set_child_double("exponent", exponent) ||
        !root->set_child_integer("output_type", dg_code(output_type())) ||
        !root->set_child_boolean("take_centroid", take_centroid ? 1 : 0) ||
        !root->set_child_boolean("output_id", output_id ? 1 : 0) ||
        !root->set_child_boolean("output_name", output_name ? 1 : 0) ||
        !root->set_child_boolean("output_id_name", output_id_name ? 1 : 0))
        return nullptr;
    kel_data_tree* tree = tq_tree_put_list(root.get(), "poles_tree", kel_dt_untyped_list);
    if (!tree) return nullptr;
    // Before a first run, or in the numeric form, there are no counts and the list is saved empty.
    if (poles_tree_ && poles_tree_->child_count() > 0 && !tree->assign_clone(poles_tree_.get())) return nullptr;
    tree->set_name("poles_tree");
    return root.release();
}

bool tq_mod_polar::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    // An exponent stored as an integer is accepted as well, so 2 and 2.0 load alike; with neither
    // present the current value stays.
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "exponent", kel_dt_double))
        exponent = c->get_double();
    else if (const kel_data_tree* i = kel_dt_typed_child(tree, "exponent", kel_dt_integer))
        exponent = i->get_integer();
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "output_type", kel_dt_integer))
        (void)set_output_type(c->get_integer());
    // A missing key leaves the field as it was, so the check below also sees flags the tree did
    // not mention.
    const auto flag = [tree](const char* key, bool& field) {
        if (const kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_boolean)) field = c->get_boolean() != 0;
    };
    flag("take_centroid", take_centroid);
    flag("output_id", output_id);
    flag("output_name", output_name);
    flag("output_id_name", output_id_name);
    // The label forms exclude one another. If two or more are set, the name alone is kept, even
    // when output_name was not among them.
    if (int(output_id) + int(output_name) + int(output_id_name) > 1) {
        output_id = output_id_name = false;
        output_name = true;
    }
    return true;
}

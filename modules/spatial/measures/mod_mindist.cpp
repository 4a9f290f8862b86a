/*
 * Finds for each entity of the target map the smallest distance from its objects to the operator
 * map. compute first sorts the operators into those a box index can hold and those it cannot, then
 * searches them once per target object, keeps a minimum per entity and writes the minima by map
 * position. The two distance functions differ only in the box and the measure they hand to
 * nearest. They rely on the operator lists, index, scale and step count that compute sets, so
 * these must be ready before the first search. The stop flag is shared too: once raised, it ends
 * searches and the object loop.
 */
#include "modules/spatial/measures/mod_mindist.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/vector.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/spatial/spatial_rules.h"

namespace {

// No operator object measured.
constexpr double not_found = 1e30;

}  // namespace

tq_mod_mindist::tq_mod_mindist(dg_mod_group* group) : tq_mod_position_values(group) {
    set_codes(dg_family::processing, dg_module_type::minimum_distance);
    if (!set_name(kel_message_text("mod_mindist_key"))) valid = false;
}

void tq_mod_mindist::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::numeric);
    set_port_counts(dg_data_type::map, 2, 0);
    set_input_totals(2, 2);
}

// The measure takes one operator and answers its distance from the target. All operators are
// counted before the search, because the search may end early and the progress total expects the
// full number. After a stop each call returns not_found at once.
template <class Measure>
double tq_mod_mindist::nearest(const kel_bounds& box, Measure measure) {
    // Every operator object counts its step, measured or passed over.
    if (!stopped_) stopped_ = !advance(operator_count_);
    if (stopped_) return not_found;
    double best = not_found;
    const auto keep = [&](const kel_vect_object& b) {
        const double d = measure(b);
        // A negative distance means that nothing was measured and must not win as the smallest.
        if (d >= 0 && d < best) best = d;
    };
    // These have no usable place in the box order, so they are measured in any case. Going first,
    // they may also lower the best distance and let the box search end sooner.
    for (const kel_vect_object* b : unboxed_) keep(*b);
    // Outlines closer than the tolerance meet: a box a little farther than
    // the best distance may still hold an operator at 0.
    const double margin = scale_ * kel_relative_tolerance * 10.0;
    // Returning false ends the search, which is right because the boxes still to come are no
    // nearer. With a best of 4 and a margin of 0.01, a box at 4.005 is still measured and one at
    // 4.02 ends it. The number k is the operator's place in operators_.
    index_.nearest_first(box, queue_, [&](std::uint32_t k, double box_distance) {
        if (box_distance > best + margin) return false;
        keep(*operators_[k]);
        return true;
    });
    return best;
}

double tq_mod_mindist::distance_from_object(const kel_vect_object& object) {
    return nearest(object.bounds, [&](const kel_vect_object& b) { return tq_spatial_distance(object, b, scale_); });
}

double tq_mod_mindist::distance_from_point(const kel_vector& position) {
    // The position is both corners of a box without extent, so points go through the same search
    // as objects.
    return nearest(kel_bounds(position, position),
                   [&](const kel_vect_object& b) { return tq_spatial_distance_to(b, position, scale_); });
}

bool tq_mod_mindist::compute() {
    clear_results();
    progress = 0;
    stopped_ = false;
    tq_mod_gen* target = nullptr;
    tq_mod_gen* operator_parent = nullptr;
    // The roles follow parent order alone, so exchanging the two parents exchanges target and
    // operator map.
    for (tq_mod_gen* parent : parent_modules()) {
        if (!target)
            target = parent;
        else if (!operator_parent)
            operator_parent = parent;
    }
    const tq_results_view in = target ? target->results() : tq_results_view();
    const kel_vect_list* map = in.map().list();
    // An empty target map passes without an entity list and gives an empty result; otherwise the
    // list is required. The operator map needs no entity list, since its objects are measured one
    // by one.
    const kel_vect_list* operators = map && (in.entities().filled() || map->count() == 0) && operator_parent
                                         ? operator_parent->results().map().list()
                                         : nullptr;
    if (!map || !operators) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const std::uint32_t t = map->count();
    const std::uint32_t o = operators->count();
    try {
        if (!start_values(in, t)) throw std::bad_alloc();
        // Every target object accounts for all operators, plus one step in write_by_position: 3
        // targets and 100 operators make 303 steps.
        set_total(double(t) + double(t) * double(o));
        scale_ = tq_spatial_scale(*map);
        operator_count_ = o;
        // The lists outlive a run and hold borrowed pointers into the operator map, so those of an
        // earlier run have to go before new ones are added.
        operators_.clear();
        unboxed_.clear();
        std::vector<kel_bounds> boxes;
        for (const kel_vect_object* b : kel_list_view<const kel_vect_object>(operators)) {
            if (!b || !tq_spatial_is_measurable(*b)) continue;
            const kel_bounds& box = b->bounds;
            // Comparisons with NaN are false, so such a box could not be ordered by distance; its
            // operator is kept aside and measured every time.
            if (std::isnan(box.min.x) || std::isnan(box.min.y) || std::isnan(box.max.x) || std::isnan(box.max.y)) {
                unboxed_.push_back(b);
                continue;
            }
            // Both lists grow together so that item k of each is the same operator; the index,
            // built from the boxes, answers with that k.
            operators_.push_back(b);
            boxes.push_back(box);
        }
        index_ = kel_box_index(boxes);
        const tq_spatial_entities groups = tq_spatial_entities_of(*map);
        std::vector<double> minima(groups.count, not_found);
        std::vector<std::uint8_t> found(groups.count, 0);
        for (std::size_t k = 0; k < groups.objects.size() && !stopped_; ++k) {
            auto& a = *const_cast<kel_vect_object*>(groups.objects[k]);
            const std::int32_t e = groups.entity[k];
            if (e < 0 || !tq_spatial_is_measurable(a)) {
                // Nothing measured: the object's steps are counted all the same.
                if (!stopped_) stopped_ = !advance(o);
                continue;
            }
            double d = not_found;
            if (a.is_point())
                d = distance_from_point(a.get_anchor_point());
            else if (take_centroid)
                d = distance_from_point(a.get_centroid());
            else
                d = distance_from_object(a);
            // An object that found no operator object gives its entity
            // nothing: the entity stays without value unless another of
            // its objects finds one.
            if (d < not_found && d < minima[std::size_t(e)]) {
                // The entity keeps the smallest over its objects: distances of 8, 3 and 5 leave 3.
                minima[std::size_t(e)] = d;
                found[std::size_t(e)] = 1;
            }
        }
        // The stop is tested first, so minima from an unfinished search are never written to the
        // values.
        if (stopped_ || !write_by_position(groups, minima, found)) {
            clear_results();
            return false;
        }
    } catch (const std::bad_alloc&) {
        clear_results();
        add_error("err_mod_input_not_set");
        return false;
    }
    progress = 100;
    return true;
}

kel_data_tree* tq_mod_mindist::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    // If the key cannot be stored, the holder deletes the tree and the caller gets null, not a
    // tree that lacks the setting.
    if (!root || !root->set_child_boolean("take_centroid", take_centroid ? 1 : 0)) return nullptr;
    return root.release();
}

bool tq_mod_mindist::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    tq_load_take_centroid(tree, take_centroid);
    return true;
}

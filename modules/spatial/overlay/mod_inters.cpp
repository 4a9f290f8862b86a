/*
 * Copies the target entities that touch, cross or overlap at least one operator object. For each
 * operator object, compute takes nearby targets from a box grid and lets tq_overlay_meets decide,
 * marking whole entities; a second pass copies the marked ones. Since copying waits until all
 * operators are done, the output follows the target map's order and holds each object once,
 * however many operators meet it.
 */
#include "modules/spatial/overlay/mod_inters.h"

#include <new>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/spatial/spatial_rules.h"

namespace {

enum class overlay_kind { closed, line, point, other };

overlay_kind kind_of(const kel_vect_object& object) {
    // Open and closed polygons share one class but differ here, because only a closed one has an
    // interior to test.
    if (object.is_poly()) return object.is_closed() ? overlay_kind::closed : overlay_kind::line;
    if (object.is_point()) return overlay_kind::point;
    return overlay_kind::other;
}

// The cast is unchecked: call it only on objects that kind_of reports as closed or line.
const kel_vpoly& poly(const kel_vect_object& object) { return static_cast<const kel_vpoly&>(object); }

}  // namespace

// Sorts the pairs by kind: unsupported kinds leave first, then pairs with a point, so that the
// last tests can treat both objects as polygons or polylines. The outcome does not depend on which
// object is the operator.
bool tq_overlay_meets(const kel_vect_object& p, const kel_vect_object& q, double s) {
    const overlay_kind kp = kind_of(p);
    const overlay_kind kq = kind_of(q);
    if (kp == overlay_kind::other || kq == overlay_kind::other) return false;
    if (kp == overlay_kind::point) {
        if (kq == overlay_kind::point) return p.get_anchor_point().nearly_equals(q.get_anchor_point(), s);
        // Touching the line is tested for both open and closed shapes; only a closed one goes on
        // to the interior test.
        if (poly(q).touches_vpoint(p, s)) return true;
        return kq == overlay_kind::closed && poly(q).contains_vpoint(p, s);
    }
    if (kq == overlay_kind::point) {
        if (poly(p).touches_vpoint(q, s)) return true;
        return kp == overlay_kind::closed && poly(p).contains_vpoint(q, s);
    }
    if (poly(p).crosses_polygon(poly(q), s)) return true;
    // Needed when the outlines do not cross. A square from 0 to 10 as first object and one from 2
    // to 4 as second meet through this test; with the two swapped, the next line finds them. The
    // false flags make one vertex inside enough.
    if (kp == overlay_kind::closed && poly(p).contains_polygon(poly(q), false, false, s)) return true;
    return kq == overlay_kind::closed && poly(q).contains_polygon(poly(p), false, false, s);
}

tq_mod_inters::tq_mod_inters(dg_mod_group* group) : tq_mod_two_maps(group) {
    set_codes(dg_family::processing, dg_module_type::intersection);
    map_owned = true;
    show_entities_in_sheet();
    if (!set_name(kel_message_text("mod_inters_key"))) valid = false;
}

bool tq_mod_inters::compute() {
    clear_results();
    progress = 0;
    const kel_vect_list* target = nullptr;
    const kel_vect_list* op = nullptr;
    if (first_parent()) {
        const tq_results_view in = parent_module_at_cursor()->results();
        target = in.map().list();
        if (target && in.entities().filled() && next_parent())
            if (tq_mod_gen* second = parent_module_at_cursor()) op = second->results().map().list();
    }
    if (!target || !op) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const double scale = tq_spatial_scale(*target);
    output_map = tq_spatial_new_map(*target);
    if (!output_map) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const double t = target->count();
    // One step per pair and one per target for the copying pass: 5 targets and 3 operators give 5
    // * 4 = 20.
    const double total = t * (op->count() + 1.0) > 0 ? t * (op->count() + 1.0) : 1e6;
    double step = 0;
    bool stopped = false;
    try {
        const tq_spatial_entities targets = tq_spatial_entities_of(*target);
        std::vector<char> hit(targets.count, 0);
        const std::size_t objects = targets.objects.size();
        // Only the targets whose box meets the operator's are tested.
        const tq_spatial_box_grid grid(targets.objects);
        std::vector<std::uint32_t> near;
        for (const kel_vect_object* p : kel_list_view<const kel_vect_object>(op)) {
            if (stopped) break;
            // For an empty slot, near must be cleared: it still holds the previous operator's
            // candidates, and the loop below would dereference a null p.
            if (p)
                grid.find(p->bounds, scale * 1e-9, near);
            else
                near.clear();
            // Targets outside the operator's box count as done, so each operator adds one step per
            // target whatever the grid returns.
            step += double(objects - near.size());
            progress = step / total * 100.0;
            if ((stopped = is_stop_requested())) break;
            for (std::size_t j = 0; j < near.size(); ++j) {
                ++step;
                // Progress and the stop request every so many steps.
                if ((j & 1023) == 1023) {
                    progress = step / total * 100.0;
                    if ((stopped = is_stop_requested())) break;
                }
                const std::size_t k = near[j];
                const std::int32_t e = targets.entity[k];
                // Skips objects without identifier and entities already marked, which saves the
                // geometry test for every further operator.
                if (e < 0 || hit[std::size_t(e)]) continue;
                if (tq_overlay_meets(*p, *targets.objects[k], scale)) hit[std::size_t(e)] = 1;
            }
        }
        for (std::size_t k = 0; k < objects && !stopped; ++k) {
            progress = ++step / total * 100.0;
            const std::int32_t e = targets.entity[k];
            // The whole entity is copied, including objects that meet no operator themselves.
            if (e >= 0 && hit[std::size_t(e)])
                if (!tq_spatial_append_copy(*output_map, *targets.objects[k])) throw std::bad_alloc();
            stopped = is_stop_requested();
        }
    } catch (const std::bad_alloc&) {
        clear_results();
        add_error("err_mod_input_not_set");
        return false;
    }
    // The message is for a finished run that kept nothing; a stopped run is discarded silently
    // just below.
    if (!stopped && output_map->count() == 0) add_error("err_inter_empty");
    if (stopped || output_map->count() == 0) {
        clear_results();
        return false;
    }
    build_entities_from_map();
    return true;
}

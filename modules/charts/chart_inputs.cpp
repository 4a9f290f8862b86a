/*
 * Collects the values of a chart module's parents, decides which map objects can carry a chart,
 * and hands finished chart objects over to a drawing. One flag per map object links the steps:
 * gathering marks the objects without usable values, and the eligibility check and the search for
 * the largest value skip those marked. tq_chart_pending owns the new objects until they move into
 * the drawing in descending order of a key. Failures come back as error codes or false.
 */
#include "modules/charts/chart_inputs.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "base/containers/graph.h"
#include "base/containers/list_view.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/area/prj/class_fills.h"

tq_parent_cursor_guard::tq_parent_cursor_guard(kel_graph& node) : node_(node), cursor_(node.parent_cursor()) {}

// The destructor puts the cursor back on every way out of the scope, early returns included. The
// node must outlive the guard.
tq_parent_cursor_guard::~tq_parent_cursor_guard() { (void)node_.set_parent_cursor(cursor_); }

const char* tq_chart_error_key(tq_chart_error error) {
    switch (error) {
        case tq_chart_error::none:
            return nullptr;
        case tq_chart_error::input_not_set:
            return "err_mod_input_not_set";
        case tq_chart_error::all_unavailable:
            return "err_mod_input_all_unavail";
        case tq_chart_error::all_lines:
            return "err_map_all_lines";
        case tq_chart_error::all_null:
            return "err_mod_input_all_null";
    }
    // Reached only for a value outside the enumeration; without it the function could end without
    // returning.
    return nullptr;
}

tq_results_view tq_chart_first_results(tq_mod_gen& module) {
    tq_mod_gen* first = module.parent_modules().first();
    return first ? first->results() : tq_results_view();
}

// Flags are only ever set, never cleared, so the caller must initialise them. One bad parent value
// rules the object out for all parents: flags {0,1,0} from the first and values {2,5,NaN} from the
// second leave {0,1,1}. After an error, inputs and flags may hold the marks of the parents already
// read.
tq_chart_error tq_chart_gather_numeric(tq_mod_gen& module, const kel_vect_list* map, std::span<std::uint8_t> flags,
                                       std::vector<tq_chart_input>& inputs) {
    inputs.clear();
    const std::size_t n = flags.size();
    for (tq_mod_gen* parent : module.parent_modules()) {
        if (!parent) return tq_chart_error::input_not_set;
        const tq_results_view in = parent->results();
        const tq_values_view values = in.values();
        // Each parent must cover all n objects and refer to the very same map list, compared by
        // address; otherwise index i would mean different objects.
        if (!values.filled() || values.size() < n || !values.has_flags() || values.flag_count() < n ||
            in.map().list() != map)
            return tq_chart_error::input_not_set;
        const std::span<const std::uint8_t> theirs = values.flags();
        for (std::size_t i = 0; i < n; ++i) {
            if (theirs[i] != 0 || !std::isfinite(values[static_cast<std::uint32_t>(i)])) flags[i] = 1;
        }
        try {
            // The entry points into the parent's own values, so it is good only while those
            // results stay in place.
            inputs.push_back({parent, values.data(), values.size()});
        } catch (const std::bad_alloc&) {
            return tq_chart_error::input_not_set;
        }
    }
    return inputs.empty() ? tq_chart_error::input_not_set : tq_chart_error::none;
}

// Open lines are turned away: a poly object counts only when it is closed.
bool tq_chart_is_drawable(const kel_vect_object* object) {
    return object && ((object->is_poly() && object->is_closed()) || object->is_point() || object->is_rect());
}

tq_chart_error tq_chart_check_eligibility(
    const kel_vect_list& map, std::span<std::uint8_t> flags,
    const std::function<void(std::uint32_t index, const kel_vect_object& object)>& each) {
    bool available = false;
    bool drawable = false;
    std::uint32_t index = 0;
    for (const kel_vect_object* object : kel_list_view<const kel_vect_object>(&map)) {
        // The index advances for skipped objects too, which keeps it in step with the flags.
        // Objects beyond the end of the flags count as unavailable.
        const std::uint32_t i = index++;
        if (i >= flags.size() || flags[i] != 0) continue;
        available = true;
        if (!tq_chart_is_drawable(object)) continue;
        drawable = true;
        if (each) each(i, *object);
    }
    // Availability is tested first, so all_lines means that some objects had values but none could
    // be drawn on. With flags {1,0,0,1} and open lines at 1 and 2, the answer is all_lines.
    if (!available) return tq_chart_error::all_unavailable;
    if (!drawable) return tq_chart_error::all_lines;
    return tq_chart_error::none;
}

// Compares magnitudes, so -8 and 5 give 8. The result is 0 when every object is flagged or every
// value is zero, so a caller that divides by it must test for that.
double tq_chart_largest_value(std::span<const tq_chart_input> inputs, std::span<const std::uint8_t> flags) {
    double largest = 0.0;
    for (const tq_chart_input& input : inputs) {
        const std::size_t n = std::min<std::size_t>(flags.size(), input.value_count);
        for (std::size_t i = 0; i < n; ++i)
            if (flags[i] == 0) largest = std::max(largest, std::fabs(input.values[i]));
    }
    return largest;
}

void tq_chart_sync_fill_list(kel_list& fills, std::uint32_t n) {
    (void)tq_adapt_fill_list(fills, n, tq_fill_completion::class_colours, false);
}

double tq_chart_box_area(const kel_vect_object& object) { return object.bounds.width() * object.bounds.height(); }

tq_chart_pending::~tq_chart_pending() { clear(); }

void tq_chart_pending::clear() {
    for (kel_vect_object* object : objects_) kel_object::discard(object);
    objects_.clear();
}

bool tq_chart_pending::add(kel_owned<kel_vect_object> object) {
    if (!object) return false;
    try {
        // Ownership is released only after the pointer is stored. If push_back throws, the smart
        // pointer still holds the object and frees it.
        objects_.push_back(object.get());
    } catch (const std::bad_alloc&) {
        return false;
    }
    (void)object.release();
    return true;
}

// Empties the pending list whether it succeeds or not. When memory runs out during keying, nothing
// reaches the drawing and all objects are discarded.
bool tq_chart_pending::move_into(kel_vect_list& drawing, const std::function<double(const kel_vect_object&)>& key) {
    std::vector<std::pair<double, kel_vect_object*>> keyed;
    try {
        keyed.reserve(objects_.size());
        for (kel_vect_object* object : objects_) keyed.emplace_back(key(*object), object);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    // keyed is now responsible for the objects; leaving them listed here would make the destructor
    // discard them a second time.
    objects_.clear();
    // The largest key goes first, so areas 4, 25 and 9 are appended as 25, 9, 4 and small charts
    // follow large ones in the list. std::sort gives no fixed order for equal keys.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    bool ok = true;
    for (auto& [k, object] : keyed) {
        // After one failed append the remaining objects are discarded, while those appended before
        // stay in the drawing.
        if (!ok) {
            kel_object::discard(object);
            continue;
        }
        ok = drawing.append_or_discard(object);
    }
    return ok;
}

bool tq_chart_pending::move_into_by_area(kel_vect_list& drawing) {
    return move_into(drawing, [](const kel_vect_object& object) { return tq_chart_box_area(object); });
}

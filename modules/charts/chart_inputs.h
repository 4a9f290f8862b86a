// What the chart representations (pies, portions, histograms, flows) share
// about their inputs and their drawing.
//
// Inputs. A chart module reads one to 100 parents, in link order, through
// parent->results(). The first parent gives the map and the entity list,
// which the module passes on as its own (pass_on_map, borrowed); every
// other parent must describe the very same map object (identity, not equal
// contents). Numeric inputs must also give at least one value and one
// unavailable flag per object of that map: an input with fewer, without
// values or without flags makes the whole computation fail with
// "err_mod_input_not_set" (tq_chart_gather_numeric).
//
// Unavailable flags. The module owns one byte per map object; the inputs'
// flags are OR-ed into it (a raised flag never comes back down, whatever
// its value), and a value that is not finite (NaN, infinity) raises the
// flag of its object as a missing value would.
//
// Eligibility. A chart is drawn on a closed polygon, a point or a
// rectangle (tq_chart_is_drawable). The check walks the map's objects in
// map order and answers the first failure of: no available object
// ("err_mod_input_all_unavail"), no drawable one among them
// ("err_map_all_lines").
//
// Drawing order. The charts a compute makes wait in a pending set that
// owns them (tq_chart_pending): a stop or a failure disposes of every one
// of them with the set, so nothing is left behind or lost. On success they
// join the module's drawing in decreasing order of a key (the area of the
// bounding box for pies and histograms, the width for flow arrows), so
// that smaller charts are drawn over larger ones; equal keys keep no
// particular order.
//
// Parent cursor. The parent cursor of a module is shared state; a compute
// that moves it keeps a tq_parent_cursor_guard, which puts it back on
// every exit.
//
// Threads: the diagram's worker, inside compute.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/system/object.h"
#include "engine/module/results_view.h"

class kel_graph;
class kel_list;
struct kel_list_node;
class kel_vect_list;
class kel_vect_object;
class tq_mod_gen;

// Puts the parent cursor of a module back where it was when the guard was
// made, when the guard goes.
class tq_parent_cursor_guard {
public:
    explicit tq_parent_cursor_guard(kel_graph& node);
    ~tq_parent_cursor_guard();
    tq_parent_cursor_guard(const tq_parent_cursor_guard&) = delete;
    tq_parent_cursor_guard& operator=(const tq_parent_cursor_guard&) = delete;

private:
    kel_graph& node_;
    kel_list_node* cursor_;
};

// One numeric input of a chart: the parent and its output values (borrowed
// from the parent, valid while it keeps its results).
struct tq_chart_input {
    tq_mod_gen* module = nullptr;
    const double* values = nullptr;
    std::uint32_t value_count = 0;

    // The value at a 0-based map index; only below value_count.
    double operator[](std::uint32_t index) const { return values[index]; }
};

// Why gathering or checking the inputs failed; the key of each is
// tq_chart_error_key.
enum class tq_chart_error {
    none,
    input_not_set,    // "err_mod_input_not_set"
    all_unavailable,  // "err_mod_input_all_unavail"
    all_lines,        // "err_map_all_lines"
    all_null,         // "err_mod_input_all_null"
};
// The message key of the failure; null for none.
const char* tq_chart_error_key(tq_chart_error error);

// The results of the first parent of the module in link order; an empty
// view when it has none. The module passes its map on with pass_on_map and
// fails with "err_mod_input_not_set" when the map or the entity list is
// missing.
tq_results_view tq_chart_first_results(tq_mod_gen& module);

// Walks the parents of the module in link order (the parent cursor is not
// moved). Each must give values and flags, at least flags.size() of each,
// on the map object `map`; its flags are OR-ed into `flags` (one byte per
// map object, as the module made them), a non-finite value raises the
// flag of its object, and the parent is appended to `inputs` (emptied
// first). input_not_set when a parent fails a condition or there is no
// parent (`inputs` then holds the inputs met before, `flags` the merge so
// far); none otherwise. The values are read through the parents' results,
// which runs a parent that has not run yet.
[[nodiscard]] tq_chart_error tq_chart_gather_numeric(tq_mod_gen& module, const kel_vect_list* map,
                                                     std::span<std::uint8_t> flags,
                                                     std::vector<tq_chart_input>& inputs);

// A chart can be drawn on the object: a closed polygon, a point or a
// rectangle (null: no).
bool tq_chart_is_drawable(const kel_vect_object* object);

// Walks the map's objects in map order (object k at index k - 1 of
// `flags`; objects beyond the flags count as unavailable). For each one
// whose flag is 0 an available object is noted; when it is drawable as
// well, `each` (when given) is called with its index and the object and
// may raise its flag. Answers all_unavailable, then all_lines, or none.
[[nodiscard]] tq_chart_error tq_chart_check_eligibility(
    const kel_vect_list& map, std::span<std::uint8_t> flags,
    const std::function<void(std::uint32_t index, const kel_vect_object& object)>& each = {});

// The largest absolute value of any input at any index whose flag is 0
// (drawable or not); 0 when there is none.
double tq_chart_largest_value(std::span<const tq_chart_input> inputs, std::span<const std::uint8_t> flags);

// Brings a fill list (kel_gfill, owned by the module) to n fills: the last
// fills go first; each new fill takes the default class colour of its
// 0-based position (tq_mod_prj::default_class_colour). When memory runs
// out the list stays shorter.
void tq_chart_sync_fill_list(kel_list& fills, std::uint32_t n);

// The area (width x height) of the object's bounding box.
double tq_chart_box_area(const kel_vect_object& object);

// The charts of a compute before they join the drawing (see the top of
// this file). The set owns what it holds.
class tq_chart_pending {
public:
    tq_chart_pending() = default;
    ~tq_chart_pending();
    tq_chart_pending(const tq_chart_pending&) = delete;
    tq_chart_pending& operator=(const tq_chart_pending&) = delete;

    // Takes the object; false when memory runs out (the object is then
    // disposed of) or for null.
    [[nodiscard]] bool add(kel_owned<kel_vect_object> object);
    std::size_t size() const { return objects_.size(); }
    bool empty() const { return objects_.empty(); }
    // Disposes of every object held.
    void clear();
    // Appends every object to the list in decreasing order of the key and
    // leaves the set empty. False when an append fails: the objects not
    // appended are then disposed of (those appended stay in the list).
    [[nodiscard]] bool move_into(kel_vect_list& drawing, const std::function<double(const kel_vect_object&)>& key);
    // The same with the area of the bounding box as the key.
    [[nodiscard]] bool move_into_by_area(kel_vect_list& drawing);

private:
    std::vector<kel_vect_object*> objects_;
};

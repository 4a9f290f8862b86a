/*
 * Turns a classified grid of rectangles into smoothed zones, melting the cells class by class. The
 * run checks the parent's results, numbers the classes, gathers the cells of each class as row
 * runs and hands them to the melting routine, then smooths and sorts the zones and fills the
 * output arrays. The order counts: the class of each zone is looked up after the sort, so that the
 * class array follows the final order of the map. The class strings and the melt result live in
 * the base class, which uses them to rename zones without a new run.
 */
#include "modules/spatial/melt/mod_isolin.h"

#include <new>
#include <vector>

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/algorithms/smooth_borders.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/area/prj/tree_values.h"
#include "modules/spatial/spatial_rules.h"

namespace {

// The cells of one class gathered as row runs: cells side by side in a row
// (the next one's left side on the previous one's right side, the same
// bottom and top) become one polygon, the outline of the run with a vertex
// at every cell corner along its bottom and top. The run covers what its
// cells cover and keeps every vertex a neighbouring cell or run shares, so
// merging the runs gives the zones the cells would give, with far fewer
// polygons to merge.
class isolin_runs {
public:
    explicit isolin_runs(kel_vect_list& out) : out_(out) {}

    // Cells must arrive left to right within a row to be joined. The comparisons are exact, so a
    // side that differs in its last digit starts a new run, which costs one more polygon but
    // leaves the outline right. Cells 0 to 10 and 10 to 20 of one row leave xs_ at 0, 10, 20.
    void add(const kel_bounds& cell) {
        if (!xs_.empty() && (cell.min.x != xs_.back() || cell.min.y != bottom_ || cell.max.y != top_)) flush();
        if (xs_.empty()) {
            xs_.push_back(cell.min.x);
            bottom_ = cell.min.y;
            top_ = cell.max.y;
        }
        xs_.push_back(cell.max.x);
    }
    // Nothing flushes on destruction, so the caller must flush after its last cell or lose the
    // open run. An empty run adds nothing.
    void flush() {
        if (xs_.empty()) return;
        // Turning as a cell's own polygon: from the bottom left corner up,
        // along the top, down, and back along the bottom.
        std::vector<kel_vector> points;
        // With n sides there are one starting corner, n points on the top, n - 1 back along the
        // bottom and the closing point: sides 0, 10, 20 give 7 points.
        points.reserve(2 * xs_.size() + 1);
        points.emplace_back(xs_.front(), bottom_, 0.0);
        for (const double x : xs_) points.emplace_back(x, top_, 0.0);
        // Stops before index 0, because the next line adds that corner as the closing point.
        for (std::size_t i = xs_.size(); i-- > 1;) points.emplace_back(xs_[i], bottom_, 0.0);
        points.emplace_back(xs_.front(), bottom_, 0.0);
        // An empty xs_ is what tells add() to take bottom and top from the next cell.
        xs_.clear();
        kel_vpoly* run = kel_create<kel_vpoly>();
        // Until it is appended the polygon belongs to this function, so it has to be discarded
        // before the throw.
        if (!run || !run->add_points(points.data(), std::uint32_t(points.size()))) {
            if (run) kel_object::discard(run);
            throw std::bad_alloc();
        }
        if (!out_.append_or_discard(run)) throw std::bad_alloc();
    }

private:
    kel_vect_list& out_;
    std::vector<double> xs_;  // the run's cell sides, left to right
    double bottom_ = 0, top_ = 0;
};

}  // namespace

// Walks the whole grid once per class, so the time grows with classes times cells.
void tq_isolin_melt_cells(const kel_vect_list& grid, const tq_classes_view& classes, std::uint32_t class_count,
                          const tq_melt_strings& strings, double tolerance, kel_vect_list& out,
                          tq_melt_result& result) {
    const tq_melt_rule rule{.tolerance = tolerance, .untangle_first = false, .exact = false};
    for (std::uint32_t c = 1; c <= class_count; ++c) {
        kel_owned_vect_list gathered(kel_create<kel_vect_list>());
        if (!gathered) throw std::bad_alloc();
        isolin_runs runs(*gathered);
        std::uint32_t p = 0;
        for (const kel_vect_object* object : kel_list_view<const kel_vect_object>(&grid)) {
            // Counts every object, also those passed over below, since the classes and flags are
            // indexed by position in the map, from 1.
            const tq_map_position at(++p);
            // A position without a class reads as 0, which matches no class because c starts at 1.
            if (!object->is_rect() || !classes.is_available(at) || classes.value_or(at, 0) != std::int32_t(c)) continue;
            runs.add(static_cast<const kel_vrect*>(object)->inner_bounds());
        }
        runs.flush();
        // Also called for a class without cells. A later renaming takes its class count from the
        // zone entries of this result.
        tq_melt_next_class(*gathered, strings.id_of(c), strings.name_of(c), rule, out, result);
    }
}

tq_mod_isolin::tq_mod_isolin(dg_mod_group* group) : tq_mod_melting(group) {
    set_codes(dg_family::processing, dg_module_type::isolines);
    // The outputs are built by this module and not borrowed from the parent.
    map_owned = values_owned = classes_owned = unavailable_owned = true;
    show_entities_in_sheet();
    if (!set_name(kel_message_text("mod_isolin_key"))) valid = false;
}

tq_mod_isolin::~tq_mod_isolin() = default;

void tq_mod_isolin::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::quantified);
    set_port_counts(dg_data_type::quantified, 1, 0);
    set_input_totals(1, 1);
}

// A quantization that has no parent yet is accepted, so the link alone does not prove a square
// grid; compute() tests for rectangles itself.
bool tq_mod_isolin::accepts_parent(dg_mod_gen* candidate) {
    if (!dg_mod_gen::accepts_parent(candidate)) return false;
    if (candidate->family() != dg_family::processing || candidate->type() != dg_module_type::quantization) return false;
    const dg_mod_gen* first = candidate->parent_modules().first();
    return !first || (first->family() == dg_family::processing && first->type() == dg_module_type::square_grid);
}

void tq_mod_isolin::clear_results() {
    tq_mod_gen::clear_results();
    // The stored zones are borrowed from the output map, so they must not outlive it.
    forget_melt();
}

bool tq_mod_isolin::compute() {
    clear_results();
    progress = 0;
    tq_mod_gen* parent = parent_modules().first();
    const tq_results_view in = parent ? parent->results() : tq_results_view();
    const kel_vect_list* grid = in.map().list();
    const tq_values_view thresholds = in.values();
    const tq_classes_view classes = in.classes();
    // At least one threshold is needed, or the subtraction giving n would wrap around to a huge
    // class count. A single threshold passes with n = 0, melts nothing and ends in
    // "err_isolin_empty".
    if (!grid || grid->count() == 0 || in.entities().empty() || !thresholds.filled() || thresholds.size() < 1 ||
        !classes.filled() || !classes.has_flags()) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // Tests the first object only; later objects that are no rectangles are passed over by the
    // melt.
    if (!grid->first_object()->is_rect()) {
        add_error("err_isolin_not_rect");
        return false;
    }
    bool any_available = false;
    for (std::uint32_t p = 1; p <= grid->count() && !any_available; ++p)
        any_available = classes.is_available(tq_map_position(p));
    if (!any_available) {
        add_error("err_all_unavail");
        return false;
    }
    // Thresholds are the class limits: 4 of them give 3 classes, while output_values still takes
    // all 4.
    const std::uint32_t n = thresholds.size() - 1;
    try {
        tq_melt_number_classes(n, strings);
        strings.fit_user_lists(n);
        kel_owned_vect_list out(tq_spatial_new_map(*grid, tq_side_tables::first));
        if (!out) throw std::bad_alloc();
        progress = 30;
        tq_isolin_melt_cells(*grid, classes, n, strings, tq_spatial_scale(*grid), *out, melt_);
        progress = 50;
        incident_texts_ = tq_melt_incident_texts(melt_);
        // The incident texts are already stored, so they remain readable after this failure.
        if (out->count() == 0) {
            add_error("err_isolin_empty");
            return false;
        }
        smooth_polygon_borders(out.get(), tq_spatial_scale(*out), false);
        progress = 90;
        tq_melt_order_by_box_area(*out);
        const std::vector<std::int32_t> zone_classes = tq_melt_classes_of(*out, melt_);
        const std::uint32_t zones = out->count();
        // From here the module owns the map, and clear_results() in the handler below has to drop
        // it. The entity list is built from output_map, so it comes after.
        output_map = out.release();
        build_entities_from_map();
        output_values = new_array<double>(thresholds.size());
        output_classes = new_array<std::int32_t>(zones);
        output_unavailable = new_array<std::uint8_t>(zones);
        // A null array joins the same path as a thrown allocation failure.
        if (!output_entities || !output_values || !output_classes || !output_unavailable) throw std::bad_alloc();
        // The counts are set once all arrays exist, so they do not announce an array that is
        // missing.
        value_count = thresholds.size();
        class_count = unavailable_count = zones;
        for (std::uint32_t i = 0; i < value_count; ++i) output_values[i] = thresholds[i];
        for (std::uint32_t i = 0; i < zones; ++i) output_classes[i] = zone_classes[i];
    } catch (const std::bad_alloc&) {
        clear_results();
        return false;
    }
    needs_full_compute_ = false;
    progress = 100;
    return true;
}

kel_data_tree* tq_mod_isolin::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    // Automatic names are left out of the saved lists, as these classes have none.
    if (!root || !write_strings(*root, false)) return nullptr;
    return root.release();
}

bool tq_mod_isolin::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    read_strings(tree);
    return true;
}

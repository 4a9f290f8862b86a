/*
 * Computes a map in which the closed polygons of each class of the parent map are merged into
 * zones. compute reads the parent's classes, prepares the labels, gathers and merges one class
 * after another, then sorts the new map and builds its entities. melt_ records the zones by
 * pointer into that map, so clearing the results must drop both together. Loading parameters
 * requests a full computation only when a setting that affects merging has changed, and a
 * successful compute clears the request.
 */
#include "modules/spatial/melt/mod_groupsurf.h"

#include <cmath>
#include <new>

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/area/prj/tree_values.h"
#include "modules/spatial/spatial_rules.h"

namespace {

// The class numbers, flags and class count of the parent; false when the
// parent lacks one of them.
struct groupsurf_input {
    // Borrowed from the parent module, so objects are cloned from it and never moved out.
    const kel_vect_list* map = nullptr;
    tq_classes_view classes;
    std::uint32_t class_count = 0;
    std::vector<std::string> labels;  // qualitative: the class names
    bool qualitative = false;
};

bool groupsurf_read_input(tq_mod_gen* parent, groupsurf_input& in) {
    if (!parent) return false;
    const tq_results_view results = parent->results();
    in.map = results.map().list();
    if (!in.map || results.entities().empty()) return false;
    if (parent->output_type() == dg_data_type::quantified) {
        const tq_values_view thresholds = results.values();
        // The size test has to come before the subtraction: 0 - 1 would wrap to a huge class
        // count. Five thresholds bound four classes, and a single one gives no class.
        if (!thresholds.filled() || thresholds.size() < 1) return false;
        in.class_count = thresholds.size() - 1;
    } else if (parent->output_type() == dg_data_type::qualitative) {
        const tq_texts_view names = results.texts();
        if (!names.filled()) return false;
        in.qualitative = true;
        in.class_count = names.size();
        // A null name still adds an empty label, so label c stays with class c + 1.
        for (const kel_string* name : names) in.labels.push_back(name ? name->to_utf8() : std::string());
    } else {
        return false;
    }
    in.classes = results.classes();
    // Both are needed, because compute asks for the flag of each object before it reads its class.
    return in.classes.filled() && in.classes.has_flags();
}

}  // namespace

tq_mod_groupsurf::tq_mod_groupsurf(dg_mod_group* group) : tq_mod_melting(group) {
    set_codes(dg_family::processing, dg_module_type::surface_grouping);
    map_owned = true;
    show_entities_in_sheet();
    if (!set_name(kel_message_text("mod_groupsurf_key"))) valid = false;
}

tq_mod_groupsurf::~tq_mod_groupsurf() = default;

void tq_mod_groupsurf::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::map);
    set_port_counts(dg_data_type::quantified, 0, 1);
    set_port_counts(dg_data_type::qualitative, 0, 1);
    // Each kind of input is optional by itself; the total makes it exactly one parent, quantified
    // or qualitative.
    set_input_totals(1, 1);
}

void tq_mod_groupsurf::clear_results() {
    tq_mod_gen::clear_results();
    // The zone lists refer to polygons of the map being cleared, so they may not outlive it.
    forget_melt();
}

bool tq_mod_groupsurf::compute() {
    clear_results();
    progress = 0;
    groupsurf_input in;
    if (!groupsurf_read_input(parent_modules().first(), in)) {
        add_error("err_mod_input_not_set");
        return false;
    }
    bool stopped = false;
    try {
        if (in.qualitative) {
            // Sized beforehand, because the split writes straight into the items of both lists.
            strings.auto_ids.assign(in.class_count, std::string());
            strings.auto_names.assign(in.class_count, std::string());
            for (std::uint32_t c = 0; c < in.class_count; ++c)
                tq_melt_split_label(in.labels[c], strings.auto_ids[c], strings.auto_names[c]);
        } else {
            tq_melt_number_classes(in.class_count, strings);
        }
        // Needs the final class count and has to run before id_of and name_of are asked for labels
        // in the loop.
        strings.fit_user_lists(in.class_count);
        kel_owned_vect_list out(tq_spatial_new_map(*in.map, tq_side_tables::first));
        if (!out) throw std::bad_alloc();
        const std::uint32_t objects = in.map->count();
        const double per_object = 50.0 / (objects ? objects : 100000);
        const tq_melt_rule base_rule{.untangle_first = prep_map, .exact = infinite_std};
        for (std::uint32_t c = 1; c <= in.class_count && !stopped; ++c) {
            kel_owned_vect_list gathered(kel_create<kel_vect_list>());
            if (!gathered) throw std::bad_alloc();
            std::uint32_t unavailable = 0, not_surface = 0, p = 0;
            for (const kel_vect_object* object : kel_list_view<const kel_vect_object>(in.map)) {
                // Positions count from 1, so p is raised before it is used.
                const tq_map_position at(++p);
                progress = (p - 1) * per_object;
                // The assignment is intended: stopped keeps the answer, since this break leaves
                // only the inner loop and the test after it leaves the outer one.
                if ((stopped = is_stop_requested())) break;
                if (!in.classes.is_available(at)) {
                    // A missing value reads as 0 in the test below and matches no class, since
                    // classes begin at 1.
                    ++unavailable;
                } else if (in.classes.value_or(at, 0) == std::int32_t(c)) {
                    if (object->is_poly() && object->is_closed()) {
                        // Merging consumes the gathered list, so it gets a copy while the original
                        // stays in the parent's map.
                        if (!gathered->append_or_discard(object->clone())) throw std::bad_alloc();
                    } else {
                        ++not_surface;
                    }
                }
            }
            if (stopped) break;
            // Availability does not depend on the class, so the first pass already settles this.
            if (c == 1 && objects > 0 && unavailable == objects) {
                add_error("err_all_unavail");
                return false;
            }
            if (c == 1 && objects > 0 && not_surface == objects) {
                add_error("err_all_not_surf");
                return false;
            }
            tq_melt_rule rule = base_rule;
            // Higher precision means a smaller tolerance: precision 7 multiplies the scale by 1000
            // and precision 10 by 1. The scale is taken from this class's polygons, so it can
            // differ between classes.
            rule.tolerance = tq_spatial_scale(*gathered) * std::pow(10.0, 10 - int(precision));
            tq_melt_next_class(*gathered, strings.id_of(c), strings.name_of(c), rule, *out, melt_);
        }
        if (stopped) {
            // melt_ already points into out, which is destroyed on return, so the zone lists are
            // dropped first.
            clear_results();
            return false;
        }
        // Stored before the test for an empty map, so the incidents are kept even when no class
        // gave a zone.
        incident_texts_ = tq_melt_incident_texts(melt_);
        if (out->count() == 0) {
            add_error("err_groupsurf_empty");
            return false;
        }
        // Sorting comes before the entities are built so that they follow the final object order.
        tq_melt_order_by_box_area(*out);
        // The module owns the map from here on; if building the entities fails, the handler below
        // clears it through clear_results.
        output_map = out.release();
        build_entities_from_map();
        if (!output_entities) throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        clear_results();
        return false;
    }
    needs_full_compute_ = false;
    progress = 100;
    return true;
}

kel_data_tree* tq_mod_groupsurf::save_parameters() {
    // Held by an owner until the end, so a refused write frees the half-filled tree and the caller
    // gets null.
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root || !root->set_child_integer("precision", precision) ||
        !root->set_child_boolean("prep_map", prep_map ? 1 : 0) ||
        !root->set_child_boolean("infinite_std", infinite_std ? 1 : 0) || !write_strings(*root, true))
        return nullptr;
    return root.release();
}

bool tq_mod_groupsurf::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    const tq_saved_keys keys(tree);
    // The old settings are noted before the tree overwrites them, for the comparison below.
    const std::uint16_t precision_before = precision;
    const bool prep_before = prep_map;
    const bool exact_before = infinite_std;
    keys.integer_in("precision", precision, lowest_precision, highest_precision);
    keys.boolean("prep_map", prep_map);
    keys.boolean("infinite_std", infinite_std);
    read_strings(tree);
    // The flag is only ever raised here, so a request left by an earlier load survives one that
    // changes nothing. Identifiers and names are not compared, as they can be changed by
    // relabelling alone.
    if (precision != precision_before || prep_map != prep_before || infinite_std != exact_before)
        needs_full_compute_ = true;
    return true;
}

/*
 * Measures the distances between the head objects of a map's entities and keeps them as one number
 * per unordered pair. compute checks the parent's results, passes the map on, makes the pairs,
 * gathers the centroids when they are wanted and then fills the triangle row by row, following the
 * largest cell as it goes. The pairs must exist before the centroids, because the members they
 * list are what is measured. The take_centroid flag picks the way of measuring and is saved with
 * the parameters.
 */
#include "modules/spatial/measures/mod_flydist.h"

#include <new>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/spatial/spatial_rules.h"

tq_mod_flydist::tq_mod_flydist(dg_mod_group* group) : tq_mod_matrix_values(group) {
    set_codes(dg_family::processing, dg_module_type::flying_distance);
    if (!set_name(kel_message_text("mod_flydist_key"))) valid = false;
}

void tq_mod_flydist::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::numeric_matrix);
    set_port_counts(dg_data_type::map, 1, 0);
    set_input_totals(1, 1);
}

bool tq_mod_flydist::compute() {
    clear_results();
    progress = 0;
    tq_mod_gen* parent = parent_modules().first();
    // Without a parent the view is empty and fails the check below, so a missing parent and a
    // missing map give the same message.
    const tq_results_view in = parent ? parent->results() : tq_results_view();
    const kel_vect_list* map = in.map().list();
    const tq_entities_view entities = in.entities();
    if (!map || !entities.filled()) {
        add_error("err_mod_input_not_set");
        return false;
    }
    pass_on_map(in);
    // The entities that take part (those whose head object has an
    // identifier) are the members of the pairs.
    const std::uint32_t n = entities.size();
    if (!start_pairs(entities, n)) {
        clear_results();
        return false;
    }
    tq_pair_matrix& pairs = *output_pairs;
    const std::uint32_t m = pairs.member_count();
    // Each centroid is computed once here because the loop below reads two per pair: 4 members
    // need 4 centroids, where their 6 pairs would ask for 12.
    std::vector<kel_vector> centroids;
    try {
        if (take_centroid) {
            centroids.reserve(m);
            for (std::uint32_t k = 0; k < m; ++k)
                centroids.push_back(const_cast<kel_vect_object*>(pairs.member(k))->get_centroid());
        }
    } catch (const std::bad_alloc&) {
        add_error("err_matrix_too_large", n);
        clear_results();
        return false;
    }
    const double scale = tq_spatial_scale(*map);
    // The distance is the same both ways: each pair of members is measured
    // once, from the earlier towards the later, into the row of the later.
    const double total = double(m) * double(m > 0 ? m - 1 : 0) / 2.0;
    for (std::uint32_t i = 0; i < m; ++i) {
        if (is_stop_requested()) {
            clear_results();
            return false;
        }
        // The rows before i hold i * (i - 1) / 2 pairs. With m = 5 the total is 10, and at i = 3
        // three pairs are done, which gives 30. With fewer than two members the total is 0 and the
        // division is skipped.
        if (total > 0) progress = double(i) * double(i > 0 ? i - 1 : 0) / 2.0 / total * 100.0;
        const kel_vect_object& later = *pairs.member(i);
        for (std::uint32_t j = 0; j < i; ++j) {
            double d = take_centroid ? centroids[j].minus(centroids[i]).length()
                                     : tq_spatial_distance(*pairs.member(j), later, scale);
            // A negative answer is stored as 0, so the pair still has a cell and no cell falls
            // below the diagonal.
            if (d < 0) d = 0.0;
            double& cell = pairs.cell(i, j);
            cell = d;
            // Only the maximum is followed, since start_pairs has already set the minimum to the
            // diagonal 0. The strict comparison keeps the first of several equal largest cells.
            if (d > largest) {
                largest = d;
                maximum_cell = &cell;
            }
        }
    }
    progress = 100;
    return true;
}

kel_data_tree* tq_mod_flydist::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    // The holder deletes the tree when the key cannot be added; release hands a complete one to
    // the caller.
    if (!root || !root->set_child_boolean("take_centroid", take_centroid ? 1 : 0)) return nullptr;
    return root.release();
}

bool tq_mod_flydist::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    tq_load_take_centroid(tree, take_centroid);
    return true;
}

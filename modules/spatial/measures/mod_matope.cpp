/*
 * Folds the two directions of a matrix into one cell per pair. compute copies the parent's entity
 * list into an array, walks each entity against itself and the earlier ones, looks up both
 * directions in the input and writes at most one cell through set_cell, which also follows the
 * extremes. The input is only read; the result goes into a new keyed matrix that start_matrix must
 * have made first. is_sum chooses between adding and subtracting and is saved with the parameters.
 */
#include "modules/spatial/measures/mod_matope.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "data/sources/table_values.h"
#include "geometry/objects/vect_object.h"

tq_mod_matope::tq_mod_matope(dg_mod_group* group) : tq_mod_matrix_values(group) {
    set_codes(dg_family::processing, dg_module_type::matrix_operations);
    if (!set_name(kel_message_text("mod_matope_key"))) valid = false;
}

void tq_mod_matope::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::numeric_matrix);
    set_port_counts(dg_data_type::numeric_matrix, 1, 0);
    set_input_totals(1, 1);
}

bool tq_mod_matope::compute() {
    clear_results();
    progress = 0;
    tq_mod_gen* parent = parent_modules().first();
    const tq_results_view in = parent ? parent->results() : tq_results_view();
    const tq_entities_view entities = in.entities();
    const tq_matrix_cells matrix(in);
    if (!in.map().filled() || !entities.filled() || matrix.empty()) {
        add_error("err_mod_input_not_set");
        return false;
    }
    pass_on_map(in);
    const std::uint32_t n = entities.size();
    try {
        // The array gives the entities by index, which the inner loop needs to go through the
        // earlier ones again for each row.
        std::vector<tq_entity> rows;
        rows.reserve(n);
        for (const tq_entity e : entities) rows.push_back(e);
        // Half the input's cells is an expectation, not a limit: A>B and B>A share one result
        // cell, but a one-way or diagonal cell gives one of its own. An input of 4 diagonal cells
        // expects 2 and yields 4 in a sum.
        if (!start_matrix(matrix.count() / 2, n)) {
            clear_results();
            return false;
        }
        for (std::uint32_t i = 0; i < rows.size(); ++i) {
            if (is_stop_requested()) {
                clear_results();
                return false;
            }
            progress = std::min(99.0, double(i) / 100000.0 * 100.0);
            const kel_string* a = rows[i].head ? rows[i].head->entity_key() : nullptr;
            if (!a) continue;
            for (std::uint32_t j = 0; j <= i; ++j) {
                const kel_string* b = rows[j].head ? rows[j].head->entity_key() : nullptr;
                if (!b) continue;
                const double* x_cell = matrix.at(rows[i], rows[j]);
                // On the diagonal both directions are the same cell, so it is looked up once. The
                // sum then has to take x alone, or the cell would be doubled.
                const double* y_cell = i == j ? x_cell : matrix.at(rows[j], rows[i]);
                if (!x_cell && !y_cell) continue;
                // An absent direction counts as no flow: with only B>A = 5, the sum puts 5 at A>B
                // and the difference puts 5 at B>A.
                const double x = x_cell ? *x_cell : 0.0;
                const double y = y_cell ? *y_cell : 0.0;
                bool ok = true;
                // With x = 7 and y = 10 the sum stores 17 at A>B, while the difference stores 3 at
                // B>A. With x = y the last branch stores 0 at A>B, so a difference is never
                // negative.
                if (is_sum)
                    ok = set_cell(a, b, i == j ? x : x + y, n);
                else if (y - x > 0)
                    ok = set_cell(b, a, y - x, n);
                else
                    ok = set_cell(a, b, x - y, n);
                // set_cell has already given its message, so only the partial result is dropped
                // here.
                if (!ok) {
                    clear_results();
                    return false;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        clear_results();
        add_error("err_matrix_too_large", n);
        return false;
    }
    progress = 100;
    return true;
}

kel_data_tree* tq_mod_matope::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root || !root->set_child_boolean("is_sum", is_sum ? 1 : 0)) return nullptr;
    return root.release();
}

bool tq_mod_matope::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    // A missing key, or one that is not boolean, leaves the module's present choice as it is.
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "is_sum", kel_dt_boolean)) is_sum = c->get_boolean() != 0;
    return true;
}

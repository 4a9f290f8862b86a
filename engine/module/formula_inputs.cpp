#include "engine/module/formula_inputs.h"

#include "base/containers/hash_container.h"
#include "base/text/string.h"
#include "engine/module/app_module.h"
#include "engine/module/matrix_pairs.h"

kel_calc_input tq_formula_input(tq_mod_gen& module) {
    kel_calc_input input;
    if (const kel_string* name = module.get_name()) input.name = name->to_utf8();
    // A module that has not succeeded has no results to read, and its
    // getters must not run it here.
    if (!module.is_done()) return input;
    const tq_results_view results = module.results();
    const dg_data_type type = module.output_type();
    if (type == dg_data_type::numeric) {
        input.holds_values = results.values().filled();
    } else if (type == dg_data_type::numeric_matrix) {
        // Read as kept: a matrix of numbers per pair is not made into a
        // keyed table here.
        input.holds_values = !tq_matrix_cells(results).empty();
    }
    if (type != dg_data_type::numeric_matrix) {
        const tq_entities_view entities = results.entities();
        const tq_values_view flags = results.values();
        if (entities.filled() && flags.has_flags())
            for (const tq_entity entity : entities)
                if (flags.is_available(entity.position)) ++input.available_count;
    }
    return input;
}

kel_calc_inputs tq_formula_inputs(tq_mod_gen& module) {
    kel_calc_inputs inputs;
    for (tq_mod_gen* parent : module.parent_modules()) inputs.push_back(tq_formula_input(*parent));
    return inputs;
}

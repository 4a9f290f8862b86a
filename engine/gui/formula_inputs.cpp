/*
 * Has the diagram's worker run the parents that have no outcome yet, then builds the inputs from
 * the module.
 */
#include "engine/gui/formula_inputs.h"

#include <vector>

#include "engine/gui/module_diagram.h"
#include "engine/module/app_module.h"
#include "engine/module/formula_inputs.h"

kel_calc_inputs dg_formula_inputs(dg_diagram_handler& diagram, tq_mod_gen& module) {
    diagram.check_worker_idle();
    // Gathered first, so that the walk over the parents is finished before run_module starts
    // waiting on commands.
    std::vector<tq_mod_gen*> never_run;
    for (tq_mod_gen* parent : module.parent_modules())
        if (!parent->is_done() && !parent->has_failed()) never_run.push_back(parent);
    for (tq_mod_gen* parent : never_run) diagram.run_module(parent);
    diagram.check_worker_idle();
    return tq_formula_inputs(module);
}

// What the formula composer (data/calc/calc_panel.h) is told of the inputs
// of a calculator or filter module: one description per parent, in link
// order. A description is read from the parent's results only when the
// parent has run successfully; a parent that failed, or has not run, is
// described without values. Reading never runs a module: the caller (the
// module diagram, engine/gui/formula_inputs.h) has the worker run the
// parents first.
//
// Interface thread, while the diagram's worker is idle.
#pragma once

#include "data/calc/calc_input.h"

class tq_mod_gen;

// The module's name, whether it holds values (numeric data with its
// values, or a numeric matrix that is not empty) and its count of
// entities with a value (none for a matrix, or without an entity list or
// unavailable flags).
[[nodiscard]] kel_calc_input tq_formula_input(tq_mod_gen& module);
// The descriptions of the module's parents, in order.
[[nodiscard]] kel_calc_inputs tq_formula_inputs(tq_mod_gen& module);

// The inputs of a calculator or filter module as its formula composer
// sees them (data/calc/calc_input.h), filled on the interface thread from
// the module's parents while the diagram's worker is idle. A parent that
// has neither succeeded nor failed is first run on the worker ("RUNMODULE",
// waited for, the icons refreshed), one command per such parent; a parent
// that is done or failed is read as it is. No module runs on the
// interface thread: a parent the worker could not run (no worker, the
// diagram closing) is described without values.
#pragma once

#include "data/calc/calc_input.h"

class dg_diagram_handler;
class tq_mod_gen;

[[nodiscard]] kel_calc_inputs dg_formula_inputs(dg_diagram_handler& diagram, tq_mod_gen& module);

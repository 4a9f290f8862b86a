// The winner module (family 103, type 532, "Winner"): for every entity of
// a map, the input column with the largest value, as a qualitative class.
//
// Inputs: 1 to 100 numeric data modules sharing one map and one entity
// list (the very objects, as data modules joined to one base map give).
// The columns are the parents in link order, each named by its module's
// name.
//
// Rule, per map object: the columns are read in order, those without a
// value passed over. The first value read starts the running maximum t
// and the set of winners; a later value above t (strictly) replaces both,
// so that a later column just above t wins alone even within tolerance; a
// later value not above t but within |t| x 1e-10 of it joins the set (a
// running maximum of 0 ties only with an exact 0). The label of an object
// is the names of its winners in column order joined by " = "; classes are
// numbered from 1 in the order their labels first appear along the map.
//
// Results, owned until the next compute or clear_results, by map position:
// the class (0 where no column has a value), the labels (one per class),
// the unavailable flag (1 where no column has a value). The map and the
// entity list are the parents', borrowed. The minimum and maximum index
// are not computed (-1). The module is a column of its parents' sheet:
// get_value gives a row's class, get_class_count the number of labels and
// get_class_label a copy of one.
//
// Failures: a parent without map, entity list or values, or parents on
// different maps or entity lists, "err_mod_input_not_set"; a stop request
// fails without message. A failed compute keeps nothing.
//
// Threads: compute on the worker; the sheet operations on the interface
// thread between commands.
#pragma once

#include <cstdint>

#include "engine/module/app_module.h"

class tq_mod_winner : public tq_mod_gen {
public:
    explicit tq_mod_winner(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    const void* get_value(std::uint32_t row) override;
    std::int16_t get_class_count() override;
    [[nodiscard]] kel_string* get_class_label(std::int16_t class_index) override;
    const char* const* icon_picture() override;
};

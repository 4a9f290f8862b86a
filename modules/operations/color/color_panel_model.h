// The colouring panel without windows: what its controls show, read from
// the working copy of a colouring module's parameter tree ("col_nb",
// "one_point", "color_tree"), written back into it and checked. The window
// (param_color.h) only mirrors this model.
//
// The colour number is a text: digits only, blanks around them aside ("5"
// and " 5 " are numbers, "5a", "2.5" and "" are not). A text that is no
// number is refused by the check and never written; any number is
// accepted, the module bringing it into 2 .. 50 when it loads the tree.
//
// The statistics: one line per "color" node of "color_tree", in order,
// made of the catalogue texts "col_id" with the colour's number, then
// "col_elems" with the count (more than one entity), "col_elem" (one) or
// "col_no_elem" (none), then "col_percent" with the share, which ends the
// line. They are shown only after a successful run of the module.
//
// Failure: a tree that cannot take a value keeps what it held; apply then
// answers false.
#pragma once

#include <cstdint>
#include <string>

class kel_data_tree;

// Window ids of the colouring panel.
enum tq_color_id : std::int32_t {
    tq_color_id_number_label = 1001,
    tq_color_id_number = 1002,
    tq_color_id_one_point = 1003,
    tq_color_id_result_label = 1004,
    tq_color_id_statistics = 1005,
};

struct tq_color_form {
    std::string colour_text;  // UTF-8
    bool one_point = false;
    std::string statistics;  // UTF-8, lines ended by line feeds
};

// The statistics text of a colour tree (empty for none, or a tree with no
// "color" node).
std::string tq_color_statistics_text(const kel_data_tree* colour_tree);

// The form from the working tree; the statistics only when the module's
// last run succeeded (else they stay as they were).
void tq_color_form_load(const kel_data_tree& tree, bool run_succeeded, tq_color_form& form);

// "one_point" from the check box; "col_nb" from the text when it is a
// number, else as it was.
[[nodiscard]] bool tq_color_form_apply(const tq_color_form& form, kel_data_tree& tree);

// The catalogue key of the refusal ("col_nb_not_integer"); null when the
// colour number is a number.
const char* tq_color_form_problem(const tq_color_form& form);

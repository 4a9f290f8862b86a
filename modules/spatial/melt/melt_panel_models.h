// The panels of the melting modules without windows: what their grids,
// boxes and fields show, read from the working copy of the module's
// parameter tree, and written back. The windows (param_melt.h) only mirror
// these forms.
//
// Both panels show the automatic identifiers of the classes (and, for the
// melt, their names) beside a grid of the user's identifiers and names,
// one row per class, a box choosing automatic or user strings, and the
// incidents of the last successful run ("result_tree", one line each).
// Copying (isolines: "---->") sets the identifier of every user row from
// the automatic row of the same place; the transfer (melt: "----->") sets
// both the identifier and the name; neither adds a row. Apply writes the
// box and the user rows; the automatic lists and the incidents belong to
// the module.
//
// The melt panel also edits "prep_map", "infinite_std" and "precision".
// The precision field is written back only when its whole text is a whole
// number of at least 0 ("2.5", "7x" and "-3" leave the stored value as it
// is); the module brings it into 2..10 when it loads it.
//
// Checks: with user strings, the isolines panel refuses a row without
// identifier ("id_not_valid"); the melt panel checks nothing.
//
// Failure: a tree that cannot take a value keeps what it held and apply
// answers false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class kel_data_tree;

// Window ids of the two panels.
enum tq_melt_id : std::int32_t {
    tq_melt_id_auto_grid = 1301,
    tq_melt_id_copy = 1302,
    tq_melt_id_user_grid = 1303,
    tq_melt_id_is_auto = 1304,
    tq_melt_id_incidents = 1305,
    tq_melt_id_prep_map = 1306,
    tq_melt_id_infinite_std = 1307,
    tq_melt_id_precision_label = 1308,
    tq_melt_id_precision_exp = 1309,
    tq_melt_id_precision = 1310,
};

struct tq_melt_row {
    std::string id;
    std::string name;
    bool operator==(const tq_melt_row&) const = default;
};

struct tq_melt_form {
    bool is_auto = false;
    std::vector<tq_melt_row> automatic;  // the isolines show no automatic names
    std::vector<tq_melt_row> user;
    std::string incidents;
    // The melt alone.
    bool prep_map = false;
    bool infinite_std = false;
    std::string precision;
};

// The form of the tree; with `done` the incidents of its "result_tree".
void tq_melt_form_load(kel_data_tree& tree, bool done, tq_melt_form& form);
// Writes "is_auto_strings" and the user lists; with `melt` also the
// melt's switches and, when its text is a whole number of at least 0,
// "precision".
[[nodiscard]] bool tq_melt_form_apply(const tq_melt_form& form, bool melt, kel_data_tree& tree);
// The isolines' copy: identifiers only.
void tq_melt_copy_auto_ids(tq_melt_form& form);
// The melt's transfer: identifiers and names.
void tq_melt_transfer_strings(tq_melt_form& form);
// The isolines' check: the first user row (from 0) without identifier
// while user strings are chosen; none otherwise.
std::optional<std::size_t> tq_melt_first_missing_id(const tq_melt_form& form);

// The status rules: "para_auto_strings" or "para_user_strings";
// "para_infinite_std" or "para_user_precision".
const char* tq_melt_strings_rule(bool is_auto);
const char* tq_melt_precision_rule(bool infinite);

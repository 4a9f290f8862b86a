// The trade area panel without its window: what its controls show, read
// from the working copy of the module's parameter tree and from the
// module's parents, written back, checked, and the text table of the
// shares it exports. The window (param_tradearea.h) only mirrors it.
//
// Controls. The input list shows the parents in parent order (row 1 the
// poles, row 2 the land); applying moves the parents into the order of the
// rows (modules/spatial/spatial_rules.h; the diagram's worker must be
// idle), then writes "radius" and "exponent" when their whole text reads
// as a number (a decimal comma too), the two boxes and "output" (0 to 3).
// Checks, in order, all evaluated: the radius is no number
// ("radius_not_double"), the exponent is no number ("exponent_not_double"),
// the chosen output has another data type than the module's (0 and 3
// numeric data, 1 a map, 2 qualitative data) while the module feeds
// another ("output_not_leaf").
//
// Export. Lines of tab-separated text: a tab, then each pole's label
// followed by a tab; per land entity in the list's order when the module
// computed (a data sheet may reorder the list since) its label, then per
// pole a tab and the entity's share, or "----" where the pole is excluded
// for it; last, without label, per pole a tab and its total, or "----"
// where the pole is flagged unavailable. Labels: the id, then "-" and the
// name when it has one; "?" without id. Numbers in the short form of
// kel_string::set_double. The file is Windows-1252 with CR LF after every
// line but the last.
//
// Failures: a tree that cannot take a value keeps what it held and apply
// answers false (the parents are moved all the same); the export answers
// no lines when the module holds no computed tables, and false, leaving
// any earlier file as it was, when the file cannot be written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/spatial/spatial_rules.h"

class dg_mod_gen;
class kel_data_tree;
class kel_path;
class tq_mod_tradearea;

// Window ids of the panel (its input list is the overlays' list,
// tq_overlay_id_inputs).
enum tq_trade_id : std::int32_t {
    tq_trade_id_radius = 1142,
    tq_trade_id_exponent = 1143,
    tq_trade_id_centroid = 1144,
    tq_trade_id_distribute = 1145,
    tq_trade_id_output = 1146,
    tq_trade_id_export = 1147,
};

struct tq_trade_form {
    std::vector<tq_input_row> rows;
    std::string radius;
    std::string exponent;
    bool centroid = true;
    bool distribute = false;
    std::int32_t output = 0;  // 0 to 3
};

void tq_trade_form_load(const kel_data_tree& tree, const dg_mod_gen& module, tq_trade_form& form);
[[nodiscard]] bool tq_trade_form_apply(const tq_trade_form& form, kel_data_tree& tree, dg_mod_gen& module);
// The message keys of the failed checks, in order.
std::vector<const char*> tq_trade_form_check(const tq_trade_form& form, const tq_mod_tradearea& module);

// The export's lines (UTF-8), the last one to be written without end of
// line; none without computed tables.
std::vector<std::string> tq_trade_export_lines(const tq_mod_tradearea& module);
// Writes them to the path; false when there is nothing to write or the
// file cannot be written.
[[nodiscard]] bool tq_trade_export(const tq_mod_tradearea& module, kel_path& path);

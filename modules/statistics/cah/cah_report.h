// The classification report of the hierarchical classification panel:
// the whole tree with its statistics as tab-separated lines (written in
// Windows-1252 with CR LF by tq_write_results_lines).
//
// Blocks, in order: the user's choices (criterion label, "centred and
// reduced" when on, the class number); the identifiers of the entities
// without values (when some lack one); the total inertia; the hierarchy of
// classes (one line per node from the root to the first leaf: class or
// "---", position, sons or "---", element count, the elements'
// identifiers each followed by two blanks); the hierarchy parameters (one
// line per merged node from the root down: level, level rate and
// cumulative rate times 1000, and, unless the criterion is Ward or the
// rates sum to 0, the cumulative rate times 1000 over that sum); the
// interpretation helps (one line per node: class, position, weight and
// contribution times 1000, deviation times 100, each coordinate times
// 1000), the variables titled "axis" k with factor coordinates, else by
// their parents' names. Numbers in the short form of kel_string::set_double,
// counts in decimal; headings are catalogue texts.
//
// Before writing, each merged node's cumulative rate is set: its level rate
// plus that of the merged node just after it in the list (the root: its
// own rate).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class kel_cah_tree;
class tq_mod_cah;

struct tq_cah_report_choices {
    int criterion_item = 4;  // 0 .. 4
    bool centre = true;
    std::int32_t class_number = 6;
    bool from_factor_analysis = false;
};

// The lines of the module's last classification (empty without a tree);
// sets the cumulative rates.
std::vector<std::string> tq_cah_report_lines(tq_mod_cah& module, const tq_cah_report_choices& choices);

// The matrix operations module (family 103, type 526, "Matrix
// operations"): folds a flow matrix onto itself, combining the two
// directions A>B and B>A of every pair of entities into one cell.
//
// Each unordered pair is met once, A the later of the two in entity-list
// order (A itself included), x the cell A>B and y the cell B>A of the input
// (a cell of exactly 0 is present; an absent one counts 0; a pair with
// neither cell is passed over). Sum ("is_sum", on in a new module): the
// cell A>B (later>earlier) = x + y, the diagonal A>A = x. Difference: the
// net flow in the direction of the larger one, B>A = y - x when y > x,
// else A>B = x - y (so 0 on the diagonal and for equal flows). An absent
// diagonal cell gives no diagonal cell. Entities without identifier take
// no part.
//
// Input: one numeric matrix (type 11) with its map and entity list. Output
// type 11 (see measures.h) on the parent's map and entity list, borrowed.
//
// Failures: a parent without map, entity list or cells
// "err_mod_input_not_set"; a result that does not fit in memory
// "err_matrix_too_large"; a stop request fails without message. A failed
// compute keeps nothing.
#pragma once

#include "modules/spatial/measures/measures.h"

class tq_mod_matope : public tq_mod_matrix_values {
public:
    explicit tq_mod_matope(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    kel_data_tree* save_parameters() override;
    // Always true: "is_sum" is read when boolean.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    bool is_sum = true;
};

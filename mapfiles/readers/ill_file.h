// Illustrator drawings (the PostScript-based text form): the straight-line
// paths become points and polylines, one object per path.
//
// The first line must begin with "%!PS-Adobe-"; the prolog and setup run to
// a line equal to "%%EndSetup". After it, fields are separated by blanks and
// the operator is the last field of a line, with x and y the two fields
// before it:
//   x y m   moveto: ends the current path and starts a new one;
//   x y l   lineto: adds a point to the current path;
//   any other operator (curves c, v, y; painting; text; the upper-case
//   forms) is passed over, so a curve contributes only its end points
//   reached by m and l.
// A line of one field "%AI3_Note:<text>" names the next path <text>; any
// other single field cancels the note. A path without a note is numbered
// 1, 2, ... in the order of the movetos. A path of one point is a point, of
// more a polyline; paths are not closed by the painting operators.
//
// Failures. "err_ill_no_adobe", "err_ill_no_endsetup",
// "err_ill_unreadable_line" (also a line holding a NUL byte), a coordinate
// that is not a number or cannot be stored; then "err_ill_not_ill" and the
// line position; no part of the map is handed back.
#pragma once

#include <cstdint>

#include "mapfiles/readers/text_map_reader.h"

class kel_vect_list;

class kel_ill_file : public kel_text_map_reader {
public:
    // The operators of a path line.
    enum operator_kind : std::uint8_t {
        op_other = 0,
        op_moveto = 1,
        op_lineto = 2,
        op_curveto = 3,
        op_curveto_v = 4,
        op_curveto_y = 5,
        op_text_path = 6,
        op_text_kind = 7,
    };

    // The import's entry: fifth in the trying order.
    static kel_map_format format();

    // The number of an operator token ("m" 1, "l" 2, "c" 3, "v" 4, "y" 5,
    // "Tp" 6, "Tk" 7, anything else 0).
    static operator_kind classify_operator(const kel_string* token);

    // Reads an opened store (not closed here): a new list (caller owns) or
    // null with the reasons in the error list.
    [[nodiscard]] kel_vect_list* read(kel_astore* store);

protected:
    [[nodiscard]] kel_vect_list* read_text(kel_astore* store) override { return read(store); }
};

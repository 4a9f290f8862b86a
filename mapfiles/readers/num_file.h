// NUM text maps, the program's numbered-segment files ("*.num"): one point
// per line, four tab-separated fields (an empty field counts):
//   label "identifier-name", x, y, segment number (an integer).
// Consecutive lines with the same segment number and identifier make one
// object: a point for one line, a polyline through the points in file order
// for more, with the identifier and name of the object's first line.
//
// Lines of another field count are reported ("err_num_4_column" with the
// line number) and passed over, up to four of them; the fifth fails the
// file. Up to four such details may therefore stay in the error list of a
// successful read.
//
// Failures. "err_num_unreadable_line" (also a line holding a NUL byte),
// "err_num_numerical_seg", "err_num_numerical_coord" (also a point that
// cannot be stored), the fifth "err_num_4_column"; then "err_num_not_num"
// and the line position; no part of the map is handed back.
#pragma once

#include "mapfiles/readers/text_map_reader.h"

class kel_vect_list;

class kel_num_file : public kel_text_map_reader {
public:
    // The import's entry: second in the trying order.
    static kel_map_format format();

    // Reads an opened store (not closed here): a new list (caller owns) or
    // null with the reasons in the error list.
    [[nodiscard]] kel_vect_list* read(kel_astore* store);

protected:
    [[nodiscard]] kel_vect_list* read_text(kel_astore* store) override { return read(store); }
};

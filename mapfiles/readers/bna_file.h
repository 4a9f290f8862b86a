// BNA text maps: comma-separated records, a header line of three fields
// (name, identifier, point count) followed by lines of two fields (x, y).
//
// Fields are taken as they stand, quotation marks included; an empty field
// counts. A line of no field is skipped; any count but 2 and 3 fails the
// file. The point count of a header is not used: an object runs until the
// next header.
//
// Objects. Every object is a polygon or polyline (kel_vpoly), also with a
// single point. The points of one header are split into rings by the island
// convention: a ring closes when a point returns to the object's first point
// (within 1e-10 of the width of the points gathered so far); the next point
// starts a new polygon with the same identifier and name, and the point that
// returns to the first point after a later ring is dropped. Points before
// any header make an object without identifier ("id0" after the final pass).
//
// Failures. "err_bna_unreadable_line" (also a line holding a NUL byte),
// "err_bna_field_count", "err_bna_numerical_coord" (also a point the
// polygon cannot store), then "err_bna_not_bna" and the line position; no
// part of the map is handed back.
#pragma once

#include "mapfiles/readers/text_map_reader.h"

class kel_vect_list;

class kel_bna_file : public kel_text_map_reader {
public:
    // The import's entry: sixth in the trying order.
    static kel_map_format format();

    // Reads an opened store (not closed here): a new list (caller owns) or
    // null with the reasons in the error list.
    [[nodiscard]] kel_vect_list* read(kel_astore* store);

protected:
    [[nodiscard]] kel_vect_list* read_text(kel_astore* store) override { return read(store); }
};

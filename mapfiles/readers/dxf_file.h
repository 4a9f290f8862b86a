// DXF drawings (the text form): the POLYLINE and POINT entities become
// polylines and points; every other entity is passed over.
//
// The file is a run of groups of two lines: an integer group code, then a
// value. Values are compared exactly (case and blanks count).
//   0 POLYLINE / 0 POINT   start an entity;
//   5 (handle) or 999 (comment) before the first coordinate of an entity:
//       its label, "identifier-name" (identifier before the first "-",
//       name after it);
//   10 then 20             x and y of a point or vertex ("," accepted);
//   70 equal to 1 (as a number) in the header of a polyline: closed;
//   a value SEQEND         ends the vertices of a polyline.
// The coordinates a POLYLINE header carries (a placeholder of the format)
// are not a vertex: once the first VERTEX entity of the polyline begins,
// the points read before it are dropped. A file whose polylines hold their
// coordinates without VERTEX entities keeps them all. A closed polyline
// whose last point is not its first gets the first point once more.
//
// Failures. "err_dxf_bad_token" (a group that cannot be read before the end
// of the data, a code that is not an integer, a line holding a NUL byte),
// "err_dxf_point_info", "err_dxf_poly_info" (also a polyline ended by the
// data before its SEQEND, or one without vertices); then "err_dxf_not_dxf"
// and the line position; no part of the map is handed back.
#pragma once

#include <cstdint>

#include "mapfiles/readers/text_map_reader.h"

class kel_vect_list;
class kel_vect_object;
class kel_vpoly;

class kel_dxf_file : public kel_text_map_reader {
public:
    // Valid when the keyword strings were made.
    kel_dxf_file();
    ~kel_dxf_file() override;

    // The import's entry: seventh in the trying order.
    static kel_map_format format();

    // Reads an opened store (not closed here): a new list (caller owns) or
    // null with the reasons in the error list.
    [[nodiscard]] kel_vect_list* read(kel_astore* store);
    [[nodiscard]] kel_vect_list* read_text(kel_astore* store) override { return read(store); }

    // One group: its code in the store's last_long, its value in
    // last_string; updates the flags. True also when the data ended (ended
    // is then set and nothing else changes); false, with the detail
    // "err_dxf_bad_token", when the group cannot be read.
    [[nodiscard]] bool read_group(kel_astore* store);
    // The entity whose keyword was just read: a new point or polyline, or
    // null with its detail.
    [[nodiscard]] kel_vect_object* read_point(kel_astore* store);
    [[nodiscard]] kel_vpoly* read_polyline(kel_astore* store);

    kel_string* polyline_keyword = nullptr;  // owned, "POLYLINE"
    kel_string* point_keyword = nullptr;     // owned, "POINT"
    kel_string* end_keyword = nullptr;       // owned, "SEQEND"
    kel_string* vertex_keyword = nullptr;    // owned, "VERTEX"
    std::uint8_t polyline_seen = 0;          // a group 0 POLYLINE was read
    std::uint8_t point_seen = 0;             // a group 0 POINT was read
    std::uint8_t closed = 0;                 // 70 = 1 in the current polyline's header
    std::uint8_t vertex_seen = 0;            // a group 0 VERTEX in the current polyline
    std::uint8_t ended = 0;                  // the data ended during a group read

private:
    // Reads groups until one of code 5, 999 or 10; on 5 or 999 the label
    // is taken (into id and name) and groups are read on until code 10.
    // False when the data ended or a group failed first.
    bool find_first_coordinate(kel_astore* store, kel_owned<kel_string>& id, kel_owned<kel_string>& name);
    // After a group 10: reads the group 20 and parses both values. False
    // when the next group is not 20 or a value is not a number.
    bool read_coordinate(kel_astore* store, kel_vector& out);

    kel_owned<kel_string> x_text_;
};

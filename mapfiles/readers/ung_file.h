// Ungenerate text maps: identifier lines, coordinate lines and END lines,
// fields separated by blanks:
//   1 field  END (any letter case): end of an object or of the file;
//            anything else: an identifier line, which ends the current
//            object and labels the next one;
//   2 fields a coordinate line x y;
//   3 fields an identifier line with a point: id x y;
//   4 or more fields fail the file.
// A 3-field line followed by coordinate lines is a polygon with a label
// point: the label point is dropped. Followed by another identifier line or
// END it is a point. An object of one point is a point, of more a polyline.
//
// Labels. An optional companion (the map's path with the extension ".txt"
// as given, in lower or in upper case: companion_files.h; opened by
// open_file when it exists) maps identifiers to labels: per line
// an identifier and a label "identifier-name", separated by a tab. An
// identifier found there takes the companion's label, any other stands as
// its own label; the label gives the identifier (before the first "-") and
// the name (after it). A companion that cannot be read leaves every
// identifier as it is.
//
// Failures. "err_ung_unreadable_line" (also a line holding a NUL byte),
// "err_ung_numerical_coord" (also a point that cannot be stored), a line of
// four or more fields; then "err_ung_not_ung" and the line position; no
// part of the map is handed back.
#pragma once

#include "mapfiles/readers/text_map_reader.h"

class kel_vect_list;

class kel_ung_file : public kel_text_map_reader {
public:
    // The import's entry: fourth in the trying order.
    static kel_map_format format();

    // Reads an opened store and, when given, an opened companion (neither
    // closed here): a new list (caller owns) or null with the reasons in
    // the error list. A companion given but not open fails the read.
    [[nodiscard]] kel_vect_list* read(kel_astore* store, kel_astore* companion);

    // The map in a text store, and its companion when one opens.
    [[nodiscard]] bool open_file(kel_map_request& request) override;
    void close_file() override;

protected:
    // With the companion opened by open_file, if any.
    [[nodiscard]] kel_vect_list* read_text(kel_astore* store) override { return read(store, companion_.get()); }

private:
    kel_owned<kel_astore> companion_;
};

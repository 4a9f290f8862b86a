// MapInfo maps read as object lists: a ".tab" table (with its ".map",
// ".id" and ".dat" files) or a ".mif" interchange file (with its ".mid"
// attributes), parsed by GDAL's MapInfo driver through the OGR C API. Each
// object takes its identifier and its name from two attribute columns
// chosen by the user (1-based; 0 or a column the table lacks leaves the
// text empty for the whole file).
//
// Objects, by the MapInfo kind of each feature:
//
//   point              one kel_vpoint
//   multipoint         one kel_vpoint per point
//   polyline, arc      one kel_vpoly per section (arcs arrive as lines)
//   region, rectangle, one kel_vpoly per ring, each its own polygon, closed
//   ellipse            when its last vertex repeats its first (rectangles
//                      and ellipses arrive as regions)
//   font point, custom point, text, no geometry, collection: nothing
//
// The driver tells the kinds of points apart by the style it gives them:
// a text is labelled ("LABEL("), a font point's symbol names a font glyph
// ("font-sym-"), a custom point's a picture ("mapinfo-custom-sym-"). Every
// object made gets the identifier and the name (both set even when empty;
// an empty name is removed at the end), coordinates as the file has them
// with z = 0.
//
// Texts. A table that declares its charset is read in it (the driver
// converts to UTF-8); a table of charset "Neutral" declares none, and its
// texts are taken as UTF-8 when they are valid UTF-8 (what GDAL writes),
// else as code page 1252. Texts become strings in code page 1252 when
// nothing is lost, in Unicode otherwise. Numbers are read by the driver
// the same way whatever the user's locale; no locale is changed here.
//
// The driver reads only files named ".tab", ".mif" or ".mid" (in any
// case); files named otherwise are refused before GDAL is started, so that
// maps of other formats tried as MapInfo by the import cost nothing.
//
// Failures. Null with the reasons in the error list, ending with the error
// "err_mif_not_mif": no path, a file the driver does not open as MapInfo
// (with the library's reason when it gives one), a feature the driver
// cannot read (which ends the walk; the library's reason follows), a
// coordinate that is not a finite number, a stop request, or no object at
// all ("err_no_entity"). A failed read hands back nothing.
//
// Threads. A read runs on the caller's thread; progress (features read over
// the feature count) and the stop request (polled before every feature)
// may be touched from another. The library's messages are caught per
// thread; GDAL's drivers are registered once per process.
#pragma once

#include <cstdint>

#include "mapfiles/import/map_reader.h"

class kel_list;
class kel_path;
class kel_vect_list;

class kel_mif_file : public kel_map_reader {
public:
    kel_mif_file() = default;
    ~kel_mif_file() override;

    // The import's entry of the format (ninth in the trying order; its
    // patterns are "*.tab" and "*.mif").
    static kel_map_format format();

    // Reads the MapInfo file at path: a new list (the caller owns it) or
    // null with the reasons in the error list.
    [[nodiscard]] kel_vect_list* read(kel_path* path, std::uint16_t id_column, std::uint16_t name_column);

    // The columns of the table for the column wizard: a new list (the
    // caller owns it and its strings; never null unless memory ran out)
    // holding the column names, then the values of the features whose
    // feature id (from 1) is below row_limit, row after row, each a new
    // kel_string (empty when the feature has none). *column_count receives
    // the column count when the file opens, 0 without a path, and is left
    // alone when the file does not open.
    [[nodiscard]] kel_list* read_column_table(kel_path* path, std::uint16_t row_limit, std::uint16_t* column_count);

    // ---- the map reader contract: not mine when the name does not end in
    // ".tab", ".mif" or ".mid" (in any case), the only files the driver
    // looks at; the file is only tested for opening; the read opens it
    // through the driver by its path.
    [[nodiscard]] kel_map_identity identify(const kel_map_probe& probe) override;
    [[nodiscard]] bool open_file(kel_map_request& request) override;
    [[nodiscard]] kel_vect_list* read_file(kel_map_request& request) override;
    void close_file() override {}
};

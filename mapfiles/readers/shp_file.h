// ESRI shapefiles read as maps: the geometry of the ".shp" file, found
// through its ".shx" index, with each object's identifier and name taken
// from two columns of the ".dbf" attribute table (1-based, chosen by the
// user). Geometry and attributes are read through shapelib.
//
// Shapes, by type (the type of each record, so a null record in a polygon
// file is a null shape):
//
//   point (1)       one kel_vpoint at its vertex
//   polyline (3)    one kel_vpoly per part (a shape without parts: one with
//                   all its vertices)
//   polygon (5)     one kel_vpoly per ring, closed when its last vertex
//                   repeats its first, as shapefile rings do
//   multipoint (8)  one kel_vpoint per vertex
//
// The Z and M forms of these (11, 13, 15, 18 and 21, 23, 25, 28) are read
// as their plain form: x and y are kept, z is 0 and the Z and M values are
// left out. The rings of a multipatch (31) become polygons; its triangle
// strips and fans are passed over. Null shapes give nothing. Every object
// of a shape gets the record's identifier and name (an empty name is
// removed at the end, an empty identifier stays). What was passed over is
// reported after a successful read as detail lines of the reader (see
// "Notes" below); the read itself succeeds when at least one object was
// made.
//
// Companions. The ".shx" and the code page file ".cpg" are looked for
// beside the ".shp" (the ".cpg" beside the ".dbf") as companion_files.h
// describes: as given, in lower case, in upper case. The import gives the
// ".dbf" found the same way.
//
// Texts. The ".dbf" names its code page by its ".cpg" file, else by the
// language driver byte of its header; a file naming none is read in code
// page 1252. Texts become strings in code page 1252 when nothing is lost,
// in Unicode otherwise. A number column (N, F) gives its values in their
// shortest form ("0.999", not "0.999000000000000"; kel_dbf_number_text),
// as identifiers, names and in the column preview. No process-wide locale is touched: numbers in the
// files are read the same whatever the user's locale.
//
// Columns. A table of one column read with the default columns
// (identifier 1, name 2: kel_default_name_column) names each object by its
// identifier. Any other column the table lacks refuses the map with the
// error "err_shx_columns", each missing column named in a detail line
// ("err_shx_no_id_column", "err_shx_no_name_column", with the table's
// column count).
//
// Failures. Null with the reasons in the error list, ending with the error
// "err_shx_not_shx": no path, a column 0, a file that does not open (with
// the library's reason), a table without column or whose records and
// shapes do not match ("err_shx_empty_or_dbf"), a shape or a record that
// cannot be read because the file is damaged (which one, and why), a
// coordinate that is not a finite number, a stop request, or no object at
// all ("err_no_entity"). A failed read hands back nothing.
//
// Notes. After a successful read, the details of the reader (has_detail,
// no error) say what was passed over: null shapes, Z and M values, strips
// and fans of multipatches, shapes of an unknown type. The map import hands
// them on (kel_map_import::notes).
//
// Threads. A read runs on the caller's thread; progress (shapes read over
// the shape count) and the stop request (polled before every shape) may be
// touched from another. Readers on different threads do not interfere. A
// map of 4,096 shapes or more is read by several threads at once, as many
// as the cores the process may run on (at most 8, the caller's thread
// among them), each through files of its own reading runs of shapes in
// turn; the map, its object order, its notes and its failures are those of
// a read by one thread (the first failure in shape order is reported), and
// a stop request ends every thread before its next shape. The read returns
// once every thread has ended.
#pragma once

#include <cstdint>

#include "mapfiles/import/map_reader.h"

class kel_list;
class kel_path;
class kel_vect_list;

class kel_shp_file : public kel_map_reader {
public:
    kel_shp_file() = default;
    ~kel_shp_file() override;

    // The import's entry of the format (tenth and last in the trying order).
    static kel_map_format format();

    // Reads the shapefile at shp_path with its attribute table at dbf_path:
    // a new list (the caller owns it) or null with the reasons in the error
    // list. The columns are 1-based; 0 fails the read, and so does a column
    // the table lacks, but for the default name column of a table of one
    // column (see "Columns" above).
    [[nodiscard]] kel_vect_list* read(kel_path* shp_path, kel_path* dbf_path, std::uint16_t id_column,
                                      std::uint16_t name_column);

    // The columns of the table for the column wizard: a new list (the
    // caller owns it and its strings; never null unless memory ran out)
    // holding the field names, then the values of the first records, at
    // most row_limit rows, row after row, each as a new kel_string (empty
    // when the record has none). When both the shapes and the table open,
    // *column_count receives the field count (untouched otherwise); the
    // list stays empty when there is no field, no shape, or the record
    // count differs from the shape count. The ".dbf" is found beside the
    // ".shp" as a companion.
    [[nodiscard]] kel_list* read_column_table(kel_path* shp_path, std::uint16_t row_limit, std::uint16_t* column_count);

    // How many threads read (0: as the map's size and the cores allow, 1:
    // the caller's alone) and how many shapes each run holds (0: as the
    // reader chooses). For tests that compare reads by several threads with
    // a read by one on small maps.
    void set_reading_threads(std::uint32_t threads, std::uint32_t run_shapes);

    // ---- the map reader contract: not mine when the ".dbf" or the ".shx"
    // is missing beside the file (found from its name), with the errors
    // "err_shx_not_shx" and "err_shx_missingfiles", as read_file fails then
    // too. The first bytes are not asked: shapelib reads a ".shp" whatever
    // its file code says. The file itself is not opened here. The file
    // code 9994 (big-endian) in the first four bytes is the format's mark.
    [[nodiscard]] kel_map_identity identify(const kel_map_probe& probe) override;
    bool recognises(const kel_map_probe& probe) const override;
    [[nodiscard]] bool open_file(kel_map_request& request) override;
    [[nodiscard]] kel_vect_list* read_file(kel_map_request& request) override;
    void close_file() override {}

private:
    // The refusal of a file without its ".dbf" or ".shx".
    void refuse_missing_companions();

    std::uint32_t threads_ = 0;
    std::uint32_t run_shapes_ = 0;
};

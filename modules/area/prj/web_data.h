// The text files a representation module adds to a web-map package beside
// its map, and the pieces of the package tree that several modules write
// alike.
//
// Files. They lie in the package's "data" folder, named B + "data" + N +
// suffix (B the package's base name, N the module's map number) and
// referred to from the tree as "data/" + name. A file is written through
// the library's text writer into a temporary file renamed over the target
// only when every write succeeded and the file closed: a failed write
// leaves no half-written file and answers false.
//
// Data rows. One row per entity with an identifier: the identifier, then
// each field after a tab, then CR LF; nothing else ends a line. A field is
// a number, a class name, or "----" for what is missing. Tabs, carriage
// returns and line feeds inside identifiers and class names become blanks
// (kel_flatten_field_text), so that one entity stays one row with its own
// fields. Class names are also written with "%" as "%25", "," as "%2C" and
// double quotes as "%22", in the data file and wherever the tree names the
// class, so that the two stay equal (the package tree turns double quotes
// into single ones) and comma-separated lists split back into whole names.
//
// Threads: the interface thread of the package export (the worker idle).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/io/path.h"
#include "base/text/string.h"
#include "engine/module/results_view.h"

class kel_astore;
class kel_color;
class kel_data_tree;
class kel_vect_object;
class kel_vgroup;
class kel_vimage;
class tq_mod_gen;

// The field of what is missing.
inline constexpr const char* tq_web_missing_text = "----";

// The object's identifier, null when it has none or an empty one.
const kel_string* tq_web_entity_id(const kel_vect_object* object);

// A file of the package's "data" folder.
struct tq_web_data_file {
    kel_string name;      // B + "data" + N + suffix
    kel_string relative;  // "data/" + name
    kel_path path;        // folder/data/name
};
// Names the file; false when memory runs out.
[[nodiscard]] bool tq_web_name_data_file(const kel_path* folder, const kel_string* base, std::uint16_t number,
                                         const char* suffix, tq_web_data_file& out);

// Records a data file in the package: the module tree's "xml_datapath"
// (its relative path) and "xml_datastruct" (a string list of the field
// types given, in order, emptied first), and a "data" entry (its name and
// relative path as "name" and "src") appended to "dataCollection". False
// when memory runs out or a tree is missing.
[[nodiscard]] bool tq_web_record_data_file(kel_data_tree* module_tree, kel_data_tree* data_collection,
                                           const tq_web_data_file& file, std::span<const char* const> field_types);

// A class name as the package writes it (see above); false when memory
// runs out.
[[nodiscard]] bool tq_web_quality_text(const kel_string* name, kel_string& out);

// Appends the colour as six upper-case hexadecimal digits RRGGBB (black
// for none).
[[nodiscard]] bool tq_web_append_hex(kel_string& target, const kel_color* colour);

// Writes the lines through a text writer that adds no line end of its own,
// then commits the file. False when the file cannot be opened, a line
// writer answers false or the close fails; the target then keeps what it
// held (nothing when it was new).
[[nodiscard]] bool tq_web_write_text_file(kel_path& file, const std::function<bool(kel_astore&)>& lines);

// The rows of a data file on an open writer. Each call answers false when
// a write fails; the file's writer then fails its close too.
class tq_web_rows {
public:
    explicit tq_web_rows(kel_astore& out) : out_(out) {}
    // Starts a row with the identifier.
    [[nodiscard]] bool begin(const kel_string* id);
    [[nodiscard]] bool add_integer(std::int32_t value);
    // In the base library's short decimal form.
    [[nodiscard]] bool add_double(double value);
    // A class name, as tq_web_quality_text writes it; null counts as empty.
    [[nodiscard]] bool add_name(const kel_string* name);
    // A text as it stands but for tabs and line ends (blanks); null counts
    // as empty.
    [[nodiscard]] bool add_text(const kel_string* text);
    [[nodiscard]] bool add_missing();
    // CR LF.
    [[nodiscard]] bool end();

private:
    [[nodiscard]] bool separate();
    [[nodiscard]] bool write_field();

    kel_astore& out_;
    kel_string field_;
};

// The thresholds file: one threshold per line in the short decimal form,
// CR LF; false as tq_web_write_text_file.
[[nodiscard]] bool tq_web_write_thresholds(kel_path& file, const double* thresholds, std::uint32_t count);

// The module whose values a quantization (family 103, type 502) classified:
// its first parent. Null for any other module or without a parent.
tq_mod_gen* tq_web_classified_source(tq_mod_gen* module);

// Appends a "stroke" style node: "active" true, "alpha" 100, "weight",
// "unit" "mapunit" and "color" RRGGBB. Null when memory runs out.
[[nodiscard]] kel_data_tree* tq_web_add_stroke_node(kel_data_tree* parent, const kel_color* colour, double weight);

// Appends a "fill" style node: "active" true, "alpha" 100, "flat" true and
// a "flat" node holding "color" RRGGBB (and "alpha" 100 when asked). Null
// when memory runs out.
[[nodiscard]] kel_data_tree* tq_web_add_fill_node(kel_data_tree* parent, const kel_color* colour, bool flat_alpha);

// The web symbol type of a built-in shape code: 3 "box", 6 and 7 the
// triangles ("triangleUp"/"triangleDown", or in lower case), 13 "plus",
// 15 "cross", every other code "circle".
const char* tq_web_shape_name(std::int32_t code, bool lower_case_triangles);

// The first picture of the group, members of members included; null when
// it has none.
kel_vimage* tq_web_first_picture(kel_vgroup* group);

// A text of the tree with tabs and line ends as blanks; "?" for none.
// False when memory runs out.
[[nodiscard]] bool tq_web_flat_text(const kel_string* text, kel_string& out);

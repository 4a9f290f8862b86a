// The typed data tree: the tree of named values in which module
// parameters, documents, module libraries, batch settings, page setups and
// clipboard data are kept. Every node is at once a value (a name, a type
// from a fixed table of 28, a level and a value of that type) and a list
// of child nodes; list types and XML elements hold their entries as
// children, every other type one value and no children.
//
// Its file form is one line per node:
//   <level><2 x (level + 1) blanks><name> <type> "<value>"
// with the values of object types (paths, dates, colours, fills ...) spelt
// out as generated sub-lines one level deeper. Copies go through that form.
//
// Names and types are interned strings, compared by address. The type
// table is built once by kel_data_tree_init_types, after the string pool
// and before the first node.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/containers/list_view.h"
#include "base/graphics/vector.h"
#include "base/system/object.h"

class kel_ascii_rw;
class kel_bounds;
class kel_error;
class kel_gdash;
class kel_gfill;
class kel_gfill_color;
class kel_ghatch;
class kel_global_date;
class kel_gstroke;
class kel_gstroke_color;
class kel_hash_table;
class kel_path;
class kel_string;
class kel_xml;
class kel_xml_tag;

// Indices of the type table.
enum kel_dt_type : std::int8_t {
    kel_dt_unknown = -1,  // a type name read from text that is not in the table
    kel_dt_none = 0,
    kel_dt_character,
    kel_dt_integer,
    kel_dt_double,
    kel_dt_boolean,
    kel_dt_string,
    kel_dt_path,
    kel_dt_xmltag,
    kel_dt_date,
    kel_dt_untyped_list,
    kel_dt_character_list,
    kel_dt_integer_list,
    kel_dt_double_list,
    kel_dt_boolean_list,
    kel_dt_string_list,
    kel_dt_path_list,
    kel_dt_fill_list,
    kel_dt_date_list,
    kel_dt_fill,
    kel_dt_stroke,
    kel_dt_fill_color,
    kel_dt_stroke_color,
    kel_dt_hatch,
    kel_dt_dash,
    kel_dt_symbol,
    kel_dt_vector,
    kel_dt_bounds,
    kel_dt_space,
};
inline constexpr int kel_dt_type_count = 28;

// Interns the 28 type names (once; later calls only check). False when the
// string pool is missing or out of memory.
[[nodiscard]] bool kel_data_tree_init_types();
// The interned name of a type; null before kel_data_tree_init_types or for
// an index outside the table.
kel_string* kel_data_tree_type_name(int index);
// The index of an interned type name, kel_dt_unknown when it is not one.
kel_dt_type kel_data_tree_type_of(const kel_string* interned);

inline bool kel_dt_is_list(kel_dt_type t) { return t >= kel_dt_untyped_list && t <= kel_dt_date_list; }
// Element type of a typed list (kel_dt_unknown for untyped_list and others).
kel_dt_type kel_dt_element_type(kel_dt_type list);
// Types whose value is spelt out as generated sub-nodes.
bool kel_dt_is_object(kel_dt_type t);

// The 3D view description: two angles in degrees, a distance and two
// centres; the sines and cosines are kept in step with the angles.
class kel_space : public virtual kel_object {
public:
    kel_space();

    // Angles in degrees; ray is stored as its absolute value.
    void set_view(double phi, double teta, double ray);
    bool assign(const kel_space* other);
    // Angles and ray within 0.1, centres nearly equal for the scale.
    bool nearly_equals(const kel_space* other, double scale) const;
    // Perspective projection of a world point seen from the distance ray
    // towards center3d (phi turns about the vertical axis, teta tilts):
    // out.x and out.y on the picture plane around center2d, out.z the
    // depth. A point at or behind the eye is drawn as if 0.01 in front.
    void project_point(const kel_vector& p, kel_vector& out) const;
    // center3d := the centre of the box, the point the camera looks at.
    void set_scene_centre(const kel_bounds& box);
    // center2d := the centre of the box, where center3d is drawn.
    void set_image_centre(const kel_bounds& box);
    // The camera relative to center3d:
    // ray x (cos teta cos phi, cos teta sin phi, sin teta).
    kel_vector camera_offset() const;

    double teta = 90.0;
    double phi = 0.0;
    double ray = 1.0;
    kel_vector center2d;
    kel_vector center3d;
    double sin_teta = 1.0;
    double cos_teta = 0.0;
    double sin_phi = 0.0;
    double cos_phi = 1.0;
    double ray_copy = 1.0;
};

class kel_data_tree : public kel_list {
public:
    kel_data_tree();
    ~kel_data_tree() override;

    // Deletes every child, the value and the xml attributes; the node
    // becomes "none" and typed. The scalar area keeps its bytes.
    kel_list_node* remove_all() override;

    // ---- structure
    // Null or empty: no change. Blanks, tabs and bytes without a code in
    // code page 1252 become "_"; the text is interned (charset 3).
    void set_name(const char* text);
    // This level, and level + 1, + 2 ... down the children.
    void set_level(std::int16_t new_level);
    // Appends the child (owned from then on) at this level + 1; the list
    // node, null when out of memory (the caller keeps the child then).
    [[nodiscard]] kel_list_node* add_child(kel_data_tree* child);
    // The first child whose name is this very interned string.
    kel_data_tree* find_child(const kel_string* interned_name) const;
    // The same after interning the 8-bit name.
    kel_data_tree* find_child_named(const char* name) const;
    // The child of that name when it has the type; null otherwise.
    kel_data_tree* find_child_typed(const char* name, kel_dt_type type) const;
    // Deletes a child of this node; what kel_list::remove_node returns,
    // null when it is not a child.
    kel_list_node* delete_child(kel_data_tree* child);
    kel_data_tree* get_xmltag() const { return xml_attributes; }
    // Strings and paths of the subtree (element attributes included), read
    // as written in charset `from`, brought into charset `to`; node names
    // are read in `from` and kept in code page 1252. Text from a UTF-8 file
    // (from = 1) that was read byte by byte is decoded as UTF-8.
    void convert_charsets(std::int16_t from, std::int16_t to);

    std::uint32_t child_count() const { return count(); }
    // 1-based; null outside 1..count.
    kel_data_tree* child_at(std::uint32_t position) const;
    static kel_data_tree* of_node(const kel_list_node* node) { return kel_list_item<kel_data_tree>(node); }

    // ---- setters: clear the node, then set the type and a copy of the value.
    // False when memory runs out (the node is then left without a value).
    bool set_character(std::uint32_t unit);
    bool set_integer(std::int32_t value);
    bool set_double(double value);
    bool set_boolean(std::uint8_t value);
    // Stored with double quotes turned into single quotes, backslashes
    // doubled, line feeds written as backslash-n and carriage returns as
    // blanks.
    [[nodiscard]] bool set_string(const kel_string* text);
    [[nodiscard]] bool set_text(const char* text, std::int16_t charset_id);
    // Double quotes become single quotes, line feeds and carriage returns
    // blanks, in every component.
    [[nodiscard]] bool set_path(const kel_path* path);
    [[nodiscard]] bool set_fill(const kel_gfill* fill);
    [[nodiscard]] bool set_stroke(const kel_gstroke* stroke);
    [[nodiscard]] bool set_fill_color(const kel_gfill_color* color);
    [[nodiscard]] bool set_stroke_color(const kel_gstroke_color* color);
    [[nodiscard]] bool set_hatch(const kel_ghatch* hatch);
    [[nodiscard]] bool set_dash(const kel_gdash* dash);
    [[nodiscard]] bool set_vector(const kel_vector& v);
    [[nodiscard]] bool set_bounds(const kel_bounds& b);
    [[nodiscard]] bool set_space(const kel_space* space);
    [[nodiscard]] bool set_date(const kel_global_date* date);
    // Only an attributes tree of type "string_list" is taken (a copy, at
    // this level + 1); anything else leaves the node untouched.
    [[nodiscard]] bool set_xmltag(const kel_data_tree* attributes);
    // Makes the node an empty list of that type (cleared first).
    bool set_list_type(kel_dt_type list_type);

    // Child setters: the child of that name, made and appended when
    // missing, then retyped by the setter.
    [[nodiscard]] kel_data_tree* child_for(const char* name);
    [[nodiscard]] bool set_child_character(const char* name, std::uint32_t unit);
    [[nodiscard]] bool set_child_integer(const char* name, std::int32_t value);
    [[nodiscard]] bool set_child_double(const char* name, double value);
    [[nodiscard]] bool set_child_boolean(const char* name, std::uint8_t value);
    [[nodiscard]] bool set_child_string(const char* name, const kel_string* text);
    [[nodiscard]] bool set_child_text(const char* name, const char* text, std::int16_t charset_id);
    [[nodiscard]] bool set_child_path(const char* name, const kel_path* path);
    [[nodiscard]] bool set_child_vector(const char* name, const kel_vector& v);
    [[nodiscard]] bool set_child_integer_at(std::int32_t index, std::int32_t value);
    [[nodiscard]] bool set_child_boolean_at(std::int32_t index, std::uint8_t value);
    [[nodiscard]] bool set_child_string_at(std::int32_t index, const kel_string* text);

    // ---- getters: no type check; callers test the type first.
    std::int32_t get_integer() const { return scalar_as<std::int32_t>(); }
    std::uint32_t get_character() const { return scalar_as<std::uint32_t>(); }
    double get_double() const { return scalar_as<double>(); }
    std::uint8_t get_boolean() const { return scalar[0]; }
    // The stored text with its escapes undone (backslash-n is a line feed,
    // a doubled backslash one backslash); owned by the node, valid until
    // the node changes. Null when the node holds no string.
    kel_string* get_string();
    // The same text into `out`, without the node's own copy (a reader of
    // many nodes that keeps none of them); false when the node holds no
    // string or memory runs out.
    [[nodiscard]] bool string_into(kel_string& out) const;
    // The value object as stored (kel_string, kel_path, kel_gfill, ...,
    // kel_vector, kel_bounds, kel_space); the raw text while untyped.
    void* get_object() const { return value_; }
    kel_string* get_raw_text() const { return raw(); }
    // The value object when the node is of that type, else null.
    kel_string* string_value() const;  // "string" and "symbol"
    kel_path* path_value() const;
    kel_global_date* date_value() const;
    kel_gfill* fill_value() const;
    kel_gstroke* stroke_value() const;
    kel_gfill_color* fill_color_value() const;
    kel_gstroke_color* stroke_color_value() const;
    kel_ghatch* hatch_value() const;
    kel_gdash* dash_value() const;
    kel_vector* vector_value() const;
    kel_bounds* bounds_value() const;
    kel_space* space_value() const;

    // The integer of the named child when it is an "integer", else 0.
    std::int32_t get_child_integer(const char* name) const;
    // get_string of the named child when it is a "string", else null.
    kel_string* get_child_string(const char* name) const;

    kel_dt_type type_index() const { return type_index_; }
    bool is_type(kel_dt_type t) const { return type_index_ == t; }

    // ---- comparison and copies
    // Deep comparison; names in the ignore set (keys: name strings) are
    // left out of the comparison of list entries.
    bool equals(const kel_data_tree* other, const kel_hash_table* ignore = nullptr) const;
    // A new tree equal to this subtree, with its root at level 0; null on
    // failure. Made through the text form.
    [[nodiscard]] kel_data_tree* clone();
    // Makes this node a copy of the other subtree. False and unchanged on
    // failure.
    [[nodiscard]] bool assign_clone(kel_data_tree* other);

    // ---- text form (data_tree_text.cpp)
    // Level, blanks, name, type and the opening quote, as a new string.
    // Lines are held in charset 1, so that no character of a value is
    // lost before the charset of the file is chosen; the writer brings
    // them into the file's charset.
    [[nodiscard]] kel_string* begin_line();
    // Appends the lines of this subtree (new strings owned by the list's
    // owner) to the list. On failure "dtt_error_save" and false.
    [[nodiscard]] bool write_lines(kel_list* lines, kel_error* error);
    // The same with this node written at the level and its subtree below
    // it, whatever the levels the nodes hold.
    [[nodiscard]] bool write_lines_at(kel_list* lines, kel_error* error, std::int16_t at_level);
    // Writes the subtree to the file in the charset (1 UTF-8, 2 mac with
    // CR, 3 win with CR LF, others LF). A tree whose "charset" child says
    // "win" but whose texts hold characters code page 1252 lacks is written
    // in UTF-8 with that child saying "unicode". The old file stays intact
    // unless every line was written.
    [[nodiscard]] bool write_file(kel_path* path, kel_error* error, std::int16_t charset);
    // The lines write_file writes for `charset`, and the charset it writes
    // them in. On failure the list is emptied and false returned.
    [[nodiscard]] bool file_lines(kel_list* lines, std::int16_t charset, std::int16_t& file_charset, kel_error* error);
    // ---- memory and XML forms (data_tree_xml.cpp)
    // The bytes write_file would write with charset 3, in a buffer ending
    // in one NUL that the length does not count (free() it). Once the
    // buffer could be opened the caller's variables receive it, even when
    // a line then fails.
    [[nodiscard]] bool write_memory(unsigned char** buffer, std::int32_t* length, kel_error* error);
    // The typed-element XML form: one element per line of the text form,
    // with the attributes type and value. The lines (charset 1) are
    // appended to the list, ready to be written.
    [[nodiscard]] bool write_xml_typed_lines(kel_list* lines, kel_error* error);
    [[nodiscard]] bool write_xml_typed_file(kel_path* path, kel_error* error);
    // The attribute XML form of this node: scalar children as attributes,
    // list children as nested elements.
    [[nodiscard]] bool write_xml_element(kel_list* lines, kel_error* error);
    // The attribute form behind its XML declaration.
    [[nodiscard]] bool write_xml_file(kel_path* path, kel_error* error);

    // The value pass: turns the raw texts of the subtree into values.
    [[nodiscard]] bool parse_values(kel_error* error);

    // The charset a file of this tree should be written in when `charset`
    // is asked: 1 when it is 3, the tree has a "charset" child naming
    // charset 3, and some text holds a character code page 1252 lacks.
    std::int16_t charset_for_file(std::int16_t charset) const;

    // ---- fields
    // The small ones first, where the list leaves room: a document holds
    // a node per line, so each byte counts a million times in a large one.
    std::uint8_t typed = 1;

private:
    kel_dt_type type_index_ = kel_dt_none;
    // The scalar was read with the line (set_read_scalar): no raw text.
    bool read_ahead_ = false;

public:
    std::int16_t level = 0;
    // Line of the text this node was read from (1-based), 0 otherwise.
    std::int32_t line_number = 0;
    kel_string* name = nullptr;  // interned
    kel_string* type = nullptr;  // interned, from the type table (or unknown)
    // The value of the scalar types (character, integer, double, boolean).
    unsigned char scalar[8] = {};
    kel_data_tree* parent = nullptr;
    kel_data_tree* xml_attributes = nullptr;  // owned, "xmltag" only

    // Used by the reader: the type by its interned name, the raw text.
    void set_raw(kel_string* type_name, kel_string* raw_text);
    // Used by the reader that runs the value pass on what it reads: the
    // value of a scalar type read as its line came (the node stays
    // untyped, as the value pass finds it, which then only marks it
    // typed).
    void set_read_scalar(kel_string* type_name, const void* value, std::size_t size);
    // Used by the readers of object values: takes ownership of the value.
    void adopt_value(kel_dt_type t, void* value);

private:
    // The comparison of one node without its entries: name, type, level
    // and value. Apart from equals() so that the frame of equals(), which
    // recurses once per level of a list, stays small.
    bool node_equals(const kel_data_tree* other, const kel_hash_table* ignore) const;
    // data_tree_objects.cpp: the sub-lines of the object types, and the
    // value built back from them.
    bool write_object_lines(kel_list* lines, kel_error* error, std::int16_t at_level);
    bool append_value_text(kel_string* line);
    bool parse_object_value(kel_error* error);
    // The named sub-node taken out of the children (the caller owns it)
    // when present, of that type and through its own value pass; null
    // otherwise, with *blame_line set to the line the parent's error
    // points at (this node's when missing, the sub-node's when of another
    // type, 0 when the sub-node's own pass failed and reported).
    kel_data_tree* take_sub(const char* sub_name, kel_dt_type t, kel_error* error, std::int32_t* blame_line);
    // data_tree_path.cpp
    bool write_path_lines(kel_list* lines, kel_error* error, std::int16_t at_level);
    bool parse_path_value(kel_error* error);

    template <class T>
    T scalar_as() const {
        T v;
        std::memcpy(&v, scalar, sizeof v);
        return v;
    }
    template <class T>
    void scalar_set(T v) {
        std::memcpy(scalar, &v, sizeof v);
    }
    void free_value();
    bool begin_set(kel_dt_type t);

    // The raw text while untyped, then the object of the type.
    kel_string* raw() const { return typed ? nullptr : static_cast<kel_string*>(value_); }
    // The raw text let go; the node typed.
    void drop_raw();
    // The value pass of a node of the types that read their own text (not
    // a list, an object or an unknown type); false when the text does not
    // read (reported).
    [[gnu::noinline]] bool read_scalar_text(kel_error* error);

    void* value_ = nullptr;          // the raw text (kel_string) while untyped, else the type's object
    kel_string* display_ = nullptr;  // what get_string hands out
};

// ---- reading (data_tree_text.cpp)
// A new untyped node from one line (the line is consumed), or null.
[[nodiscard]] kel_data_tree* kel_data_tree_parse_line(kel_string* line, kel_error* error, kel_string* scratch);
// The tree of the lines (the list is emptied and its strings consumed);
// with collapse the value pass runs on the root. Null when the load fails;
// a line that memory lacks room for fails it too.
[[nodiscard]] kel_data_tree* kel_data_tree_parse_lines(kel_list* lines, kel_error* error, bool collapse);
// The tree of a file, read line by line through one string (no line is
// kept once its node is made), with the value pass; the same tree and
// messages as the lines of the file given to kel_data_tree_parse_lines.
// A file whose reading fails gives only "error_read"; null then, and when
// the load fails.
[[nodiscard]] kel_data_tree* kel_data_tree_read_file(kel_path* path, kel_error* error);

// The shortest text that reads back as the same double, in the grammar of
// the number parser ("inf", "-inf" and "nan" for the others).
[[nodiscard]] bool kel_data_tree_append_double(kel_string* target, double value);
// Reads what kel_data_tree_append_double writes (and the older forms).
[[nodiscard]] bool kel_data_tree_parse_double(const kel_string* text, double& value);

// ---- memory and XML forms (data_tree_xml.cpp)
// Reads the memory form (no NUL needed at the end), line by line as a
// file is read; the root or null.
[[nodiscard]] kel_data_tree* kel_data_tree_read_memory(const void* text, std::uint32_t length, kel_error* error);
// Reads an XML text into a root "specific_data" holding one "xmltag" node
// per top-level element (a "string" node named "?" per text); null when
// the tags do not pair.
[[nodiscard]] kel_data_tree* kel_data_tree_read_xml(kel_ascii_rw* reader, kel_error* error);
// The same over UTF-8 text in memory.
[[nodiscard]] kel_data_tree* kel_data_tree_read_xml_memory(const void* text, std::uint32_t length, kel_error* error);
// The node of the piece at the 1-based index, with the subtree of a start
// tag; the index is left on its end tag. Null for index 0, an index past
// the end, or a piece that gives no node.
[[nodiscard]] kel_data_tree* kel_data_tree_from_xml_item(kel_xml* xml, std::uint32_t& index);
// A new "string_list" named "attributes" with one "string" per attribute.
[[nodiscard]] kel_data_tree* kel_data_tree_from_xml_attributes(const kel_xml_tag* item);

// The child of tree named name when it has the type; null when tree is null
// or has no such child.
inline kel_data_tree* kel_dt_typed_child(const kel_data_tree* tree, const char* name, kel_dt_type type) {
    return tree ? tree->find_child_typed(name, type) : nullptr;
}

// True when the node's name is that text.
bool kel_dt_named(const kel_data_tree* node, const char* name);

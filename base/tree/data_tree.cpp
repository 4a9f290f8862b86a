/*
 * Keeps a tree of named, typed nodes in which a node is itself the list of its children. Small
 * values sit in the node's scalar bytes, larger ones in an owned object behind value_.
 * kel_data_tree_init_types must run before nodes are made, because nodes share its interned type
 * names and compare them by pointer. Setters clear the node through begin_set and store their own
 * copy; value getters answer only for a typed node of the matching type. A node filled with raw
 * text stays untyped. Cloning writes the tree as lines and parses them again.
 */
#include "base/tree/data_tree.h"

#include <cmath>
#include <cstdio>

#include "base/containers/hash_table.h"
#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/system/date.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree_internal.h"

// ---------------------------------------------------------------- type table

namespace {

// The position of a name is its kel_dt_type value, as kel_data_tree_type_of casts the index
// straight to the enum. A new type must take the same place in both.
const char* const type_names[kel_dt_type_count] = {
    "none",         "character", "integer",      "double",         "boolean",      "string",      "path",
    "xmltag",       "date",      "untyped_list", "character_list", "integer_list", "double_list", "boolean_list",
    "string_list",  "path_list", "fill_list",    "date_list",      "fill",         "stroke",      "fill_color",
    "stroke_color", "hatch",     "dash",         "symbol",         "vector",       "bounds",      "space",
};

// Filled once by kel_data_tree_init_types. Nodes borrow these pointers and do not release them.
kel_string* type_table[kel_dt_type_count] = {};
kel_string* question_mark = nullptr;

constexpr double degrees_to_radians = 3.141592653589793 / 180.0;

}  // namespace

// Stops at the first name that cannot be interned, which leaves the later entries null; the caller
// must not go on after false.
bool kel_data_tree_init_types() {
    for (int i = 0; i < kel_dt_type_count; ++i) {
        kel_string* s = kel_intern_string(type_names[i]);
        if (!s) return false;
        type_table[i] = s;
    }
    question_mark = kel_intern_string("?");
    return question_mark != nullptr;
}

kel_string* kel_data_tree_type_name(int index) {
    return index >= 0 && index < kel_dt_type_count ? type_table[index] : nullptr;
}

// Compares pointers, not letters, so a string with the right text that was not interned gives
// kel_dt_unknown.
kel_dt_type kel_data_tree_type_of(const kel_string* interned) {
    if (!interned) return kel_dt_unknown;
    for (int i = 0; i < kel_dt_type_count; ++i)
        if (type_table[i] == interned) return static_cast<kel_dt_type>(i);
    return kel_dt_unknown;
}

// An untyped list prescribes no type for its entries and therefore gives kel_dt_unknown, as a type
// that is no list does.
kel_dt_type kel_dt_element_type(kel_dt_type list) {
    switch (list) {
        case kel_dt_character_list:
            return kel_dt_character;
        case kel_dt_integer_list:
            return kel_dt_integer;
        case kel_dt_double_list:
            return kel_dt_double;
        case kel_dt_boolean_list:
            return kel_dt_boolean;
        case kel_dt_string_list:
            return kel_dt_string;
        case kel_dt_path_list:
            return kel_dt_path;
        case kel_dt_fill_list:
            return kel_dt_fill;
        case kel_dt_date_list:
            return kel_dt_date;
        default:
            return kel_dt_unknown;
    }
}

// Strings and symbols answer false although they too are held through value_, and so do scalars
// and lists.
bool kel_dt_is_object(kel_dt_type t) {
    switch (t) {
        case kel_dt_path:
        case kel_dt_xmltag:
        case kel_dt_date:
        case kel_dt_fill:
        case kel_dt_stroke:
        case kel_dt_fill_color:
        case kel_dt_stroke_color:
        case kel_dt_hatch:
        case kel_dt_dash:
        case kel_dt_vector:
        case kel_dt_bounds:
        case kel_dt_space:
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- space

kel_space::kel_space() { set_view(0.0, 90.0, 1.0); }

// Angles are in degrees. Their sines and cosines are stored here and project_point reads only
// those, so a change of angle has to come through this method. The default view, phi 0 and teta
// 90, looks straight down: depth is then the height above the centre.
void kel_space::set_view(double phi_, double teta_, double ray_) {
    teta = teta_;
    phi = phi_;
    sin_teta = std::sin(teta * degrees_to_radians);
    cos_teta = std::cos(teta * degrees_to_radians);
    sin_phi = std::sin(phi * degrees_to_radians);
    cos_phi = std::cos(phi * degrees_to_radians);
    // A negative distance is taken as its absolute value, so ray is never below zero here.
    ray = ray_copy = std::fabs(ray_);
}

// Copies the stored sines and cosines with the angles, so both still agree without being computed
// again. Fails only on null.
bool kel_space::assign(const kel_space* other) {
    if (!other) return false;
    teta = other->teta;
    phi = other->phi;
    ray = other->ray;
    center2d = other->center2d;
    center3d = other->center3d;
    sin_teta = other->sin_teta;
    cos_teta = other->cos_teta;
    sin_phi = other->sin_phi;
    cos_phi = other->cos_phi;
    ray_copy = other->ray_copy;
    return true;
}

// The caller's scale applies to the two centres alone; angles and distance are compared with a
// fixed one.
bool kel_space::nearly_equals(const kel_space* other, double scale) const {
    return other && kel_nearly_equal(teta, other->teta, 1e9) && kel_nearly_equal(phi, other->phi, 1e9) &&
           kel_nearly_equal(ray, other->ray, 1e9) && center2d.nearly_equals(other->center2d, scale) &&
           center3d.nearly_equals(other->center3d, scale);
}

// Turns the point, relative to center3d, into the axes of the view and then enlarges it by ray /
// m, where m is its distance from the eye along the view direction. With ray 10, a point at depth
// 0 keeps its size and one at depth 5 doubles. p is read completely before out is written, so both
// may be the same vector.
void kel_space::project_point(const kel_vector& p, kel_vector& out) const {
    const double dx = p.x - center3d.x;
    const double dy = p.y - center3d.y;
    const double dz = p.z - center3d.z;
    const double ground = cos_phi * dx + sin_phi * dy;
    const double depth = cos_teta * ground + sin_teta * dz;
    double m = ray - depth;
    // A point level with the eye or behind it would divide by zero or turn the picture over. The
    // floor keeps m positive, so such points are thrown far out instead.
    if (m < 0.01) m = 0.01;
    out.x = ray * (cos_phi * dy - sin_phi * dx) / m + center2d.x;
    out.y = ray * (cos_teta * dz - sin_teta * ground) / m + center2d.y;
    // The depth is stored unscaled and without center2d; larger values are nearer to the eye.
    out.z = depth;
}

void kel_space::set_scene_centre(const kel_bounds& box) { center3d = (box.min + box.max) / 2.0; }

void kel_space::set_image_centre(const kel_bounds& box) { center2d = (box.min + box.max) / 2.0; }

// The eye's place relative to center3d. Its length is ray, and the depth that project_point
// computes for it is ray too.
kel_vector kel_space::camera_offset() const {
    return kel_vector(ray * cos_teta * cos_phi, ray * cos_teta * sin_phi, ray * sin_teta);
}

// ---------------------------------------------------------------- values

namespace kel_dt_detail {

// value comes without a type of its own, so t must be the type it was stored under; another one
// would run the wrong destructor. An xmltag needs no case, since its attributes live in
// xml_attributes and not in value_.
void delete_value(kel_dt_type t, void* value) {
    if (!value) return;
    switch (t) {
        case kel_dt_string:
        case kel_dt_symbol:
            kel_object::discard(static_cast<kel_string*>(value));
            break;
        case kel_dt_path:
            delete_path(value);
            break;
        case kel_dt_date:
            kel_object::discard(static_cast<kel_global_date*>(value));
            break;
        case kel_dt_fill:
            kel_object::discard(static_cast<kel_gfill*>(value));
            break;
        case kel_dt_stroke:
            kel_object::discard(static_cast<kel_gstroke*>(value));
            break;
        case kel_dt_fill_color:
            kel_object::discard(static_cast<kel_gfill_color*>(value));
            break;
        case kel_dt_stroke_color:
            kel_object::discard(static_cast<kel_gstroke_color*>(value));
            break;
        case kel_dt_hatch:
            kel_object::discard(static_cast<kel_ghatch*>(value));
            break;
        case kel_dt_dash:
            kel_object::discard(static_cast<kel_gdash*>(value));
            break;
        case kel_dt_vector:
            // Vectors and bounds are made with plain new in their setters, so they go through
            // delete and not through kel_object::discard.
            delete static_cast<kel_vector*>(value);
            break;
        case kel_dt_bounds:
            delete static_cast<kel_bounds*>(value);
            break;
        case kel_dt_space:
            kel_object::discard(static_cast<kel_space*>(value));
            break;
        default:
            break;
    }
}

kel_string* interned_question_mark() { return question_mark; }

}  // namespace kel_dt_detail

// ---------------------------------------------------------------- node

kel_data_tree::kel_data_tree() {
    // A new node has type "none" and the name "?". Both pointers are null if the type table was
    // not filled, and the node then marks itself invalid.
    type = type_table[kel_dt_none];
    name = question_mark;
    if (!name || !type) valid = false;
}

kel_data_tree::~kel_data_tree() {
    // Children and values are released by clear (remove_all); a node
    // destroyed without it must still not leak them.
    kel_data_tree::remove_all();
    // remove_all only empties the display string so that it can be used again; this is where it is
    // released.
    if (display_) kel_object::discard(display_);
}

void kel_data_tree::free_value() {
    // An untyped node holds raw text whatever its type index says. Going by the index alone would
    // release that string as, for instance, a path.
    if (!typed)
        kel_object::discard(static_cast<kel_string*>(value_));
    else
        kel_dt_detail::delete_value(type_index_, value_);
    value_ = nullptr;
    read_ahead_ = false;
    // Emptied because it shows the value that has just gone; the next get_string fills it again.
    if (display_) display_->clear();
}

kel_list_node* kel_data_tree::remove_all() {
    // The children are discarded while the list nodes still exist, since the nodes lead to them.
    // The base call after the loop then frees the nodes.
    for (kel_list_node* node = first_node(); node; node = next_node(node)) kel_object::discard(of_node(node));
    kel_list::remove_all();
    free_value();
    if (xml_attributes) kel_object::discard(xml_attributes);
    xml_attributes = nullptr;
    // The node is typed and of type "none" again, but its name, level and parent stay, so it can
    // be refilled where it stands in the tree.
    type = type_table[kel_dt_none];
    type_index_ = kel_dt_none;
    typed = 1;
    return nullptr;
}

// Returns null for a null or empty text, which set_name takes as a sign to keep the old name.
// "line width" becomes "line_width".
kel_string* kel_dt_detail::interned_name(const char* text) {
    if (!text || !*text) return nullptr;
    std::size_t n = std::strlen(text);
    // Names up to 127 bytes are handled on the stack; longer ones need an allocation, released
    // below after interning.
    char small[128];
    char* copy = n < sizeof small ? small : static_cast<char*>(kel_alloc::allocate(n + 1));
    if (!copy) return nullptr;
    // A name is one token of its line: blanks and tabs become "_", and so
    // do the bytes that code page 1252 lacks, which would be written as
    // blanks.
    const kel_charset_tables* tables = kel_charset_tables_global;
    // Runs to n inclusive, so the closing zero is copied as well.
    for (std::size_t i = 0; i <= n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The conversion answers 32 for a code without a counterpart. Only bytes above 127 are
        // asked about, so a real blank cannot be mistaken for that answer.
        const bool gap = c == ' ' || c == '\t' ||
                         (c > 127 && tables && tables->convert(c, kel_charset_win, kel_charset_unicode) == 32);
        copy[i] = gap ? '_' : text[i];
    }
    kel_string* interned = kel_intern_string(copy);
    if (copy != small) kel_alloc::release(copy);
    return interned;
}

void kel_data_tree::set_name(const char* text) {
    if (kel_string* s = kel_dt_detail::interned_name(text)) name = s;
}

// Renumbers the whole subtree. The attributes of an xmltag lie one level down like children, but
// are not in the child list and need their own call.
void kel_data_tree::set_level(std::int16_t new_level) {
    level = new_level;
    if (xml_attributes) xml_attributes->set_level(static_cast<std::int16_t>(new_level + 1));
    for (kel_list_node* node = first_node(); node; node = next_node(node))
        of_node(node)->set_level(static_cast<std::int16_t>(new_level + 1));
}

// Takes over the child on success. After null the caller still owns it, and its level and parent
// are untouched, because they are set only once the append has worked.
kel_list_node* kel_data_tree::add_child(kel_data_tree* child) {
    if (!child) return nullptr;
    kel_list_node* node = append(child);
    if (!node) return nullptr;
    child->set_level(static_cast<std::int16_t>(level + 1));
    child->parent = this;
    return node;
}

// Returns the first match when several children share a name. The comparison is by pointer, so the
// name must be interned.
kel_data_tree* kel_data_tree::find_child(const kel_string* interned_name) const {
    if (!interned_name) return nullptr;
    for (kel_list_node* node = first_node(); node; node = next_node(node))
        if (of_node(node)->name == interned_name) return of_node(node);
    return nullptr;
}

kel_data_tree* kel_data_tree::find_child_named(const char* child_name) const {
    // The name is looked up as given, without the replacements that set_name makes, so pass it in
    // its stored form: "line_width", not "line width".
    return find_child(kel_intern_string(child_name));
}

// A child with the right name but another type counts as not found. Only the first child of that
// name is tried.
kel_data_tree* kel_data_tree::find_child_typed(const char* child_name, kel_dt_type type) const {
    kel_data_tree* child = find_child_named(child_name);
    return child && child->is_type(type) ? child : nullptr;
}

// Does nothing and returns null unless child is a direct child of this node. Afterwards the
// caller's pointer is no longer valid.
kel_list_node* kel_data_tree::delete_child(kel_data_tree* child) {
    kel_list_node* node = child ? find_node(child) : nullptr;
    if (!node) return nullptr;
    kel_object::discard(child);
    kel_list_node* result = remove_node(node);
    renumber();
    return result;
}

kel_data_tree* kel_data_tree::child_at(std::uint32_t position) const { return of_node(node_at(position)); }

// Takes over raw_text, which free_value later releases as a string because typed is 0. The type
// index may be kel_dt_unknown when the type name is not in the table.
void kel_data_tree::set_raw(kel_string* type_name, kel_string* raw_text) {
    // A node just made (the reader's) has nothing to clear.
    if (first_node() || value_ || xml_attributes || display_ || !typed || type_index_ != kel_dt_none) remove_all();
    type = type_name;
    type_index_ = kel_data_tree_type_of(type_name);
    value_ = raw_text;
    typed = 0;
}

void kel_data_tree::set_read_scalar(kel_string* type_name, const void* value, std::size_t size) {
    if (first_node() || value_ || xml_attributes || display_ || !typed || type_index_ != kel_dt_none) remove_all();
    type = type_name;
    type_index_ = kel_data_tree_type_of(type_name);
    // Copies no more than the scalar bytes can hold. value_ stays null, and read_ahead_ records
    // that the value is already here although the node still counts as untyped.
    std::memcpy(scalar, value, size < sizeof scalar ? size : sizeof scalar);
    read_ahead_ = true;
    typed = 0;
}

// Takes over value and, unlike the setters, keeps children and attributes.
void kel_data_tree::adopt_value(kel_dt_type t, void* value) {
    // Must come before the new type is stored, because free_value reads the old type and typed to
    // choose how to release the old value.
    free_value();
    type_index_ = t;
    type = type_table[t];
    value_ = value;
    typed = 1;
}

namespace {

// True when every unit of the string, read in its charset, has a code in
// code page 1252.
bool fits_win(const kel_string* s) {
    if (!s || !kel_charset_tables_global) return true;
    const std::int16_t cs = s->charset_id();
    // A charset without a table cannot be checked and is taken to fit.
    if (cs == kel_charset_win || !kel_charset_tables_global->has_table(cs)) return true;
    const std::uint32_t* u = s->code_units();
    // Units up to 127 are not tested. For the others an answer of 32 means that no code was found.
    for (std::uint32_t i = 0; i < s->length(); ++i)
        if (u[i] > 127 && kel_charset_tables_global->convert(u[i], cs, kel_charset_win) == 32) return false;
    return true;
}

// Units of the string taken as the bytes of UTF-8 text, decoded in place
// into charset 1. False (string unchanged) when they are not UTF-8.
bool decode_utf8_units(kel_string* s) {
    const std::uint32_t n = s->length();
    const std::uint32_t* u = s->code_units();
    bool high = false;
    for (std::uint32_t i = 0; i < n; ++i) {
        // A unit above 255 is no byte, and a zero would end the byte text early, so neither can be
        // decoded.
        if (u[i] > 255 || u[i] == 0) return false;
        if (u[i] > 127) high = true;
    }
    // Pure 7-bit text reads the same either way, so a new charset label is enough and nothing is
    // allocated.
    if (!high) {
        s->set_charset_id(kel_charset_unicode);
        return true;
    }
    char* bytes = static_cast<char*>(kel_alloc::allocate(std::size_t(n) + 1));
    if (!bytes) return false;
    // Each unit becomes one byte, so the units 195 and 169 form one UTF-8 sequence and come back
    // as the single unit 233.
    for (std::uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(u[i]);
    bytes[n] = 0;
    kel_owned<kel_string> decoded = kel_make<kel_string>();
    const bool ok = decoded && decoded->set_utf8(bytes);
    kel_alloc::release(bytes);
    // The string is overwritten only after the decoding has worked, which keeps it unchanged on
    // failure.
    return ok && s->assign(decoded.get());
}

// A name read from a file of another charset holds that file's bytes as
// code page 1252 units: it is read in that charset and set again, as
// names are kept in code page 1252. A name that is not valid in that
// charset stays as it is.
void convert_name(kel_data_tree* node, std::int16_t from) {
    const kel_string* name = node->name;
    if (from == kel_charset_win || !name) return;
    // 7-bit names read the same in both charsets, so the copying below is spared for them.
    bool high = false;
    for (std::uint32_t i = 0; i < name->length() && !high; ++i) high = name->code_units()[i] > 127;
    if (!high) return;
    // The name is interned and may be shared with other nodes, so it is changed in a copy and
    // never in place.
    kel_owned<kel_string> copy = kel_make<kel_string>();
    if (!copy || !copy->assign(name)) return;
    if (from == kel_charset_unicode) {
        if (!decode_utf8_units(copy.get())) return;
    } else {
        copy->set_charset_id(from);
    }
    node->set_name(copy->get_text(kel_charset_win));
}

void convert_one(kel_string* s, std::int16_t from, std::int16_t to) {
    if (!s) return;
    // Decoding sets the charset by itself. Where it does not apply or fails, the units stay and
    // are only labelled with the charset they were read in.
    if (from != kel_charset_unicode || !decode_utf8_units(s)) s->set_charset_id(from);
    s->convert_to_charset(to);
}

}  // namespace

void kel_data_tree::convert_charsets(std::int16_t from, std::int16_t to) {
    convert_name(this, from);
    // In a node still holding raw text only the name is converted here; its value is left alone.
    if (typed) {
        if (type_index_ == kel_dt_string) {
            convert_one(static_cast<kel_string*>(value_), from, to);
            // The display string still holds the text in the old charset, so get_string has to
            // build it anew.
            if (display_) display_->clear();
        } else if (type_index_ == kel_dt_path) {
            kel_dt_detail::convert_path(value_, from, to);
        }
    }
    // An element's attributes are texts of the document too: they were
    // read in the same charset as the rest.
    if (xml_attributes) xml_attributes->convert_charsets(from, to);
    for (kel_list_node* node = first_node(); node; node = next_node(node)) of_node(node)->convert_charsets(from, to);
}

namespace kel_dt_detail {

void convert_string_charsets(kel_string* s, std::int16_t from, std::int16_t to) { convert_one(s, from, to); }

bool string_fits_win(const kel_string* s) { return fits_win(s); }

}  // namespace kel_dt_detail

// ---------------------------------------------------------------- setters

bool kel_data_tree::begin_set(kel_dt_type t) {
    // The old value, children and attributes are gone before the setter copies the new value, so a
    // setter must not be handed this node's own value or display string. remove_all also leaves
    // the node typed. If the copy then fails, the node keeps the new type with a null value.
    remove_all();
    type_index_ = t;
    type = type_table[t];
    return true;
}

bool kel_data_tree::set_character(std::uint32_t unit) {
    begin_set(kel_dt_character);
    // Scalars live in the node itself and value_ stays null, so these setters have nothing to
    // allocate.
    scalar_set(unit);
    return true;
}

bool kel_data_tree::set_integer(std::int32_t value) {
    begin_set(kel_dt_integer);
    scalar_set(value);
    return true;
}

bool kel_data_tree::set_double(double value) {
    begin_set(kel_dt_double);
    scalar_set(value);
    return true;
}

bool kel_data_tree::set_boolean(std::uint8_t value) {
    begin_set(kel_dt_boolean);
    // A boolean takes only the first scalar byte, and node_equals compares just that byte.
    scalar[0] = value;
    return true;
}

namespace kel_dt_detail {

// The stored form of a text: '"' becomes '\'', '\\' is doubled, a line
// feed becomes backslash-n, a carriage return and a NUL a blank. Null
// when out of memory.
kel_string* escaped_copy(const kel_string* text) {
    kel_string* s = kel_create<kel_string>();
    if (!s) return nullptr;
    const std::uint32_t n = text ? text->length() : 0;
    // Counts the units that need two places, so that the buffer is sized once. A text of 'a', a
    // backslash, 'b' and a line feed has n = 4 and extra = 2, and fills exactly 6 units.
    std::uint32_t extra = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t c = text->code_units()[i];
        if (c == '\\' || c == '\n') ++extra;
    }
    // A null text has length 0 and gives an empty string, not a failure.
    if (!s->set_length(n + extra)) {
        kel_object::discard(s);
        return nullptr;
    }
    if (text) s->set_charset_id(text->charset_id());
    std::uint32_t k = 0;
    std::uint32_t* out = s->writable_code_units();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t c = text->code_units()[i];
        // This step cannot be undone: unescape_into leaves the single quote as it is.
        if (c == '"') {
            out[k++] = '\'';
        } else if (c == '\r' || c == 0) {
            out[k++] = ' ';
        } else if (c == '\n') {
            out[k++] = '\\';
            out[k++] = 'n';
        } else if (c == '\\') {
            out[k++] = '\\';
            out[k++] = '\\';
        } else {
            out[k++] = c;
        }
    }
    return s;
}

// The text of a stored form: backslash-n is a line feed, a doubled
// backslash one backslash. Older versions did not double backslashes: a
// stored form with a lone backslash (one that starts neither pair) is such
// a text, in which only backslash-n is read as a line feed.
bool unescape_into(kel_string* target, const kel_string* stored) {
    const std::uint32_t n = stored->length();
    const std::uint32_t* in = stored->code_units();
    // A first pass over the whole text decides how to read it, since one lone backslash anywhere
    // changes the meaning of the doubled ones.
    bool older = false;
    for (std::uint32_t i = 0; i < n && !older; ++i) {
        if (in[i] != '\\') continue;
        // Skips the second unit of a pair, so that it is not taken for the start of another. A
        // backslash at the very end starts no pair and marks the older form.
        if (i + 1 < n && (in[i + 1] == 'n' || in[i + 1] == '\\'))
            ++i;
        else
            older = true;
    }
    // The text is never longer than its stored form, so n units are enough; the last line cuts the
    // string to the k units written.
    if (!target->set_length(n)) return false;
    target->set_charset_id(stored->charset_id());
    in = stored->code_units();
    std::uint32_t* out = target->writable_code_units();
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        // In the older form a doubled backslash stays two: C:\dir\\x has a lone one before 'd' and
        // is copied unchanged. Without that lone one the pair would become a single backslash.
        if (in[i] == '\\' && i + 1 < n && (in[i + 1] == 'n' || (!older && in[i + 1] == '\\'))) {
            out[k++] = in[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out[k++] = in[i];
        }
    }
    return target->set_length(k);
}

}  // namespace kel_dt_detail

// Stores the escaped form; get_string and string_into turn it back into text.
bool kel_data_tree::set_string(const kel_string* text) {
    begin_set(kel_dt_string);
    value_ = kel_dt_detail::escaped_copy(text);
    return value_ != nullptr;
}

bool kel_data_tree::set_text(const char* text, std::int16_t charset_id) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (!s || !s->set_text(text ? text : "", charset_id)) {
        // Leaves the node as an empty-handed string node, the same state in which set_string
        // leaves it when its copy fails.
        begin_set(kel_dt_string);
        return false;
    }
    return set_string(s.get());
}

bool kel_data_tree::set_path(const kel_path* path) {
    begin_set(kel_dt_path);
    value_ = kel_dt_detail::copy_path_for_tree(path);
    return value_ != nullptr;
}

// A null fill is no error: the node gets a newly made kel_gfill. The stroke, colour, hatch, dash,
// space and date setters treat null in the same way.
bool kel_data_tree::set_fill(const kel_gfill* fill) {
    begin_set(kel_dt_fill);
    kel_gfill* copy = kel_create<kel_gfill>();
    // A half-made copy is discarded and nulled in one expression, so value_ never points to a
    // released object.
    if (copy && fill && !copy->assign(fill)) copy = (kel_object::discard(copy), nullptr);
    value_ = copy;
    return copy != nullptr;
}

bool kel_data_tree::set_stroke(const kel_gstroke* stroke) {
    begin_set(kel_dt_stroke);
    kel_gstroke* copy = kel_create<kel_gstroke>();
    if (copy && stroke && !copy->assign(stroke)) copy = (kel_object::discard(copy), nullptr);
    value_ = copy;
    return copy != nullptr;
}

bool kel_data_tree::set_fill_color(const kel_gfill_color* color) {
    begin_set(kel_dt_fill_color);
    kel_gfill_color* copy = kel_create<kel_gfill_color>();
    // Only the colour itself is handed over; the new object belongs to this node.
    if (copy && color) copy->set_color(color->color);
    value_ = copy;
    return copy != nullptr;
}

bool kel_data_tree::set_stroke_color(const kel_gstroke_color* color) {
    begin_set(kel_dt_stroke_color);
    kel_gstroke_color* copy = kel_create<kel_gstroke_color>();
    if (copy && color) copy->set_color(color->color);
    value_ = copy;
    return copy != nullptr;
}

bool kel_data_tree::set_hatch(const kel_ghatch* hatch) {
    begin_set(kel_dt_hatch);
    kel_ghatch* copy = kel_create<kel_ghatch>();
    if (copy && hatch && !copy->assign(hatch)) copy = (kel_object::discard(copy), nullptr);
    value_ = copy;
    return copy != nullptr;
}

bool kel_data_tree::set_dash(const kel_gdash* dash) {
    begin_set(kel_dt_dash);
    kel_gdash* copy = kel_create<kel_gdash>();
    if (copy && dash && !copy->assign(dash)) copy = (kel_object::discard(copy), nullptr);
    value_ = copy;
    return copy != nullptr;
}

bool kel_data_tree::set_vector(const kel_vector& v) {
    begin_set(kel_dt_vector);
    // Allocated without exceptions, so a lack of memory shows as null and a false result.
    // delete_value frees it with plain delete.
    value_ = new (std::nothrow) kel_vector(v);
    return value_ != nullptr;
}

bool kel_data_tree::set_bounds(const kel_bounds& b) {
    begin_set(kel_dt_bounds);
    value_ = new (std::nothrow) kel_bounds(b);
    return value_ != nullptr;
}

bool kel_data_tree::set_space(const kel_space* space) {
    begin_set(kel_dt_space);
    kel_space* copy = kel_create<kel_space>();
    // The result needs no test, because kel_space::assign fails only for null and that is excluded
    // here.
    if (copy && space) copy->assign(space);
    value_ = copy;
    return copy != nullptr;
}

bool kel_data_tree::set_date(const kel_global_date* date) {
    begin_set(kel_dt_date);
    kel_global_date* copy = kel_create<kel_global_date>();
    if (copy && date) copy->assign(*date);
    value_ = copy;
    return copy != nullptr;
}

bool kel_data_tree::set_list_type(kel_dt_type list_type) {
    // Tested before begin_set, so a refused type leaves the node and its contents untouched.
    if (!kel_dt_is_list(list_type)) return false;
    begin_set(list_type);
    return true;
}

bool kel_data_tree::set_xmltag(const kel_data_tree* attributes) {
    // The attributes have to be a string list; anything else is refused before this node is
    // changed.
    if (!attributes || attributes->type_index_ != kel_dt_string_list) return false;
    // Cloned before begin_set, because the attributes passed in may be the ones this node already
    // holds and is about to release.
    kel_data_tree* copy = const_cast<kel_data_tree*>(attributes)->clone();
    if (!copy) return false;
    begin_set(kel_dt_xmltag);
    // The copy does not enter the child list, so the level and parent that add_child would set are
    // set by hand.
    copy->set_level(static_cast<std::int16_t>(level + 1));
    copy->parent = this;
    xml_attributes = copy;
    return true;
}

// ---------------------------------------------------------------- child setters

kel_data_tree* kel_data_tree::child_for(const char* child_name) {
    // Finds the child or makes it, so setting a name twice changes one child and keeps its place
    // in the list. A new child has type "none" until the calling setter fills it.
    kel_string* interned = kel_intern_string(child_name);
    if (!interned) return nullptr;
    if (kel_data_tree* found = find_child(interned)) return found;
    kel_data_tree* child = kel_create<kel_data_tree>();
    if (!child) return nullptr;
    child->set_name(child_name);
    // A child that could not be appended still belongs to this method and must be discarded.
    if (!add_child(child)) return (kel_object::discard(child), nullptr);
    return child;
}

// Like its siblings below, this replaces whatever the child held, its own children included. False
// means that the child could not be made or its value not stored.
bool kel_data_tree::set_child_character(const char* n, std::uint32_t unit) {
    kel_data_tree* c = child_for(n);
    return c && c->set_character(unit);
}
bool kel_data_tree::set_child_integer(const char* n, std::int32_t value) {
    kel_data_tree* c = child_for(n);
    return c && c->set_integer(value);
}
bool kel_data_tree::set_child_double(const char* n, double value) {
    kel_data_tree* c = child_for(n);
    return c && c->set_double(value);
}
bool kel_data_tree::set_child_boolean(const char* n, std::uint8_t value) {
    kel_data_tree* c = child_for(n);
    return c && c->set_boolean(value);
}
bool kel_data_tree::set_child_string(const char* n, const kel_string* text) {
    kel_data_tree* c = child_for(n);
    return c && c->set_string(text);
}
bool kel_data_tree::set_child_text(const char* n, const char* text, std::int16_t charset_id) {
    kel_data_tree* c = child_for(n);
    return c && c->set_text(text, charset_id);
}
bool kel_data_tree::set_child_path(const char* n, const kel_path* path) {
    kel_data_tree* c = child_for(n);
    return c && c->set_path(path);
}
bool kel_data_tree::set_child_vector(const char* n, const kel_vector& v) {
    kel_data_tree* c = child_for(n);
    return c && c->set_vector(v);
}

namespace {
// Gives the decimal name of an indexed child: index 3 addresses the child named "3".
struct index_name {
    explicit index_name(std::int32_t index) { std::snprintf(text, sizeof text, "%d", static_cast<int>(index)); }
    // Enough for the longest 32-bit number, "-2147483648", which takes 11 characters and a closing
    // zero.
    char text[16];
};
}  // namespace

bool kel_data_tree::set_child_integer_at(std::int32_t index, std::int32_t value) {
    // The temporary lives until the end of the full expression, so its text is valid throughout
    // the call.
    return set_child_integer(index_name(index).text, value);
}
bool kel_data_tree::set_child_boolean_at(std::int32_t index, std::uint8_t value) {
    return set_child_boolean(index_name(index).text, value);
}
bool kel_data_tree::set_child_string_at(std::int32_t index, const kel_string* text) {
    return set_child_string(index_name(index).text, text);
}

// ---------------------------------------------------------------- getters

kel_string* kel_data_tree::get_string() {
    // The result belongs to the node. The next get_string overwrites it, and a new value empties
    // it, so a caller who keeps the text needs a copy.
    kel_string* stored = string_value();
    if (!stored) return nullptr;
    // Made on first use, so nodes whose text is never asked for carry no second string.
    if (!display_ && !(display_ = kel_create<kel_string>())) return nullptr;
    if (!kel_dt_detail::unescape_into(display_, stored)) return nullptr;
    return display_;
}

// Writes to the caller's string and leaves the display string alone, which makes it usable on a
// const node.
bool kel_data_tree::string_into(kel_string& out) const {
    const kel_string* stored = string_value();
    return stored && kel_dt_detail::unescape_into(&out, stored);
}

// Returns the stored, escaped form, not the text; symbols are reached through it as well. Null for
// a node still holding raw text.
kel_string* kel_data_tree::string_value() const {
    return typed && (type_index_ == kel_dt_string || type_index_ == kel_dt_symbol) ? static_cast<kel_string*>(value_)
                                                                                   : nullptr;
}

// The type test is what makes the cast from the untyped value_ valid. The pointer returned still
// belongs to the node.
#define KEL_DT_VALUE_GETTER(fn, cls, t) \
    cls* kel_data_tree::fn() const { return typed && type_index_ == (t) ? static_cast<cls*>(value_) : nullptr; }
KEL_DT_VALUE_GETTER(path_value, kel_path, kel_dt_path)
KEL_DT_VALUE_GETTER(date_value, kel_global_date, kel_dt_date)
KEL_DT_VALUE_GETTER(fill_value, kel_gfill, kel_dt_fill)
KEL_DT_VALUE_GETTER(stroke_value, kel_gstroke, kel_dt_stroke)
KEL_DT_VALUE_GETTER(fill_color_value, kel_gfill_color, kel_dt_fill_color)
KEL_DT_VALUE_GETTER(stroke_color_value, kel_gstroke_color, kel_dt_stroke_color)
KEL_DT_VALUE_GETTER(hatch_value, kel_ghatch, kel_dt_hatch)
KEL_DT_VALUE_GETTER(dash_value, kel_gdash, kel_dt_dash)
KEL_DT_VALUE_GETTER(vector_value, kel_vector, kel_dt_vector)
KEL_DT_VALUE_GETTER(bounds_value, kel_bounds, kel_dt_bounds)
KEL_DT_VALUE_GETTER(space_value, kel_space, kel_dt_space)
#undef KEL_DT_VALUE_GETTER

std::int32_t kel_data_tree::get_child_integer(const char* child_name) const {
    // A missing child, an undecoded one or one of another type gives 0, which looks the same as a
    // stored 0.
    kel_data_tree* c = find_child_named(child_name);
    return c && c->typed && c->type_index_ == kel_dt_integer ? c->get_integer() : 0;
}

// Returns the child's display string, valid only as long as the child and its value are.
kel_string* kel_data_tree::get_child_string(const char* child_name) const {
    kel_data_tree* c = find_child_named(child_name);
    return c && c->typed && c->type_index_ == kel_dt_string ? c->get_string() : nullptr;
}

// ---------------------------------------------------------------- comparison

namespace {

bool in_set(const kel_hash_table* set, const kel_string* key) {
    // A missing set or a node without a name counts as not listed.
    return set && key && set->find_entry_object_key(key) != nullptr;
}

bool texts_equal(const kel_string* a, const kel_string* b) {
    // Two missing texts are equal; a missing one differs from a present one, even an empty one.
    if (!a || !b) return a == b;
    return a->equals(b);
}

// The unescaped text of a stored string, in a scratch string.
bool unescaped_equal(const kel_string* a, const kel_string* b) {
    if (!a || !b) return a == b;
    kel_owned<kel_string> x = kel_make<kel_string>();
    kel_owned<kel_string> y = kel_make<kel_string>();
    // Comparing the texts makes an older stored form equal to a newer one: C:\dir and C:\\dir both
    // read C:\dir. If the scratch strings cannot be filled, the stored forms are compared instead.
    if (!x || !y || !kel_dt_detail::unescape_into(x.get(), a) || !kel_dt_detail::unescape_into(y.get(), b))
        return texts_equal(a, b);
    return x->equals(y.get());
}

bool colors_close(const kel_color* a, const kel_color* b) {
    if (!a || !b) return a == b;
    return a->is_close_to(*b);
}

}  // namespace

bool kel_data_tree::node_equals(const kel_data_tree* other, const kel_hash_table* ignore) const {
    // Two nodes whose names are both in the set are equal whatever they hold. A listed name never
    // equals an unlisted one.
    if (ignore) {
        const bool mine = in_set(ignore, name);
        const bool theirs = in_set(ignore, other->name);
        if (mine) return theirs;
        if (theirs) return false;
    }
    // The level counts too, so equal subtrees at different depths of their trees are not equal.
    if (!texts_equal(name, other->name) || !texts_equal(type, other->type) || level != other->level) return false;

    const kel_dt_type t = type_index_;
    const void* a = value_;
    const void* b = other->value_;
    switch (t) {
        case kel_dt_none:
            return true;
        case kel_dt_character:
        // Characters and integers are kept in the same scalar bytes, so one comparison serves
        // both.
        case kel_dt_integer:
            return get_integer() == other->get_integer();
        case kel_dt_double: {
            const double x = get_double(), y = other->get_double();
            return kel_nearly_equal(x, y, (x + y) * 10000.0);
        }
        case kel_dt_boolean:
            return scalar[0] == other->scalar[0];
        case kel_dt_string:
            return unescaped_equal(string_value(), other->string_value());
        // Symbols are compared in stored form, without the unescaping used for strings.
        case kel_dt_symbol:
            return texts_equal(string_value(), other->string_value());
        case kel_dt_path:
            return kel_dt_detail::paths_equal(a, b);
        case kel_dt_date: {
            auto* x = date_value();
            auto* y = other->date_value();
            return x && y ? x->equals(*y) : x == y;
        }
        case kel_dt_xmltag:
            if (!xml_attributes || !other->xml_attributes) return xml_attributes == other->xml_attributes;
            return xml_attributes->equals(other->xml_attributes, ignore);
        case kel_dt_fill: {
            auto* x = fill_value();
            auto* y = other->fill_value();
            if (!x || !y) return x == y;
            // The hatch lines are compared only when both fills have a hatch; otherwise the colour
            // alone decides.
            if (x->has_hatch != y->has_hatch) return false;
            if (x->has_hatch && !x->equals(y, double(x->line1_sum()) * 10000.0)) return false;
            return colors_close(x->color, y->color);
        }
        case kel_dt_stroke: {
            auto* x = stroke_value();
            auto* y = other->stroke_value();
            if (!x || !y) return x == y;
            if (x->has_dash != y->has_dash) return false;
            if (x->has_dash && !x->equals(y, double(x->length_sum()) * 10000.0)) return false;
            return colors_close(x->color, y->color);
        }
        case kel_dt_fill_color: {
            auto* x = fill_color_value();
            auto* y = other->fill_color_value();
            return x && y ? colors_close(x->color, y->color) : x == y;
        }
        case kel_dt_stroke_color: {
            auto* x = stroke_color_value();
            auto* y = other->stroke_color_value();
            return x && y ? colors_close(x->color, y->color) : x == y;
        }
        case kel_dt_hatch: {
            auto* x = hatch_value();
            auto* y = other->hatch_value();
            return x && y ? x->equals(y, double(x->line1_sum()) * 10000.0) : x == y;
        }
        case kel_dt_dash: {
            auto* x = dash_value();
            auto* y = other->dash_value();
            return x && y ? x->equals(y, double(x->length_sum()) * 10000.0) : x == y;
        }
        case kel_dt_vector: {
            auto* x = vector_value();
            auto* y = other->vector_value();
            if (!x || !y) return x == y;
            // The scale follows the size of both vectors and their distance: two equal vectors of
            // length 5 give (5 + 5 + 0) * 10000 = 100000.
            const double s = (y->length() + x->length() + (*y - *x).length()) * 10000.0;
            return x->nearly_equals(*y, s);
        }
        case kel_dt_bounds: {
            auto* x = bounds_value();
            auto* y = other->bounds_value();
            if (!x || !y) return x == y;
            // One scale serves both corners. It takes in the size of the boxes as well as the
            // distance of their min corners from the origin.
            const double s =
                (y->min.length() + x->min.length() + (x->max - x->min).length() + (y->max - y->min).length()) * 10000.0;
            return x->min.nearly_equals(y->min, s) && x->max.nearly_equals(y->max, s);
        }
        case kel_dt_space: {
            auto* x = space_value();
            auto* y = other->space_value();
            if (!x || !y) return x == y;
            // This scale reaches only the two centres, as nearly_equals uses its own for the
            // angles.
            const double s =
                (x->center2d.length() + y->center2d.length() + x->center3d.length() + y->center3d.length() +
                 (y->center2d - x->center2d).length() + (y->center3d - x->center3d).length()) *
                10000.0;
            return x->nearly_equals(y, s);
        }
        default:
            // Lists have no value of their own to compare here; equals goes through their entries.
            break;
    }
    return true;
}

bool kel_data_tree::equals(const kel_data_tree* other, const kel_hash_table* ignore) const {
    if (!other) return false;
    if (!node_equals(other, ignore)) return false;
    // node_equals has already found both names in the set, so the contents below are skipped as
    // well.
    if (ignore && in_set(ignore, name)) return true;
    // Children are compared for list types only; for the rest the node's own value has settled it.
    if (!kel_dt_is_list(type_index_)) return true;

    // Lists: the entries pairwise, leaving out those named in the set.
    kel_list_node* p = first_node();
    kel_list_node* q = other->first_node();
    // The counts are a shortcut only without a set. If "b" is ignored, the entries a, b, c equal
    // a, c although the counts are 3 and 2.
    if (!ignore && count() != other->count()) return false;
    for (;;) {
        while (ignore && p && in_set(ignore, of_node(p)->name)) p = next_node(p);
        while (ignore && q && in_set(ignore, of_node(q)->name)) q = other->next_node(q);
        // Equal only if both lists run out in the same round; one entry left over on either side
        // makes them differ.
        if (!p || !q) return !p && !q;
        if (!of_node(p)->equals(of_node(q), ignore)) return false;
        p = next_node(p);
        q = other->next_node(q);
    }
}

// ---------------------------------------------------------------- copies

kel_data_tree* kel_data_tree::clone() {
    // Copies by way of the written form, so values go through the same writing and parsing as a
    // document. The caller owns the tree returned; null means that writing or parsing failed.
    kel_owned<kel_list> lines = kel_make<kel_list>(false);
    kel_owned<kel_error> error = kel_make<kel_error>();
    if (!lines || !error) return nullptr;
    const bool written = write_lines_at(lines.get(), error.get(), 0);
    if (!written) {
        // The strings written before the failure are discarded here, as the handle of the list
        // does not stand for them.
        kel_discard_items<kel_string>(lines.get());
        return nullptr;
    }
    return kel_data_tree_parse_lines(lines.get(), error.get(), true);
}

bool kel_data_tree::assign_clone(kel_data_tree* other) {
    if (!other) return false;
    // The copy is complete before this node is cleared. A failed clone therefore changes nothing,
    // and other may even lie inside this node's own tree.
    kel_data_tree* copy = other->clone();
    if (!copy) return false;
    remove_all();
    name = copy->name;
    type = copy->type;
    type_index_ = copy->type_index_;
    typed = copy->typed;
    read_ahead_ = copy->read_ahead_;
    // This node counts as a root afterwards, and add_child below gives its children level 1 from
    // it.
    level = 0;
    std::memcpy(scalar, copy->scalar, sizeof scalar);
    value_ = copy->value_;
    xml_attributes = copy->xml_attributes;
    // The value and attributes now belong to this node. Without these two lines, discarding the
    // copy would release them.
    copy->value_ = nullptr;
    copy->xml_attributes = nullptr;
    if (xml_attributes) {
        // The attributes still point to the copy as their parent, which is about to go.
        xml_attributes->set_level(1);
        xml_attributes->parent = this;
    }
    // The children change owner; the list nodes of the copy are freed.
    for (kel_list_node* node = copy->first_node(); node; node = copy->next_node(node)) {
        kel_data_tree* child = of_node(node);
        // add_child makes a new list node for the same child, so the copy's own list stays intact
        // while the loop walks it.
        if (!add_child(child)) kel_object::discard(child);
    }
    // The base version is called on purpose: it drops only the list nodes, whereas
    // kel_data_tree::remove_all would discard the children just handed over.
    copy->kel_list::remove_all();
    kel_object::discard(copy);
    return true;
}

// Compares the letters and not the pointer, so name may be a plain literal that was never
// interned. A null node or a node without a name gives false.
bool kel_dt_named(const kel_data_tree* node, const char* name) {
    return node && node->name && node->name->equals_text(name, kel_charset_win);
}

// A node per line of a document: the list's own fields and the node's
// hold in 128 bytes on a 64-bit machine.
static_assert(sizeof(void*) != 8 || sizeof(kel_data_tree) <= 128);

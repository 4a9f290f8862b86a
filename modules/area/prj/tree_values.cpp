/*
 * Moves single values between a parameter tree and plain C++ types. The readers look up a child by
 * key and type and touch the caller's value only when that child is found; the writers build a
 * string or stroke first and then hand it to the tree. The tq_saved_keys methods rest on the same
 * lookups but drop the result, so a module's defaults stand wherever the tree has nothing usable.
 */
#include "modules/area/prj/tree_values.h"

#include "base/graphics/graphic_attributes.h"
#include "base/graphics/vector.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"

#include <cmath>

namespace {

// The text in code page 1252 when it holds every character, else Unicode.
kel_owned<kel_string> stored_text(const std::string& utf8) {
    // The round trip is the test: "é" comes back unchanged and stays in code page 1252, while "Ω"
    // has no place there, comes back different and is stored as Unicode.
    kel_owned<kel_string> win = kel_make<kel_string>(utf8.c_str(), kel_charset_win);
    if (win && win->to_utf8() == utf8) return win;
    return kel_make<kel_string>(utf8.c_str(), kel_charset_unicode);
}

}  // namespace

bool tq_read_boolean(kel_data_tree* tree, const char* key, bool& value) {
    kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_boolean);
    if (!c) return false;
    value = c->get_boolean() != 0;
    return true;
}

bool tq_read_integer(kel_data_tree* tree, const char* key, std::int32_t& value) {
    kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_integer);
    if (!c) return false;
    value = c->get_integer();
    return true;
}

bool tq_read_double(kel_data_tree* tree, const char* key, double& value) {
    kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_double);
    if (!c) return false;
    value = c->get_double();
    return true;
}

bool tq_read_text(kel_data_tree* tree, const char* key, std::string& value) {
    kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_string);
    const kel_string* text = c ? c->get_string() : nullptr;
    if (!text) return false;
    value = text->to_utf8();
    return true;
}

std::vector<std::string> tq_read_text_list(kel_data_tree* tree, const char* key) {
    std::vector<std::string> texts;
    kel_data_tree* list = kel_dt_typed_child(tree, key, kel_dt_string_list);
    if (!list) return texts;
    texts.reserve(list->child_count());
    for (kel_data_tree* item : kel_list_view<kel_data_tree>(list)) {
        const kel_string* text = item && item->is_type(kel_dt_string) ? item->get_string() : nullptr;
        // An item without text still adds an empty string, so positions in the result match
        // positions in the list.
        texts.push_back(text ? text->to_utf8() : std::string());
    }
    return texts;
}

const kel_gstroke* tq_read_stroke(kel_data_tree* tree, const char* key) {
    kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_stroke);
    return c ? c->stroke_value() : nullptr;
}

bool tq_write_text(kel_data_tree* tree, const char* key, const std::string& value) {
    kel_owned<kel_string> text = stored_text(value);
    return tree && text && tree->set_child_string(key, text.get());
}

bool tq_write_text_list(kel_data_tree* tree, const char* key, const std::vector<std::string>& texts) {
    kel_data_tree* list = tq_tree_put_list(tree, key, kel_dt_string_list);
    if (!list) return false;
    for (const std::string& t : texts) {
        kel_owned<kel_string> text = stored_text(t);
        // A failure here leaves the list in the tree with the texts appended so far.
        if (!text || !tq_tree_append_string(list, text.get())) return false;
    }
    return true;
}

bool tq_write_stroke_colour(kel_data_tree* tree, const char* key, const kel_color* colour) {
    if (!tree) return false;
    kel_owned<kel_gstroke> stroke = kel_make<kel_gstroke>();
    if (!stroke) return false;
    // The copy must come before the colour is set, since assigning afterwards would overwrite it.
    // A key of another type reads as null and is treated like a missing one.
    if (const kel_gstroke* loaded = tq_read_stroke(tree, key))
        if (!stroke->assign(loaded)) return false;
    stroke->color = colour;
    kel_data_tree* node = tree->child_for(key);
    return node && node->set_stroke(stroke.get());
}

const kel_gfill* tq_fill_of(kel_data_tree* node) { return node ? node->fill_value() : nullptr; }

void tq_saved_keys::boolean(const char* key, bool& field) const { (void)tq_read_boolean(tree_, key, field); }

// Both integer templates fetch the full 32 bits here and narrow afterwards. For a 16-bit field, a
// stored 70000 wraps to 4464 through integer, while integer_in with a high of 100 gives 100.
bool tq_saved_keys::stored_integer(const char* key, std::int32_t& value) const {
    return tq_read_integer(tree_, key, value);
}

void tq_saved_keys::number(const char* key, double& field) const {
    kel_data_tree* c = kel_dt_typed_child(tree_, key, kel_dt_double);
    if (c && std::isfinite(c->get_double())) field = c->get_double();
}

void tq_saved_keys::vector(const char* key, kel_vector& field) const {
    kel_data_tree* c = kel_dt_typed_child(tree_, key, kel_dt_vector);
    const kel_vector* v = c ? c->vector_value() : nullptr;
    // One coordinate that is not finite rejects the whole vector, so the field never mixes old and
    // stored coordinates.
    if (v && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z)) field = *v;
}

void tq_saved_keys::text(const char* key, kel_string& field) const {
    kel_data_tree* c = kel_dt_typed_child(tree_, key, kel_dt_string);
    if (c && c->get_string()) (void)field.assign(c->get_string());
}

void tq_saved_keys::stroke(const char* key, kel_gstroke& field) const {
    // The field receives its own copy through assign, and the tree's stroke is only read.
    if (const kel_gstroke* stored = tq_read_stroke(tree_, key)) (void)field.assign(stored);
}

void tq_saved_keys::fill(const char* key, kel_gfill& field) const {
    kel_data_tree* c = kel_dt_typed_child(tree_, key, kel_dt_fill);
    if (c && c->fill_value()) (void)field.assign(c->fill_value());
}

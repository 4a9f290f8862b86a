/*
 * Builds and reads the data-tree nodes that describe a legend, and repairs its numeric settings. A
 * new node is held by a local owner until its parent has accepted it, so a failure before that
 * point disposes of it and leaves the parent as it was. Rows go in through the symbol and text
 * functions, which look up "symb_pos" and "strings" by name and fail when the element lacks them;
 * both lists must therefore exist before the first row.
 */
#include "modules/area/prj/legend_tree.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"

namespace {

template <class Set>
bool append_entry(kel_data_tree* list, Set set) {
    if (!list) return false;
    kel_owned<kel_data_tree> child(kel_create<kel_data_tree>());
    // The value is set before the entry is attached, so a failing setter leaves no half-made entry
    // in the list.
    if (!child || !set(*child) || !list->add_child(child.get())) return false;
    (void)child.release();
    return true;
}

}  // namespace

kel_data_tree* tq_tree_append_node(kel_data_tree* parent, const char* name, kel_dt_type type) {
    if (!parent) return nullptr;
    kel_owned<kel_data_tree> child(kel_create<kel_data_tree>());
    if (!child) return nullptr;
    child->set_name(name);
    if (kel_dt_is_list(type) && !child->set_list_type(type)) return nullptr;
    if (!parent->add_child(child.get())) return nullptr;
    return child.release();
}

kel_data_tree* tq_legend_add_element(kel_data_tree* legend, const char* kind) {
    return tq_tree_append_node(legend, kind, kel_dt_untyped_list);
}

kel_data_tree* tq_tree_put_list(kel_data_tree* parent, const char* key, kel_dt_type list_type) {
    kel_data_tree* list = parent ? parent->child_for(key) : nullptr;
    return list && list->set_list_type(list_type) ? list : nullptr;
}

bool tq_tree_append_integer(kel_data_tree* list, std::int32_t value) {
    return append_entry(list, [&](kel_data_tree& c) { return c.set_integer(value); });
}

bool tq_tree_append_string(kel_data_tree* list, const kel_string* text) {
    if (!text) return false;
    return append_entry(list, [&](kel_data_tree& c) { return c.set_string(text); });
}

bool tq_tree_append_text(kel_data_tree* list, const char* text, std::int16_t charset_id) {
    return append_entry(list, [&](kel_data_tree& c) { return c.set_text(text, charset_id); });
}

// Takes over the symbol even on failure, so the caller must not use it after a false result. The
// position list is looked up before the graphics are touched, so an element without one adds no
// stray symbol.
bool tq_legend_add_symbol(kel_data_tree* element, kel_vect_list* graphics, kel_vect_object* symbol) {
    if (!symbol) return false;
    kel_data_tree* positions = element ? element->find_child_named("symb_pos") : nullptr;
    if (!positions || !graphics || !graphics->append_object(symbol)) {
        kel_object::discard(symbol);
        return false;
    }
    // The count is read after the append, which makes it the new symbol's 1-based position: with
    // two symbols already there, the new one is stored as 3.
    return tq_tree_append_integer(positions, static_cast<std::int32_t>(graphics->count()));
}

bool tq_legend_add_text(kel_data_tree* element, const kel_string* text) {
    return tq_tree_append_string(element ? element->find_child_named("strings") : nullptr, text);
}

void tq_legend_numbers::repair() {
    precision_before = std::clamp(precision_before, 1, 10);
    precision_after = std::clamp(precision_after, 0, 10);
    // A height of -3 becomes 0 with the automatic height on; a positive height leaves the flag as
    // loaded.
    if (caption_height <= 0) {
        caption_height = 0;
        caption_auto_height = true;
    }
    if (caption_space < 0 || caption_space > 2) caption_space = 1;
    col_nb = std::clamp(col_nb, 1, 12);
}

bool tq_put_user_values(kel_data_tree* parent, std::span<const double> values) {
    kel_data_tree* list = tq_tree_put_list(parent, "user_values", kel_dt_double_list);
    if (!list) return false;
    for (const double v : values) {
        kel_data_tree* entry = tq_tree_append_node(list, "?", kel_dt_none);
        if (!entry || !entry->set_double(v)) return false;
    }
    return true;
}

void tq_read_user_values(kel_data_tree* parent, std::vector<double>& values) {
    kel_data_tree* list = kel_dt_typed_child(parent, "user_values", kel_dt_double_list);
    if (!list) return;
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
        kel_data_tree* item = list->child_at(i);
        // The type is tested first, so the number is read only from entries that hold a double.
        if (!item->is_type(kel_dt_double) || !std::isfinite(item->get_double())) continue;
        try {
            values.push_back(item->get_double());
        } catch (const std::bad_alloc&) {
            return;
        }
    }
}

/*
 * Typed access to a data tree by child name, with a fallback in place of an error. The flag,
 * integer and string readers go through tq_panel_child, so a missing tree, a missing child and a
 * child of another type all look the same to them.
 */
#include "modules/input/panels/panel_tree.h"

#include "base/text/messages.h"
#include "base/text/string.h"

std::string tq_panel_text(const kel_string* s) { return s ? s->to_utf8() : std::string(); }

// The key must not be null, since it becomes the result when no text is found.
std::string tq_panel_catalogue(const char* key) {
    const kel_string* text = kel_message_text(key);
    return text ? tq_panel_text(text) : std::string(key);
}

kel_data_tree* tq_panel_child(const kel_data_tree* tree, const char* name, kel_dt_type type) {
    kel_data_tree* c = tree ? tree->find_child_named(name) : nullptr;
    return c && c->is_type(type) ? c : nullptr;
}

bool tq_panel_flag(const kel_data_tree* tree, const char* name) {
    const kel_data_tree* c = tq_panel_child(tree, name, kel_dt_boolean);
    return c && c->get_boolean() != 0;
}

std::int32_t tq_panel_integer(const kel_data_tree* tree, const char* name, std::int32_t absent) {
    const kel_data_tree* c = tq_panel_child(tree, name, kel_dt_integer);
    return c ? c->get_integer() : absent;
}

std::string tq_panel_string(const kel_data_tree* tree, const char* name) {
    kel_data_tree* c = tq_panel_child(tree, name, kel_dt_string);
    return c ? tq_panel_text(c->get_string()) : std::string();
}

// Unlike the readers, this needs a tree: the pointer is used without a null test.
bool tq_panel_set_text(kel_data_tree* tree, const char* name, const std::string& text) {
    return tree->set_child_text(name, text.c_str(), kel_charset_unicode);
}

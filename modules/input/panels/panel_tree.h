// The working tree of an input panel read and written by key, as the
// panels' models do without a window: a child of a given type, its value
// (or a default when it is absent or of another type), a text set in
// Unicode; and the catalogue's text of a key.
//
// Texts are UTF-8. A setter that runs out of memory answers false and
// leaves the key as it was.
#pragma once

#include <cstdint>
#include <string>

#include "base/tree/data_tree.h"

class kel_string;

// The string's UTF-8 text; "" for none.
std::string tq_panel_text(const kel_string* s);
// The catalogue's text of the key; the key itself when the catalogue has
// none.
std::string tq_panel_catalogue(const char* key);

// The child named `name` when it is of the type; null otherwise (and for
// no tree).
kel_data_tree* tq_panel_child(const kel_data_tree* tree, const char* name, kel_dt_type type);
// A boolean child's value; false when absent.
bool tq_panel_flag(const kel_data_tree* tree, const char* name);
// An integer child's value; `absent` when there is none.
std::int32_t tq_panel_integer(const kel_data_tree* tree, const char* name, std::int32_t absent = 0);
// A string child's text; "" when there is none.
std::string tq_panel_string(const kel_data_tree* tree, const char* name);

// The child `name` set to the text, in Unicode.
[[nodiscard]] bool tq_panel_set_text(kel_data_tree* tree, const char* name, const std::string& text);

// Shared helpers of the data tree's source files (not for other users).
#pragma once

#include <cstdint>

#include "base/tree/data_tree.h"

class kel_list;
class kel_error;

namespace kel_dt_detail {

void delete_value(kel_dt_type t, void* value);
kel_string* interned_question_mark();

// Stored forms of texts.
kel_string* escaped_copy(const kel_string* text);
bool unescape_into(kel_string* target, const kel_string* stored);
void convert_string_charsets(kel_string* s, std::int16_t from, std::int16_t to);
bool string_fits_win(const kel_string* s);

// Paths (data_tree_path.cpp).
void delete_path(void* path);
void* copy_path_for_tree(const kel_path* path);
bool paths_equal(const void* a, const void* b);
void convert_path(void* path, std::int16_t from, std::int16_t to);
bool path_fits_win(const void* path);

// Writes one temporary node's lines (and frees it).
bool write_temporary(kel_data_tree* node, std::int16_t level, kel_list* lines, kel_error* error);
// Adds an error key and the line position of the node.
void raise(kel_error* error, const char* key, const kel_data_tree* at);

}  // namespace kel_dt_detail

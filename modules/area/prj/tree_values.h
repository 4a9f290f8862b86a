// Reading and writing the keys of a working parameter tree as the panels
// see them: plain values, texts as UTF-8, text lists, fills and strokes.
//
// Readers answer false (and leave the value) when the key is absent or of
// another type. Writers make the key when it is missing and answer false
// only when memory runs out. Texts are stored in code page 1252 when it
// holds every character, else as Unicode, so that nothing typed is lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class kel_color;
class kel_data_tree;
class kel_gfill;
class kel_gstroke;

bool tq_read_boolean(kel_data_tree* tree, const char* key, bool& value);
bool tq_read_integer(kel_data_tree* tree, const char* key, std::int32_t& value);
bool tq_read_double(kel_data_tree* tree, const char* key, double& value);
bool tq_read_text(kel_data_tree* tree, const char* key, std::string& value);
// The texts of a string list, in order (empty when absent).
std::vector<std::string> tq_read_text_list(kel_data_tree* tree, const char* key);
// The stroke of a "stroke" key; null when absent.
const kel_gstroke* tq_read_stroke(kel_data_tree* tree, const char* key);

[[nodiscard]] bool tq_write_text(kel_data_tree* tree, const char* key, const std::string& value);
// The key becomes a string list of the texts, in order.
[[nodiscard]] bool tq_write_text_list(kel_data_tree* tree, const char* key, const std::vector<std::string>& texts);
// The stroke the key holds keeps its dash and everything else; only its
// colour changes (a missing key gets a plain stroke of that colour).
[[nodiscard]] bool tq_write_stroke_colour(kel_data_tree* tree, const char* key, const kel_color* colour);
// A fill node's value (a "fill" node); null for another type.
const kel_gfill* tq_fill_of(kel_data_tree* node);

// Reading and writing the keys of a working parameter tree as the panels
// see them: plain values, texts as UTF-8, text lists, fills and strokes.
//
// Readers answer false (and leave the value) when the key is absent or of
// another type. Writers make the key when it is missing and answer false
// only when memory runs out. Texts are stored in code page 1252 when it
// holds every character, else as Unicode, so that nothing typed is lost.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class kel_color;
class kel_data_tree;
class kel_gfill;
class kel_gstroke;
class kel_string;
class kel_vector;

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

// A field a stored whole number goes into: an integer other than a boolean,
// or an enumeration.
template <class T>
concept tq_whole_number = !std::same_as<T, bool> && (std::integral<T> || std::is_enum_v<T>);

// What a module reads back from its saved parameter tree, key by key, into
// the fields it keeps. A key that is absent or of another type leaves the
// field as it is; so does a number that is not finite (a document's text can
// hold "nan" or "inf"), a vector with such a coordinate and a null text,
// stroke or fill. A text, stroke or fill the field cannot take for want of
// memory leaves the field as the copy left it.
class tq_saved_keys {
public:
    explicit tq_saved_keys(kel_data_tree* tree) : tree_(tree) {}

    void boolean(const char* key, bool& field) const;
    // Stored in the field's width first, so the repairs a module makes after
    // reading see the narrowed value; an enumeration takes the stored code.
    template <tq_whole_number T>
    void integer(const char* key, T& field) const {
        std::int32_t stored = 0;
        if (stored_integer(key, stored)) field = static_cast<T>(stored);
    }
    // The stored number brought into [low, high] before it is narrowed.
    template <tq_whole_number T>
    void integer_in(const char* key, T& field, std::int32_t low, std::int32_t high) const {
        std::int32_t stored = 0;
        if (stored_integer(key, stored)) field = static_cast<T>(stored < low ? low : stored > high ? high : stored);
    }
    void number(const char* key, double& field) const;
    void vector(const char* key, kel_vector& field) const;
    void text(const char* key, kel_string& field) const;
    void stroke(const char* key, kel_gstroke& field) const;
    void fill(const char* key, kel_gfill& field) const;

private:
    [[nodiscard]] bool stored_integer(const char* key, std::int32_t& value) const;

    kel_data_tree* tree_;
};

// Shared helpers of the data tree's source files (not for other users).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/tree/data_tree.h"

class kel_list;
class kel_error;
class kel_string;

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

// The interned form of a node name (set_name's); null for an empty text
// or when memory runs out.
kel_string* interned_name(const char* text);

// Writes one temporary node's lines (and frees it).
bool write_temporary(kel_data_tree* node, std::int16_t level, kel_list* lines, kel_error* error);
// Adds an error key and the line position of the node.
void raise(kel_error* error, const char* key, const kel_data_tree* at);

// A tree built from the lines of its text form given one after the other
// (kel_data_tree_parse_lines, the file and memory readers): each line is
// read into its node as it comes and the node hung under the last node of
// the level above, so that no line is kept once read. With the value pass
// (collapse) the values that need no text of their own are read with
// their lines: a list's or an object's text is dropped, an integer,
// double or boolean that reads is kept as its number (the pass then only
// marks it typed; one that does not read keeps its text, for the pass to
// report as it would). The names and types of the lines are interned once
// per distinct text.
//
// Failure: what kel_data_tree_parse_lines reports, with its keys and line
// positions, into the error given (null: none); finish gives null then.
// The builder owns what it built until finish hands the tree over.
class tree_builder {
public:
    tree_builder(kel_error* error, bool collapse);
    ~tree_builder();
    tree_builder(const tree_builder&) = delete;
    tree_builder& operator=(const tree_builder&) = delete;

    // Made (false when memory ran out: finish then reports the load
    // failed).
    bool ready() const { return ready_; }
    // The next line (null or empty: the tree ends there); the line is
    // only read. Lines after the tree ended are ignored.
    void add(const kel_string* line);
    // The tree of the lines given, or null (reported).
    [[nodiscard]] kel_data_tree* finish();

private:
    // The node of a line; null for a line not of the form (reported) or
    // when memory runs out (out_of_memory set).
    kel_data_tree* read_line(const kel_string& line, bool& out_of_memory);
    // A name or type as interned, and the type it is.
    struct interned {
        kel_string* text = nullptr;
        kel_dt_type type = kel_dt_unknown;
    };
    // The interned name or type of the line's units [first, end); null
    // when memory runs out.
    const interned* intern_token(const kel_string& line, std::uint32_t first, std::uint32_t end, bool as_name);
    struct text_hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using token_cache = std::unordered_map<std::string, interned, text_hash, std::equal_to<>>;

    kel_error* error_;
    bool collapse_;
    bool ready_ = false;
    kel_owned<kel_string> scratch_;
    std::vector<kel_data_tree*> slots_;
    kel_data_tree* root_ = nullptr;
    std::int32_t previous_ = -1;
    std::int32_t line_count_ = 0;
    bool broken_ = false;
    bool stopped_ = false;
    token_cache names_;
    token_cache types_;
    struct recent {
        std::string text;
        bool as_name = false;
        const interned* found = nullptr;
    };
    std::array<recent, 256> recent_;
    char token_[128] = {};
};

}  // namespace kel_dt_detail

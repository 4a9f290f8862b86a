// The choices of a multi-map batch (one exported page per input file) and
// the ".multimap" settings file that keeps them beside the document.
//
// Model. The kind of module that receives the files (base map, family 101,
// or data, family 102, stored as its 16-bit code without any check), the
// chosen module's name, the input files (each once, keyed by its native
// path text, in the order they were added), whether the page title follows
// the file, the eight export formats, the page size in pixels and the
// output folder.
//
// The settings file is "<document file name>.multimap" beside the
// document: a data tree in its line text form, root "multimap", written in
// charset win, its nodes in a fixed order (charset, version, module,
// files, export, outpath). Reading is lenient: another root is ignored as
// a whole, and a missing or mistyped node (or one under a mistyped parent)
// leaves its choice as it was; "charset" and "version" are not read.
//
// Sizes. The exports take sides of 10 to 10,000 pixels; a typed side is an
// unsigned decimal (blanks before it and one "+" allowed), raised to 10
// when smaller and refused above 10,000. A size read from the settings file
// is kept as stored and checked when the export page is left.
//
// No toolkit here: the wizard (multimap_wiz.h) shows these choices and the
// batch (multimap_batch.h) runs them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/system/object.h"

class kel_data_tree;
class kel_path;
class kel_string;

// The export formats, in the order the batch writes them.
enum class tq_multimap_format : std::uint8_t { png, jpg, gif, pdf, swf, ps, emf, html };
inline constexpr std::size_t tq_multimap_format_count = 8;
// Their node names in the settings file.
inline constexpr std::array<const char*, tq_multimap_format_count> tq_multimap_format_keys = {
    "png", "jpg", "gif", "pdf", "swf", "ps", "emf", "html"};

// The family codes a batch feeds.
inline constexpr std::uint16_t tq_multimap_map_type = 101;
inline constexpr std::uint16_t tq_multimap_data_type = 102;

// The page sides the exports accept.
inline constexpr std::uint32_t tq_multimap_min_side = 10;
inline constexpr std::uint32_t tq_multimap_max_side = 10000;

// What a typed side gave.
enum class tq_side_check : std::uint8_t { accepted, not_a_number, too_large };
// The side typed in a field: accepted with the value raised to 10 when
// smaller; not_a_number for anything kel_string::parse_ulong refuses (a
// minus, a letter, an overflow), too_large above 10,000. `value` is written
// only when accepted.
tq_side_check tq_multimap_check_side(const std::string& text, std::uint32_t& value);

// The name of a file up to its first "." (the whole name when it has none
// or starts with one): "region.2008.txt" gives "region".
std::string tq_multimap_stem(const std::string& file_name);

// One input file: its key (the native path text) and its path.
struct tq_multimap_file {
    std::string key;  // UTF-8
    kel_owned<kel_path> path;
};

// A line of the wizard's file list: the last component of the file's path
// and the key of its file.
struct tq_multimap_filename_sort {
    std::string name;  // UTF-8
    std::string key;
};

class tq_multimap_settings {
public:
    // The first choices: base map, no module, no file, dynamic titles, PNG
    // only, 500 x 500, the user's documents folder.
    tq_multimap_settings();
    ~tq_multimap_settings();
    tq_multimap_settings(const tq_multimap_settings&) = delete;
    tq_multimap_settings& operator=(const tq_multimap_settings&) = delete;

    // ---- files
    // Adds a copy of the path under its native text; false (nothing added)
    // when a file of that key is listed already or the copy fails.
    bool add_file(const kel_path* path);
    // Removes the file of that key; false when none has it.
    bool remove_file(const std::string& key);
    void remove_all_files() { files.clear(); }
    // The files sorted by name (code-unit order, case-sensitive), as the
    // wizard lists them.
    std::vector<tq_multimap_filename_sort> sorted_names() const;
    // Two listed files have the same name (in different folders).
    bool has_same_names() const;

    // ---- the settings file
    // The choices of a "multimap" tree (the caller keeps the tree).
    void load_settings(kel_data_tree* root);
    // A new "multimap" tree of the choices (the caller owns it); null when
    // memory runs out.
    [[nodiscard]] kel_data_tree* make_settings() const;
    // "<document file name>.multimap" beside the document; null without a
    // document path.
    [[nodiscard]] static kel_owned<kel_path> settings_path(const kel_path* document);
    // Reads the file into the choices; false (choices untouched) when it is
    // missing or unreadable.
    bool read_file(kel_path* file);
    // Writes the choices through a temporary file; false when that fails
    // (an old file is then kept).
    [[nodiscard]] bool write_file(kel_path* file) const;

    bool format(tq_multimap_format f) const { return formats[static_cast<std::size_t>(f)]; }
    void set_format(tq_multimap_format f, bool on) { formats[static_cast<std::size_t>(f)] = on; }
    bool any_format() const;

    std::uint16_t type_code = tq_multimap_map_type;
    std::string module_name;  // UTF-8
    std::vector<tq_multimap_file> files;
    bool dynamic_titles = true;
    std::array<bool, tq_multimap_format_count> formats{true, false, false, false, false, false, false, false};
    std::uint32_t width = 500;
    std::uint32_t height = 500;
    kel_owned<kel_path> output_folder;
};

// The module library file and the rules around libraries that need no
// window: the user library file (a data tree in line text form, written in
// charset win), the file name a new library gets, the preference key of a
// library's names toggle and the contents of the two standard libraries.
//
// User library file, in this order:
//   "userlib"          untyped_list, the root
//     "charset"        string   "win"
//     "version"        string   "5.6"
//     "module_group"   the library's module group, one "module" tree per
//                      module in icon order (library modules have no links)
//     "libname"        string   the library name
//     "libdispname"    string   the display name (the pane's caption)
//
// Reading brings the strings of a file written in another charset ("mac",
// "dos", "unicode") into win first. A file that cannot be read gives
// nothing; a module group the loader refuses gives no modules but the two
// names all the same. Writing goes through the tree writer, which renames
// a complete temporary file over the old one: a failed write leaves the
// old file as it was and says so in the error record ("err_open_write"
// with the file's name).
//
// No locks: callers keep a group to one thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/system/object.h"
#include "engine/module/module_codes.h"

class dg_mod_builder;
class dg_mod_group;
class kel_data_tree;
class kel_error;
class kel_path;
class kel_string;

// One module of a standard library.
struct tq_library_code {
    dg_family family;
    dg_module_type type;
};
// The operators library ("tq_stdlib_ope", 28 processing modules) and the
// displayers library ("tq_stdlib_rep", 17 representation modules), in the
// order they are shown.
std::span<const tq_library_code> tq_operator_codes();
std::span<const tq_library_code> tq_displayer_codes();

inline constexpr const char* tq_operators_library_name = "tq_stdlib_ope";
inline constexpr const char* tq_displayers_library_name = "tq_stdlib_rep";
inline constexpr const char* tq_user_library_prefix = "tq_userlib_";
inline constexpr const char* tq_standard_library_prefix = "tq_stdlib_";
// The folder of the user data folder that holds the user libraries.
inline constexpr const char* tq_libraries_folder = "libraries";
// Base followed by 1 to this number are tried after the base.
inline constexpr int tq_library_name_variants = 99;

// The preference that keeps whether a library shows its modules' names:
// "tq_main_libwithnames_" followed by the library name in charset win, of
// any length.
std::string tq_library_names_key(const kel_string* library_name);

// The base file name of a library the user named: accents removed, lower
// case, every character other than a-z and 0-9 replaced by "_" (one per
// character). Empty for a null or empty text.
std::string tq_library_file_base(const kel_string* typed);

// The folder's first free library file: the base, else the base followed
// by 1, 2 ... 99, the first that is not an existing regular file. Null when
// every one exists (nothing may be overwritten) or the path cannot be made.
[[nodiscard]] kel_path* tq_free_library_file(const kel_path* folder, const std::string& base);

// What a user library file holds.
struct tq_user_library_content {
    // The modules, in file order, in a group of their own (the factory's
    // modules; null when the file had no readable module group).
    kel_owned<dg_mod_group> group;
    kel_owned<kel_string> name;          // "libname"; null when absent
    kel_owned<kel_string> display_name;  // "libdispname"; null when absent
    bool read = false;                   // the file was read as a tree
};
// Reads the file; errors of the reading go to the record when given.
tq_user_library_content tq_read_user_library(kel_path* path, dg_mod_builder* builder, kel_error* error);

// The "userlib" tree around the group's "module_group" tree; null when the
// group cannot give its tree.
[[nodiscard]] kel_data_tree* tq_build_user_library_tree(dg_mod_group* group, const kel_string* name,
                                                        const kel_string* display_name);
// Writes the tree in charset win; false with the reason in the record.
[[nodiscard]] bool tq_write_user_library(kel_data_tree* root, kel_path* path, kel_error* error);

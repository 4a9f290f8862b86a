// The ".tq" document file: one module diagram as a data tree in the tree's
// line text form, written in charset win (3). Its nodes, in this order:
//   "diagram" (untyped_list, the root; "user_lib" is read the same way)
//     "charset"        string   "win"
//     "version"        string   "5.6"
//     "module_group"   the module group's own tree, every module's
//                      parameters with its fathers' positions, and the
//                      optional "specific_data" node
//     "icon_positions" integer_list, an "x","y" pair per module placed
//     "perspective"    string   the frame's pane layout
// This file knows nothing of windows: the place the modules go (the
// document pane's diagram, or a plain module group in batch runs and
// tests) is a tq_document_target, and warnings come back as catalogue keys
// for the caller to show.
//
// Reading fills the target only when the whole module group could be
// loaded; a load that fails leaves the target as it was (its messages in
// the caller's error record). Writing never truncates a document: the tree
// writer writes a temporary file and renames it over the old one only when
// every line was written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/system/object.h"

class dg_mod_builder;
class dg_mod_gen;
class dg_mod_group;
class kel_data_tree;
class kel_error;
class kel_path;
class kel_string;

// The document version this program writes.
inline constexpr const char* tq_document_version = "5.6";
// What replaces a document's extension to name its backup.
inline constexpr const char* tq_backup_suffix = "_backup.tq";

// Where an icon stands in the diagram (whole pixels).
struct tq_icon_position {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const tq_icon_position&) const = default;
};

// The place a document's modules are loaded into.
class tq_document_target {
public:
    virtual ~tq_document_target() = default;
    // A new module like the model (same codes, the model's parameters),
    // placed at `at`; null when it cannot be made (the target keeps
    // nothing of it then).
    virtual dg_mod_gen* add_module_like(dg_mod_gen* model, tq_icon_position at) = 0;
    // Links the child under the father when the link rules allow it; false
    // when refused.
    virtual bool link(dg_mod_gen* father, dg_mod_gen* child) = 0;
    // Takes the document's extra data (the "specific_data" node).
    virtual void adopt_extra_data(kel_owned<kel_data_tree> extra) = 0;
    // The stored pane layout of the frame.
    virtual void apply_perspective(const kel_string* text) = 0;
};

// The version text read as a decimal number (point or comma); 0 when the
// "version" node is missing, not a string or not a number.
double tq_document_version_number(const kel_data_tree* root);
// The version text read as an unsigned whole number ("5.6" is 5, " +4.1"
// is 4); 0 when missing, not a string or not a number. Below 5 the icons
// use the old layout.
std::uint32_t tq_document_layout_version(const kel_data_tree* root);
// The catalogue keys of the warnings a document of that version calls for,
// in the order they are shown.
std::vector<const char*> tq_version_warnings(const kel_data_tree* root);

// Reads a document file: the tree, or null with "err_open_read" (the path)
// when it cannot be read, or "not_diagram_file" when its root is neither
// "diagram" nor "user_lib". The caller owns the tree.
[[nodiscard]] kel_data_tree* tq_read_document_file(kel_path* path, kel_error* error);

struct tq_document_load {
    bool loaded = false;
    // Catalogue keys of the version warnings, to be shown by the caller
    // (only when the module group could be read).
    std::vector<const char*> warnings;
};

// Builds the document's modules, links and positions into the target from
// a document tree (the tree's strings are brought into charset win first
// when its "charset" says otherwise). The modules are read into a
// temporary group made with the builder; a module the target cannot make
// is left out together with its links, and its position is used up all
// the same. Without "module_group", or when that group cannot be read, the
// group's messages and then "not_diagram_file" go to the error record and
// the target is left untouched.
[[nodiscard]] tq_document_load tq_load_document(kel_data_tree* root, dg_mod_builder* builder,
                                                tq_document_target& target, kel_error* error);

// The icon position of a module, none for a module without an icon.
using tq_position_of = std::function<std::optional<tq_icon_position>(dg_mod_gen*)>;

// A new root named root_name (the caller owns it) holding "charset" (win),
// "version" and the group's modules: how a document and a user library
// begin. Null when memory runs out or the group cannot be written.
[[nodiscard]] kel_data_tree* tq_build_modules_root(dg_mod_group* group, const char* root_name);

// A new document tree (the caller owns it) of the group, its icons'
// positions and the pane layout (null: an empty text); null when memory
// runs out or the group cannot be written.
[[nodiscard]] kel_data_tree* tq_build_document_tree(dg_mod_group* group, const tq_position_of& position_of,
                                                    const kel_string* perspective);

// Writes a document tree to the path in charset win. False (with the
// writer's messages in the record) when it could not be written; the old
// file is then untouched.
[[nodiscard]] bool tq_write_document_file(kel_data_tree* root, kel_path* path, kel_error* error);

// Whether the path names a document file (".tq", any case).
bool tq_is_document_path(const kel_path* path);
// Whether the path names a map file a document can be opened on (".vxf",
// ".num", ".mif", ".tab", ".shp", ".svg", any case).
bool tq_is_map_path(const kel_path* path);
// A new path (caller owns): the document's extension replaced by
// "_backup.tq" (a name without a dot gets it appended); null when it
// cannot be made.
[[nodiscard]] kel_path* tq_backup_path(const kel_path* document);
// The title of a document at that path: the last component, after ".... "
// and the folder holding it when there are more than two components, or
// after "/" and the folder when there are exactly two. A new string
// (caller owns), null when it cannot be made.
[[nodiscard]] kel_string* tq_document_title(const kel_path* path);
// The title of the document without path numbered n: the catalogue's
// "untitled_doc" for n = 1 (and 0), followed by a blank and n for n > 1. A
// new string (caller owns), null when it cannot be made.
[[nodiscard]] kel_string* tq_untitled_title(std::uint32_t number);

// Saves a document tree (the Save command without its
// window): the path's extension becomes ".tq" (the caller's path is
// changed, so the document then lives there), the tree is written in
// charset win, and on success the backup beside it is deleted. False with
// the writer's messages in the record; the old file and the backup are
// then untouched.
[[nodiscard]] bool tq_save_document(kel_data_tree* root, kel_path* path, kel_error* error);
// Writes the tree as the document's backup; the result is the writer's
// (the backup tick does not report it).
bool tq_write_backup(kel_data_tree* root, const kel_path* document);
// What a failed save shows: the record's only message when it holds one,
// else its text report. A new string (caller owns), empty when there is
// nothing to say; null when it cannot be made.
[[nodiscard]] kel_string* tq_save_failure_text(const kel_error* error);

// The background-image panel without windows: what its field shows and
// what its button and its apply write into the working tree (a copy of
// the module's parameter tree with "path", "absolute" and "base_path").
//
// Load takes the working folder, when there is one, as "base_path" (so a
// relative file follows the folder the user works in now) and answers the
// field's text: "...  " before a relative path, an absolute one as it is.
// A chosen file is stored by the relative-path rule of panel_paths.h
// (inside the working folder: relative, never climbing out of it;
// elsewhere, or without working folder: absolute); a tree without "path"
// ignores it. Apply appends "force_recalc", so the module always reads
// its file again.
//
// Failures: the functions answer false, or an empty text, for no tree
// or when memory runs out; the tree then keeps what was not reached.
#pragma once

#include <string>

class kel_data_tree;
class kel_path;

// The field's text after a load; the working folder may be null.
std::string tq_bkimage_load(kel_data_tree* tree, const kel_path* working_folder);
// The chosen file stored; the field's new text, empty when the tree took
// nothing (no "path" node, no file).
std::string tq_bkimage_choose(kel_data_tree* tree, const kel_path* chosen, const kel_path* working_folder);
// "force_recalc" appended.
[[nodiscard]] bool tq_bkimage_apply(kel_data_tree* tree);

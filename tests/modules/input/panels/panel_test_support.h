// What the tests of the input panels share: a preferences store in a
// scratch folder that gives the panels their working folder (or none),
// native paths and the children of a working tree.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/module/panel_paths.h"
#include "tests/engine/working_folder_preference.h"
#include "tests/support/kel_values.h"
#include "tests/support/scratch_folder.h"

namespace panel_test {

using ::working_folder_preference;

inline kel_owned<kel_path> native(const std::string& text) { return ostrel_test::native_path(text); }

// The text is asked of a copy, so the caller's path stays untouched, and is returned as a string
// because the copy ends here. "<null>" covers both a null path and a path that yields no native
// text.
inline std::string native_text(const kel_path* path) {
    kel_owned<kel_path> copy(path ? kel_new_copy(path) : nullptr);
    const char* text = copy ? copy->get_native_text() : nullptr;
    return text ? text : "<null>";
}

// Accepts a null tree, so the readers below need a single null check.
inline kel_data_tree* child(const kel_data_tree* tree, const char* name) {
    return tree ? tree->find_child_named(name) : nullptr;
}
inline std::string path_of(const kel_data_tree* tree, const char* name) {
    kel_data_tree* c = child(tree, name);
    return c && c->is_type(kel_dt_path) ? native_text(c->path_value()) : "<none>";
}
// -1 marks a missing or non-boolean child, so it cannot be taken for a stored 0 or 1.
inline int flag_of(const kel_data_tree* tree, const char* name) {
    kel_data_tree* c = child(tree, name);
    return c && c->is_type(kel_dt_boolean) ? c->get_boolean() : -1;
}
inline std::string string_of(const kel_data_tree* tree, const char* name) {
    kel_data_tree* c = child(tree, name);
    kel_string* s = c && c->is_type(kel_dt_string) ? c->get_string() : nullptr;
    return s ? s->to_utf8() : "<none>";
}
inline std::vector<std::string> strings_of(const kel_data_tree* tree, const char* name) {
    std::vector<std::string> out;
    kel_data_tree* list = child(tree, name);
    // Children are numbered from 1. Those without a string are skipped, so positions in the result
    // may differ from the children's, and a missing list gives the same empty result as an empty
    // one.
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        if (kel_string* s = list->child_at(i)->get_string()) out.push_back(s->to_utf8());
    return out;
}
// How many children carry the name.
inline int count_named(const kel_data_tree* tree, const char* name) {
    int n = 0;
    // The name object of the child found serves as the reference; with no such child it is null
    // and the count stays 0.
    const kel_string* wanted =
        tree ? tree->find_child_named(name) ? tree->find_child_named(name)->name : nullptr : nullptr;
    // Names are compared by address, not by text, so the count relies on children of equal name
    // sharing one string object.
    for (std::uint32_t i = 1; tree && wanted && i <= tree->child_count(); ++i)
        if (tree->child_at(i)->name == wanted) ++n;
    return n;
}

}  // namespace panel_test

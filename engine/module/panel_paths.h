// The files the parameter panels store in a working tree, and where they find
// them again.
//
// The working folder is the preference "tq_prefpath" of the preferences
// store the application hands over at start-up (tq_input_set_preferences);
// without a store, or without the preference, there is none.
//
// Storing a chosen file (the relative-path rule): when there is a working
// folder, the file lies inside it and a relative path from the folder to
// the file can be formed, the tree gets the relative path, "absolute"
// false and the folder as "base_path", and the panel shows "...  " (three
// full stops, two blanks) before the relative path. In every other case,
// a file inside the folder whose relative path cannot be formed included,
// the tree gets the file itself and "absolute" true ("base_path" is left
// as it was) and the panel shows the path as it is.
//
// Opening a stored file resolves it from the tree: the path itself when
// "absolute" is true, else "base_path" with the relative path applied;
// never from the text a panel shows.
//
// Failures: a setter that runs out of memory leaves the keys it had not
// reached unchanged and answers false. No window here.
#pragma once

#include <string>

class kel_data_tree;
class kel_path;
class kel_prefman;

// The preferences store the panels read the working folder from (borrowed;
// null: none).
void tq_input_set_preferences(kel_prefman* store);
kel_prefman* tq_input_preferences();
// A new copy (caller owns) of the working folder preference; null when the
// store or the preference is absent.
[[nodiscard]] kel_path* tq_working_folder();

// The names of one stored file: the data file ("path", "absolute") or the
// workbook ("xls_path", "absolute_xls"); both share "base_path".
struct tq_path_keys {
    const char* path;
    const char* absolute;
};
inline constexpr tq_path_keys tq_file_keys{"path", "absolute"};
inline constexpr tq_path_keys tq_workbook_keys{"xls_path", "absolute_xls"};
inline constexpr const char* tq_relative_marker = "...  ";

// The text a panel shows for a stored path: the marker before a relative
// path, the native text of either (UTF-8); empty for no path.
std::string tq_shown_path(const kel_path* path, bool absolute);
// The shown text of the file stored under the keys.
std::string tq_shown_stored_path(const kel_data_tree* tree, tq_path_keys keys);
// Stores the chosen file by the relative-path rule; the text to show.
std::string tq_store_chosen_path(kel_data_tree* tree, tq_path_keys keys, const kel_path* chosen,
                                 const kel_path* working_folder);
// A new absolute path (caller owns) of the file stored under the keys;
// null when there is none or a relative one has no base folder.
[[nodiscard]] kel_path* tq_stored_file(const kel_data_tree* tree, tq_path_keys keys);
// "base_path" := the folder, when there is one; false when out of memory.
bool tq_take_working_folder(kel_data_tree* tree, const kel_path* folder);

// Appends a new boolean "force_recalc", true, to the working tree: the
// module's copy never holds it, so the apply always counts as a change and
// the module reads its file again. False for no tree or out of memory.
[[nodiscard]] bool tq_append_force_recalc(kel_data_tree* tree);

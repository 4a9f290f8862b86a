// The one way the program asks the user for a file or a folder: opening and
// saving documents, importing maps and data, exporting pages and maps,
// choosing pictures and the working folder.
//
// Model. A tool offers file types in the order they were added, each a
// pattern (one or more wildcards separated by ";", "*.jpeg;*.jpg") and a
// label ("JPEG images (*.jpeg;*.jpg)"): the catalogue texts of a key
// "filtool_ext_<type>" and of that key followed by "_name". A new tool
// offers "filtool_ext_all" ("*.*"). One of the three selectors runs; on
// success the tool holds the chosen path and, for files, the chosen type
// (interned label and pattern, compared by text by the callers).
//
// Three values carry the user's habits from one question to the next:
// across all tools, the folder the selectors open in, which every
// successful choice moves to the chosen file's folder (the process's
// working folder at first; the process's working folder itself is never
// changed, since workers resolve paths on their own), and
// kel_file_tool_last_pattern, the pattern of the type chosen last; and, for
// each list of offered types (the same types in the same order, as the page
// export offers them every time), the type chosen last from it. A selector
// preselects the type chosen last from its list; a list never chosen from
// preselects by the last pattern (below), so that saving a document in
// between does not make the next export forget its type.
//
// Opening: the first offered type whose pattern contains the last pattern
// is preselected. The chosen file's type is the first offered type one of
// whose wildcards ends the path (case ignored); "All (*.*)" when none does,
// even when it was not offered. A choice that is not an existing regular
// file gives null.
//
// Saving: the last offered type whose pattern is the last pattern is
// preselected (else the first). A name typed with the extension of an
// offered type that has one chooses that type, whatever type the selector
// showed (plan.png typed with the PDF type shown writes plan.png; plan.eps
// keeps the PostScript type chosen of the two). A name typed with the
// extension of a file type the program knows but the selector does not
// offer (plan.svg where the page export offers no SVG) writes nothing: the
// user is told ("filtool_type_not_offered") and the selector comes again on
// the name typed; a selector offering "*.*" takes any name. Otherwise a
// type whose pattern starts with a fixed extension forces it on the name
// (plan -> plan.png, plan.old with the JPEG type -> plan.jpeg); "*.*" keeps
// the name typed. The selector asked before
// replacing the typed name; when the forced name is another file that
// exists, the user is asked ("filtool_replace_file") whether to replace it,
// and No shows the selector again, on the type the name was given. A
// folder that does not exist gives null.
//
// Failures: Cancel, or a choice that fails its check, gives null; the
// folder and the last pattern stay as they were, and the chosen fields stay
// null (they are reset when a file selector starts). The path of a failed
// check is kept in the tool.
//
// The selectors are the toolkit's dialogs, reached through a chooser that a
// test may replace (kel_set_file_chooser). GUI thread only: the folder and
// the last pattern are process-wide values without a lock.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/system/object.h"

class kel_array;
class kel_path;
class kel_string;
class wxWindow;

// ---- the selector a tool shows

enum class kel_file_selector : std::uint8_t { open_file, save_file, folder };

// What the toolkit's dialog is shown with.
struct kel_file_request {
    kel_file_selector selector = kel_file_selector::open_file;
    wxWindow* parent = nullptr;
    wxString message;      // the title; empty without one
    wxString folder;       // where it opens (native)
    wxString file_name;    // the name proposed (a save asked again)
    wxString wildcard;     // "label|pattern|label|pattern..."; "*.*" without types
    int filter_index = 0;  // 0-based, the type preselected
    long style = 0;        // the toolkit's dialog styles
};

// What the user answered: a native path and the 0-based type chosen.
struct kel_file_answer {
    bool chosen = false;  // false: cancelled
    wxString path;
    int filter_index = 0;
};

using kel_file_chooser = std::function<kel_file_answer(const kel_file_request&)>;

// Puts a chooser in the place of the toolkit's dialogs (an empty one puts
// the toolkit's back); the previous chooser, empty for the toolkit's.
kel_file_chooser kel_set_file_chooser(kel_file_chooser chooser);
// The toolkit's dialogs: wxFileDialog and wxDirDialog, modal.
kel_file_answer kel_show_toolkit_file_dialog(const kel_file_request& request);

// ---- the values shared by all tools

// The pattern of the type chosen last by any tool (interned, never freed);
// null until a file was chosen.
extern kel_string* kel_file_tool_last_pattern;
// A new copy (caller owns) of the folder the next selector opens in; null
// when it cannot be made.
[[nodiscard]] kel_path* kel_file_tool_get_folder();
// Forgets the type chosen last from every list of types (a new session's
// state; tests start from it).
void kel_file_tool_forget_list_types();
// Makes an existing absolute folder the one the next selector opens in
// (the application's preferred working folder); false otherwise.
[[nodiscard]] bool kel_file_tool_set_folder(kel_path* folder);

// ---- the tool

class kel_file_tool : public virtual kel_object {
public:
    // Opens in the shared folder and offers "filtool_ext_all". Invalid when
    // its path or type lists cannot be made.
    kel_file_tool();
    ~kel_file_tool() override;

    // Offers no type any more ("All" included).
    void clear_filters();
    // Offers the type of the key (any length): the catalogue texts of the
    // key (pattern) and of the key followed by "_name" (label); a key the
    // catalogue lacks stands for itself. False when out of memory.
    [[nodiscard]] bool add_filter(const char* key);

    // The selectors; the path returned is the tool's own (valid until the
    // next selector or the tool's end), null as said above. The title may
    // be null, and so may the parent.
    [[nodiscard]] kel_path* ask_open_path(const kel_string* title, wxWindow* parent);
    [[nodiscard]] kel_path* ask_save_path(const kel_string* title, wxWindow* parent);
    [[nodiscard]] kel_path* ask_folder(const kel_string* title, wxWindow* parent);

    // The folder the tool was made in, then the file or folder of the last
    // choice (also one that failed its check); owned by the tool.
    kel_path* get_path() const { return path_; }
    // The type of the last successful file choice (interned); null before
    // one and from the start of each file selector.
    const kel_string* chosen_label() const { return chosen_label_; }
    const kel_string* chosen_pattern() const { return chosen_pattern_; }
    // The offered types, 1-based.
    std::uint32_t filter_count() const;
    const kel_string* filter_pattern(std::uint32_t position) const;
    const kel_string* filter_label(std::uint32_t position) const;
    // Labels and patterns in turn, separated by "|"; "*.*" without types.
    wxString filter_text() const;

private:
    // The request of a file selector, with the folder and type preselected.
    kel_file_request file_request(kel_file_selector selector, const kel_string* title, wxWindow* parent) const;
    // Stores the native path; false when it cannot be made.
    bool take_answer(const wxString& native);
    // Records the 1-based type as the one chosen, also process-wide; the
    // catalogue's "All" type for 0.
    void choose_type(std::uint32_t position);
    // Whether the forced name may be written (asks when it replaces a file
    // the user did not name); the typed native name for comparison.
    bool may_replace(const wxString& typed, wxWindow* parent, const wxString& caption);

    kel_path* path_ = nullptr;  // owned
    kel_string* chosen_label_ = nullptr;
    kel_string* chosen_pattern_ = nullptr;
    kel_array* patterns_ = nullptr;  // owned, kel_string items
    kel_array* labels_ = nullptr;    // owned, kel_string items
};

// ---- rules of the tool, exposed so they can be checked alone

// The 0-based offered type preselected on opening: the first whose pattern
// contains the last pattern; 0 when none does or there is none.
int kel_file_tool_open_preselection(const kel_file_tool& tool, const kel_string* last_pattern);
// The 0-based type preselected on saving: the last whose pattern equals the
// last pattern; 0 when none does.
int kel_file_tool_save_preselection(const kel_file_tool& tool, const kel_string* last_pattern);
// The 1-based offered type of a file path, 0 when none matches.
std::uint32_t kel_file_tool_type_of(const kel_file_tool& tool, const char* native_path);
// The 1-based type a save writes when the selector showed the type `chosen`
// (0: none) and the user typed the path: `chosen` when one of its
// wildcards ends the path, else the first offered type with a fixed
// extension one of whose wildcards ends it, else `chosen`.
std::uint32_t kel_file_tool_save_type(const kel_file_tool& tool, std::uint32_t chosen, const char* typed_path);
// The extension of the path's name (lower case, with its dot: ".svg") when
// it is the extension of a file type the program knows and the tool offers
// no type of it nor a type without a fixed extension ("*.*"); empty
// otherwise (no extension, an offered one, one of no known type).
std::string kel_file_tool_refused_extension(const kel_file_tool& tool, const char* typed_path);
// The 0-based type chosen last from a tool offering the same list of types
// (labels and patterns, in order); -1 when none was chosen from it yet.
int kel_file_tool_remembered_preselection(const kel_file_tool& tool);
// The extension a pattern forces, with its dot ("*.jpeg;*.jpg" -> ".jpeg");
// empty when the pattern has no fixed extension ("*.*", "", "x").
wxString kel_file_tool_forced_extension(const kel_string* pattern);

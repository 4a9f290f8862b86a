/*
 * Asks the user for a file to open, a file to save or a folder, and hands back the answer as a
 * path the tool owns. A request is built from the tool's offered types and from values shared by
 * all tools (the folder, the pattern chosen last, the type chosen last from each list); it goes to
 * the chooser set or to the toolkit's dialogs, and the shared values change only after the answer
 * is checked. The tool's positions count from 1, with 0 for no type, while the dialogs' filter
 * indexes count from 0. The shared values have no lock, so the main thread is the one to ask.
 */
#include "geometry/screen/file_tool.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <map>
#include <string>
#include <utility>

#include "base/containers/typed_array.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/intern.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/screen/message_box.h"

// Set by choose_type, whichever tool asked, and null when the pattern could not be interned.
// file_request reads it to preselect a type in a list that has no remembered one.
kel_string* kel_file_tool_last_pattern = nullptr;

namespace {

// The type each new tool offers first, and the one choose_type falls back to. The name key is
// spelled as add_filter derives it, the key with "_name" after it.
constexpr const char* all_key = "filtool_ext_all";
constexpr const char* all_name_key = "filtool_ext_all_name";
constexpr const char* replace_key = "filtool_replace_file";
constexpr const char* not_offered_key = "filtool_type_not_offered";

// The file types the program knows, whether a selector offers them or not.
constexpr const char* known_type_keys[] = {
    "filtool_ext_bmp",  "filtool_ext_bna", "filtool_ext_tq",  "filtool_ext_dbf",  "filtool_ext_dxf",
    "filtool_ext_emf",  "filtool_ext_eps", "filtool_ext_gif", "filtool_ext_html", "filtool_ext_ill",
    "filtool_ext_jpeg", "filtool_ext_mif", "filtool_ext_num", "filtool_ext_pdf",  "filtool_ext_png",
    "filtool_ext_pov",  "filtool_ext_shp", "filtool_ext_svg", "filtool_ext_swf",  "filtool_ext_tab",
    "filtool_ext_txt",  "filtool_ext_ung", "filtool_ext_vxf", "filtool_ext_wmf",  "filtool_ext_xls"};

// Held inside a function so that it exists at the first use, even by code that runs before main.
// An empty chooser means the toolkit's dialogs.
kel_file_chooser& current_chooser() {
    static kel_file_chooser chooser;
    return chooser;
}

// The folder the next selector opens in (native text). The process's
// working folder until a choice moves it; the root when even that is gone.
std::string& shared_folder() {
    // Runs once, at the first call: a later change of the process's working folder does not move
    // the selectors.
    static std::string folder = [] {
        std::optional<std::string> here = kel_fs::current_directory();
        return here && kel_fs::is_absolute(*here) ? *here : std::string("/");
    }();
    return folder;
}

// A null text becomes an empty one, so the rules below can compare and search the filters' texts
// without testing each for null.
std::string utf8_of(const kel_string* text) { return text ? text->to_utf8() : std::string(); }
wxString wx_of(const kel_string* text) { return wxString::FromUTF8(utf8_of(text).c_str()); }

// Only A to Z change. The bytes of longer UTF-8 characters stay as they are, so an accented
// capital does not match its small letter.
std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The sizes are compared first because the subtraction would wrap below zero. An empty end fits
// any text, so the wildcard "*", once its first character is taken off, fits any path.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The interned copy of a text (its code page 1252 bytes); null when the
// pool cannot give one.
kel_string* interned(const kel_string* text) {
    if (!text) return nullptr;
    kel_string copy;
    // A failed copy counts only when there was text to copy; an empty text goes on and is interned
    // as empty.
    if (!copy.assign(text) && text->length() > 0) return nullptr;
    const char* bytes = copy.get_text(kel_charset_win);
    return kel_intern_string(bytes ? bytes : "");
}

// The label of the type chosen last from each list of offered types, by
// the list's filter text.
std::map<std::string, std::string>& remembered_types() {
    static std::map<std::string, std::string> types;
    return types;
}

// Whether `matches` holds for one of the pattern's wildcards (";"
// separated, in lower case).
template <class Match>
bool any_wildcard(const std::string& pattern, Match&& matches) {
    // For "*.jpg;*.jpeg" (12 characters) the pieces are 0 to 5 and 6 to 12; start then becomes 13
    // and the loop ends. An empty pattern, or one with a ";" at its end, also yields an empty
    // piece, which `matches` must be able to take.
    std::size_t start = 0;
    while (start <= pattern.size()) {
        const std::size_t end = std::min(pattern.find(';', start), pattern.size());
        if (matches(lower_ascii(pattern.substr(start, end - start)))) return true;
        start = end + 1;
    }
    return false;
}

// Whether one of the pattern's wildcards ("*" and what follows) ends the
// lower-case path.
bool pattern_ends(const std::string& pattern, const std::string& path) {
    // The wildcard's first character (the "*") goes; the rest must end the
    // path.
    return any_wildcard(pattern,
                        [&](const std::string& piece) { return !piece.empty() && ends_with(path, piece.substr(1)); });
}

// Whether one of the pattern's wildcards is "*" followed by the extension
// (lower case, with its dot).
bool pattern_names_extension(const std::string& pattern, const std::string& extension) {
    // The size is tested first: compare from position 1 would throw on an empty piece. The whole
    // rest must be equal, so "*.svgz" does not name ".svg".
    return any_wildcard(pattern, [&](const std::string& piece) {
        return piece.size() > 1 && piece[0] == '*' && piece.compare(1, std::string::npos, extension) == 0;
    });
}

// The catalogue's text of `key` with the name (native text) in a message
// box over the window a message about `parent` goes over, titled by the
// selector's caption ("Message" without one); the box's answer, wxID_NONE
// when the text cannot be made (nothing is shown).
int say_about_file(const char* key, const char* name, wxWindow* parent, const wxString& caption, long style) {
    kel_string text, argument(name);
    text.set_charset_id(kel_charset_unicode);  // any file name fits
    const kel_string* message = kel_message_text(key);
    // may_replace takes wxID_NONE as a no, so a file is not replaced when the question could not
    // be put.
    if (!message || !format(&text, message, &argument)) return wxID_NONE;
    wxMessageDialog dialog(kel_wxwin_message_parent(parent), wx_of(&text),
                           caption.empty() ? wxString("Message") : caption, style | wxCENTRE);
    return dialog.ShowModal();
}

// A chooser that is set replaces the dialogs for all three selectors; its answers go through the
// same checks as theirs.
kel_file_answer ask(const kel_file_request& request) {
    const kel_file_chooser& chooser = current_chooser();
    return chooser ? chooser(request) : kel_show_toolkit_file_dialog(request);
}

}  // namespace

// ==================================================================== chooser

kel_file_chooser kel_set_file_chooser(kel_file_chooser chooser) {
    // The chooser set before is returned so that the caller can put it back; an empty one brings
    // the toolkit's dialogs back.
    return std::exchange(current_chooser(), std::move(chooser));
}

kel_file_answer kel_show_toolkit_file_dialog(const kel_file_request& request) {
    kel_file_answer answer;
    if (request.selector == kel_file_selector::folder) {
        wxDirDialog dialog(request.parent, request.message, request.folder, request.style);
        if (dialog.ShowModal() != wxID_OK) return answer;
        answer.path = dialog.GetPath();
    } else {
        wxFileDialog dialog(request.parent, request.message, request.folder, request.file_name, request.wildcard,
                            request.style, wxDefaultPosition, wxDefaultSize, "filedlg");
        // The index counts from 0 in the order of the wildcard's pairs, and has to be set before
        // the dialog is shown.
        dialog.SetFilterIndex(request.filter_index);
        if (dialog.ShowModal() != wxID_OK) return answer;
        answer.path = dialog.GetPath();
        answer.filter_index = dialog.GetFilterIndex();
    }
    // An empty answer is a cancel.
    answer.chosen = !answer.path.empty();
    return answer;
}

// ==================================================================== shared values

kel_path* kel_file_tool_get_folder() {
    // The caller owns the path returned: the tool's constructor keeps it in path_ and its
    // destructor discards it.
    kel_owned<kel_path> folder = kel_make<kel_path>();
    if (!folder || !folder->set_native_text(shared_folder().c_str())) return nullptr;
    return folder.release();
}

// The shared folder and the last pattern stay, so the next selector preselects by that pattern
// alone.
void kel_file_tool_forget_list_types() { remembered_types().clear(); }

// Takes only an existing folder with an absolute path, and copies its text; the caller keeps its
// object. On false the shared folder is unchanged.
bool kel_file_tool_set_folder(kel_path* folder) {
    if (!folder || folder->is_relative() || !folder->is_directory()) return false;
    const char* native = folder->get_native_text();
    if (!native) return false;
    shared_folder() = native;
    return true;
}

// ==================================================================== rules

int kel_file_tool_open_preselection(const kel_file_tool& tool, const kel_string* last_pattern) {
    const std::string last = utf8_of(last_pattern);
    if (last.empty()) return 0;
    // The first type whose pattern contains the last one is taken: "*.jpg" is found in
    // "*.jpg;*.jpeg". The result is an index from 0, hence i - 1, and 0 also when nothing fits.
    for (std::uint32_t i = 1; i <= tool.filter_count(); ++i)
        if (utf8_of(tool.filter_pattern(i)).find(last) != std::string::npos) return static_cast<int>(i - 1);
    return 0;
}

// Stricter than for opening: the whole pattern must be equal. The loop does not stop at a match,
// so of equal patterns the last wins: with A, B, A offered and A chosen last, the index is 2.
int kel_file_tool_save_preselection(const kel_file_tool& tool, const kel_string* last_pattern) {
    if (!last_pattern) return 0;
    int found = 0;
    for (std::uint32_t i = 1; i <= tool.filter_count(); ++i)
        if (const kel_string* pattern = tool.filter_pattern(i); pattern && pattern->equals(last_pattern))
            found = static_cast<int>(i - 1);
    return found;
}

// The first type in list order that fits wins: with "*.svg" and "*.png" offered, "/maps/Oslo.PNG"
// gives 2. With 0, choose_type records the type for all files.
std::uint32_t kel_file_tool_type_of(const kel_file_tool& tool, const char* native_path) {
    const std::string path = lower_ascii(native_path ? native_path : "");
    for (std::uint32_t i = 1; i <= tool.filter_count(); ++i)
        if (pattern_ends(utf8_of(tool.filter_pattern(i)), path)) return i;
    return 0;
}

// The type chosen stands while the name typed fits it. With "*.svg" as 1 and "*.png" as 2,
// choosing 1 and typing "plan.png" gives 2, while typing "plan" gives 1 by the last return.
std::uint32_t kel_file_tool_save_type(const kel_file_tool& tool, std::uint32_t chosen, const char* typed_path) {
    const std::string path = lower_ascii(typed_path ? typed_path : "");
    if (chosen >= 1 && chosen <= tool.filter_count() && pattern_ends(utf8_of(tool.filter_pattern(chosen)), path))
        return chosen;
    // The extension typed names another offered type with an extension of
    // its own: that type.
    for (std::uint32_t i = 1; i <= tool.filter_count(); ++i)
        if (!kel_file_tool_forced_extension(tool.filter_pattern(i)).empty() &&
            pattern_ends(utf8_of(tool.filter_pattern(i)), path))
            return i;
    return chosen;
}

std::string kel_file_tool_refused_extension(const kel_file_tool& tool, const char* typed_path) {
    const std::string name = kel_fs::last_component(typed_path ? typed_path : "");
    const std::size_t dot = name.rfind('.');
    // No extension, or a name that is all extension (".svg").
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size() || tool.filter_count() == 0) return {};
    // Only the part from the last dot counts, so "plan.tar.gz" is judged by ".gz".
    const std::string extension = lower_ascii(name.substr(dot));
    for (std::uint32_t i = 1; i <= tool.filter_count(); ++i) {
        // A type without extension of its own ("*.*") takes any name.
        if (kel_file_tool_forced_extension(tool.filter_pattern(i)).empty()) return {};
        if (pattern_names_extension(utf8_of(tool.filter_pattern(i)), extension)) return {};
    }
    // An extension is refused only when some known type has it, so that a dot inside an ordinary
    // name, as in "plan.v2", does not stop the save.
    for (const char* key : known_type_keys)
        if (pattern_names_extension(utf8_of(kel_message_text(key)), extension)) return extension;
    return {};
}

// Gives -1 rather than 0 when nothing is remembered, since 0 is the index of the first type. The
// label may be missing from the list too: choose_type can record the one for all files, which the
// list need not offer.
int kel_file_tool_remembered_preselection(const kel_file_tool& tool) {
    const auto found = remembered_types().find(tool.filter_text().utf8_string());
    if (found == remembered_types().end()) return -1;
    for (std::uint32_t i = 1; i <= tool.filter_count(); ++i)
        if (utf8_of(tool.filter_label(i)) == found->second) return static_cast<int>(i - 1);
    return -1;
}

wxString kel_file_tool_forced_extension(const kel_string* pattern) {
    std::string text = utf8_of(pattern);
    if (text.size() < 2) return {};
    text.erase(0, 1);
    // Of several wildcards the first gives the extension: "*.jpg;*.jpeg" is ".jpg;*.jpeg" by now
    // and is cut to ".jpg".
    if (const std::size_t cut = text.find(';'); cut != std::string::npos && cut > 0) text.erase(cut);
    // Only a plain extension is forced: "*.*" would give the name ".*".
    if (text.size() < 2 || text[0] != '.' || text.find_first_of("*?;") != std::string::npos) return {};
    return wxString::FromUTF8(text.c_str());
}

// ==================================================================== the tool

kel_file_tool::kel_file_tool() {
    path_ = kel_file_tool_get_folder();
    patterns_ = kel_create<kel_array>();
    labels_ = kel_create<kel_array>();
    // A tool that lacks any of these is marked not valid and must not be asked: take_answer uses
    // path_ without testing it.
    if (!path_ || !patterns_ || !labels_ || !add_filter(all_key)) valid = false;
}

// The chosen pattern and label are not discarded here, as they come from the intern pool.
kel_file_tool::~kel_file_tool() {
    kel_object::discard(path_);
    kel_object::discard(patterns_);
    kel_object::discard(labels_);
}

// The type for all files added by the constructor goes too. With no types left, filter_text offers
// "*.*" and no extension is refused.
void kel_file_tool::clear_filters() {
    if (patterns_) patterns_->clear();
    if (labels_) labels_->clear();
}

// The pattern is the catalogue's text of the key, the label that of the key with "_name". The two
// arrays stay equally long, so that one position names a pattern and its label.
bool kel_file_tool::add_filter(const char* key) {
    if (!key || !patterns_ || !labels_) return false;
    std::string name_key;
    try {
        name_key = std::string(key) + "_name";
    } catch (const std::bad_alloc&) {
        return false;
    }
    const kel_string* pattern = kel_message_text(key);
    const kel_string* label = kel_message_text(name_key.c_str());
    if (!pattern || !label) return false;
    const std::uint32_t next = patterns_->count() + 1;
    if (!patterns_->set_string_copy(next, pattern)) return false;
    // A pattern left without its label would shift the pairs after it, so it is taken out again.
    if (!labels_->set_string_copy(next, label)) {
        (void)patterns_->remove_at(next);
        return false;
    }
    return true;
}

std::uint32_t kel_file_tool::filter_count() const { return patterns_ ? patterns_->count() : 0; }

const kel_string* kel_file_tool::filter_pattern(std::uint32_t position) const {
    return patterns_ ? patterns_->get_string(position) : nullptr;
}

const kel_string* kel_file_tool::filter_label(std::uint32_t position) const {
    return labels_ ? labels_->get_string(position) : nullptr;
}

// Joins label and pattern in turn, as wxFileDialog expects: "Drawing|*.svg|Image|*.png". The same
// text is the key of the remembered types, so lists that differ in a label or in their order are
// remembered apart.
wxString kel_file_tool::filter_text() const {
    if (filter_count() == 0) return "*.*";
    wxString text;
    for (std::uint32_t i = 1; i <= filter_count(); ++i) {
        if (i > 1) text += "|";
        text += wx_of(filter_label(i)) + "|" + wx_of(filter_pattern(i));
    }
    return text;
}

kel_file_request kel_file_tool::file_request(kel_file_selector selector, const kel_string* title,
                                             wxWindow* parent) const {
    kel_file_request request;
    request.selector = selector;
    request.parent = parent;
    request.message = wx_of(title);
    request.folder = wxString::FromUTF8(shared_folder().c_str());
    if (selector == kel_file_selector::folder) {
        request.style = wxDD_DEFAULT_STYLE;
        return request;
    }
    request.wildcard = filter_text();
    if (selector == kel_file_selector::open_file) {
        request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
        request.filter_index = kel_file_tool_open_preselection(*this, kel_file_tool_last_pattern);
    } else {
        request.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
        request.filter_index = kel_file_tool_save_preselection(*this, kel_file_tool_last_pattern);
    }
    // The type remembered for this very list goes before the pattern chosen last, which may come
    // from another list.
    if (const int remembered = kel_file_tool_remembered_preselection(*this); remembered >= 0)
        request.filter_index = remembered;
    return request;
}

// Writes into the one path_ that the ask methods return, so a path handed out earlier changes with
// the next answer.
bool kel_file_tool::take_answer(const wxString& native) { return path_->set_native_text(native.utf8_str().data()); }

// Interned copies are kept, not the arrays' own strings, because the last pattern is shared and is
// still read after the filters are cleared or this tool is gone.
void kel_file_tool::choose_type(std::uint32_t position) {
    if (position >= 1 && position <= filter_count()) {
        chosen_pattern_ = interned(filter_pattern(position));
        chosen_label_ = interned(filter_label(position));
    } else {
        chosen_pattern_ = interned(kel_message_text(all_key));
        chosen_label_ = interned(kel_message_text(all_name_key));
    }
    kel_file_tool_last_pattern = chosen_pattern_;
    if (chosen_label_) remembered_types()[filter_text().utf8_string()] = utf8_of(chosen_label_);
}

bool kel_file_tool::may_replace(const wxString& typed, wxWindow* parent, const wxString& caption) {
    // By now path_ may carry the type's extension: "plan" typed, "plan.svg" to be written. Only
    // when the two differ and the file exists is there something to ask.
    const char* written = path_->get_native_text();
    if (!written || typed == wxString::FromUTF8(written) || !kel_fs::is_file(written)) return true;
    // The selector asked about the typed name only.
    return say_about_file(replace_key, written, parent, caption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxID_YES;
}

kel_path* kel_file_tool::ask_open_path(const kel_string* title, wxWindow* parent) {
    wxASSERT(wxIsMainThread());
    // Cleared first, so that after a cancel or a failure the tool names no type from an earlier
    // call.
    chosen_label_ = chosen_pattern_ = nullptr;
    const kel_file_answer answer = ask(file_request(kel_file_selector::open_file, title, parent));
    if (!answer.chosen || !take_answer(answer.path) || !path_->is_file()) return nullptr;
    const char* native = path_->get_native_text();
    if (!native) return nullptr;
    shared_folder() = kel_fs::parent_of(native);
    // The type follows from the file's name, not from the filter the user had selected.
    choose_type(kel_file_tool_type_of(*this, native));
    return path_;
}

kel_path* kel_file_tool::ask_save_path(const kel_string* title, wxWindow* parent) {
    wxASSERT(wxIsMainThread());
    chosen_label_ = chosen_pattern_ = nullptr;
    kel_file_request request = file_request(kel_file_selector::save_file, title, parent);
    // Each round ends in a return, with null or the accepted path, or shows the selector again
    // after a refused extension or a no to replacing.
    for (;;) {
        const kel_file_answer answer = ask(request);
        if (!answer.chosen || !take_answer(answer.path)) return nullptr;
        const char* native = path_->get_native_text();
        if (!native) return nullptr;
        // Copied before path_ gets its extension: may_replace compares with the name as typed, and
        // the selector comes back on it.
        const std::string typed = native, folder = kel_fs::parent_of(typed);
        if (folder.empty() || !kel_fs::is_directory(folder)) return nullptr;
        // The selector again, where the user was, on the name typed.
        const auto again_on_typed = [&](int filter_index) {
            request.folder = wxString::FromUTF8(folder.c_str());
            request.file_name = wxString::FromUTF8(kel_fs::last_component(typed).c_str());
            request.filter_index = filter_index;
        };
        if (const std::string refused = kel_file_tool_refused_extension(*this, native); !refused.empty()) {
            // Never a file of another type under another name: the user is
            // told, and the selector comes again.
            (void)say_about_file(not_offered_key, refused.c_str(), parent, request.message, wxOK | wxICON_INFORMATION);
            again_on_typed(answer.filter_index);
            continue;
        }
        // From the dialog's index to the tool's position: with three types, index 1 becomes 2,
        // while -1 or 3 becomes 0.
        const std::uint32_t selected = answer.filter_index >= 0 && std::uint32_t(answer.filter_index) < filter_count()
                                           ? answer.filter_index + 1
                                           : 0;
        const std::uint32_t position = kel_file_tool_save_type(*this, selected, native);
        const wxString extension = kel_file_tool_forced_extension(filter_pattern(position));
        // Done before may_replace, which must look for the file under the name it will really
        // have.
        if (!extension.empty() && !path_->replace_extension_text(extension.utf8_str().data(), kel_charset_unicode))
            return nullptr;
        if (may_replace(wxString::FromUTF8(typed.c_str()), parent, request.message)) {
            shared_folder() = folder;
            choose_type(position);
            return path_;
        }
        // Not that file: the selector again, on the type the name was given.
        again_on_typed(position >= 1 ? static_cast<int>(position - 1) : answer.filter_index);
    }
}

// Leaves the chosen type alone, as a folder has none. The next selector opens in the folder
// itself, not in its parent as after a file.
kel_path* kel_file_tool::ask_folder(const kel_string* title, wxWindow* parent) {
    wxASSERT(wxIsMainThread());
    const kel_file_answer answer = ask(file_request(kel_file_selector::folder, title, parent));
    if (!answer.chosen || !take_answer(answer.path) || !path_->is_directory()) return nullptr;
    const char* native = path_->get_native_text();
    if (!native) return nullptr;
    shared_folder() = native;
    return path_;
}

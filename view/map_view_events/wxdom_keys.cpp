// The canvas's key events and the questions its commands and drawing tools
// ask: the text of the text tool, the picture file of the image tool, the
// identifier and name of the selection, and the message about a picture
// that cannot be read.
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <memory>
#include <string>

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/wxwin.h"
#include "view/map_view/wxdom.h"

namespace {

wxString to_wx(const kel_string& text) {
    kel_string copy;
    (void)copy.assign(&text);
    const char* utf8 = copy.get_utf8();
    return utf8 ? wxString::FromUTF8(utf8) : wxString();
}

// The catalogue text of a key (the key itself when it has none).
wxString catalogue(const char* key) {
    const kel_string* text = kel_message_text(key);
    return text ? to_wx(*text) : wxString(key);
}

bool is_command_key(int code, bool ctrl) {
    switch (code) {
        case key_backspace:
        case key_enter:
        case key_escape:
        case key_space:
        case key_delete:
        case key_shift:
        case key_arrow_left:
        case key_arrow_up:
        case key_arrow_right:
        case key_arrow_down:
            return true;
        case 'A':
        case 'C':
        case 'F':
        case 'V':
        case 'X':
        case 'Y':
        case 'Z':
            return ctrl;
        default:
            return false;
    }
}

}  // namespace

void kel_wxdom::on_key_down(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    // The keypad's Enter is Enter.
    const int key = code == WXK_NUMPAD_ENTER ? key_enter : code;
    if (!is_command_key(key, event.ControlDown())) {
        event.Skip();
        return;
    }
    stop_exact_job();
    key_down(key, event.ControlDown(), event.ShiftDown());
}

void kel_wxdom::on_key_up(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (code != key_space && code != key_shift) {
        event.Skip();
        return;
    }
    key_up(code);
}

bool kel_wxdom::ask_text(kel_view_question question, const kel_string& initial, kel_string& answer) {
    if (question == kel_view_question::new_text) {
        // An empty answer is taken as a cancel.
        const wxString text = wxGetTextFromUser(catalogue("wxdom_whattext"), wxString(), wxString(), nullptr);
        return !text.empty() && answer.set_utf8(text.ToUTF8().data());
    }
    const bool id = question == kel_view_question::identifier;
    kel_string title, prompt;
    if (const kel_string* t = kel_message_text(id ? "view_edit_id_title" : "view_edit_name_title"))
        (void)title.assign(t);
    if (const kel_string* t = kel_message_text(id ? "view_edit_id" : "view_edit_name")) (void)prompt.assign(t);
    std::unique_ptr<kel_string, kel_discarder> given(kel_wxwin_ask_text(this, &title, &prompt, &initial, 1, 0));
    if (!given) return false;
    return answer.assign(given.get()) || given->length() == 0;
}

bool kel_wxdom::ask_image_file(kel_path& path) {
    // The folder and the type the user chose last, in any dialog, come back.
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return false;
    tool->clear_filters();
    for (const char* key : {"filtool_ext_png", "filtool_ext_gif", "filtool_ext_jpeg"})
        if (!tool->add_filter(key)) return false;
    kel_path* chosen = tool->ask_open_path(kel_message_text("wxdom_whatimage"), this);
    return chosen && path.assign(chosen);
}

void kel_wxdom::show_message(const kel_string& text, const kel_string& caption) {
    if (message_hook) {
        message_hook(to_wx(text));
        return;
    }
    wxMessageBox(to_wx(text), to_wx(caption), wxOK | wxCENTRE, this);
}

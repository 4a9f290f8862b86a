// What the tests of the module libraries share: the frame tests' context
// with a few more module codes in the factory (so that the standard
// libraries hold two modules each), a user data folder of its own, a hook
// that answers message boxes and text questions from a script, and a user
// library file read back.
#pragma once

#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/library/stdlib_panel.h"
#include "app/library/user_library_file.h"
#include "base/io/files.h"
#include "base/text/error.h"
#include "tests/app/frame/frame_test_support.h"

namespace library_test {

using namespace frame_test;

struct quant_module : pictured_module {
    explicit quant_module(dg_mod_group* g)
        : pictured_module(g, relay_ports(), dg_family::processing, dg_module_type::quantization, "Quant", "#20A0A0") {}
};
struct fill_module : pictured_module {
    explicit fill_module(dg_mod_group* g)
        : pictured_module(g, relay_ports(), dg_family::representation, dg_module_type::fill, "Fill", "#A0A020") {}
};

// The frame tests' context, two more codes, and "user" of the scratch
// folder as the user data folder (the previous one comes back).
struct library_context : app_context_for_test {
    library_context() {
        EXPECT_TRUE(
            builder.register_module(dg_family::processing, dg_module_type::quantization, tq_make_module<quant_module>));
        EXPECT_TRUE(
            builder.register_module(dg_family::representation, dg_module_type::fill, tq_make_module<fill_module>));
        previous_user.reset(kel_get_user_folder());
        std::filesystem::create_directories(user());
        kel_owned<kel_path> path = kel_make<kel_path>();
        EXPECT_TRUE(path && path->set_native_text(user().c_str()));
        kel_set_user_folder(path.get());
    }
    ~library_context() {
        if (previous_user) kel_set_user_folder(previous_user.get());
    }
    std::string user() const { return folder / "user"; }
    std::string libraries() const { return user() + "/libraries"; }

    kel_owned<kel_path> previous_user;
};

// Message boxes are answered from `answers` (Yes when none is left) and
// their texts noted; a text question gets the next of `texts` typed and
// OK (cancelled when none is left).
class scripted_answers : public wxModalDialogHook {
public:
    scripted_answers() { Register(); }
    ~scripted_answers() override { Unregister(); }

    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            shown.push_back(box->GetMessage().utf8_string());
            if (answers.empty()) return wxID_YES;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        asked.push_back(dialog->GetClassInfo()->GetClassName());
        if (texts.empty()) return wxID_CANCEL;
        const std::string text = texts.front();
        texts.pop_front();
        if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog)) {
            entry->SetValue(wxString::FromUTF8(text));
        } else {
            for (wxWindow* child : dialog->GetChildren())
                if (auto* field = dynamic_cast<wxTextCtrl*>(child)) field->SetValue(wxString::FromUTF8(text));
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

    std::deque<int> answers;
    std::deque<std::string> texts;
    std::vector<std::string> shown;
    std::vector<wxString> asked;
};

// The labels of a library's icons in order, joined by ";".
inline std::string icon_labels(tq_stdlib* library) {
    std::string text;
    const kel_list& icons = library->handler()->icons;
    for (std::uint32_t i = 1; i <= icons.count(); ++i)
        text += diagram_test::text_of(kel_icon_of(icons.node_at(i))->label.get()) + ";";
    return text;
}

// A user library file read back: its module names in order, then
// "|libname|libdispname"; "<unreadable>" when it cannot be read.
inline std::string file_content(const std::string& path, dg_mod_builder* builder) {
    kel_owned<kel_path> file = path_of(path);
    kel_error ignored;
    tq_user_library_content read = tq_read_user_library(file.get(), builder, &ignored);
    if (!read.read) return "<unreadable>";
    std::string text;
    if (read.group)
        for (dg_mod_gen* m : read.group->modules()) text += diagram_test::text_of(m->get_name()) + ";";
    return text + "|" + diagram_test::text_of(read.name.get()) + "|" + diagram_test::text_of(read.display_name.get());
}

// The pane of the frame's manager that holds the window.
inline wxAuiPaneInfo& pane_of(tq_auimain* frame, wxWindow* window) { return frame->aui.GetPane(window); }

// The user library panels of a frame, in pane order.
inline std::vector<tq_stdlib*> user_libraries(tq_auimain* frame) {
    std::vector<tq_stdlib*> found;
    wxAuiPaneInfoArray& panes = frame->aui.GetAllPanes();
    for (std::size_t i = 0; i < panes.GetCount(); ++i)
        if (auto* library = dynamic_cast<tq_stdlib*>(panes.Item(i).window); library && library->is_user_library())
            found.push_back(library);
    return found;
}

// The rows of the library's icons that its pane cuts off at the bottom,
// whether its diagram shows a vertical scroll bar, and the room left below
// the last row (beyond the margin above the first).
struct rows_in_sight {
    std::size_t rows = 0;
    std::size_t cut = 0;
    bool bar = false;
    int room_below = 0;
};
inline rows_in_sight rows_of(tq_stdlib* library) {
    const tq_diagram_handler* h = library->handler();
    const wxWindow* diagram = library->diagram;
    std::set<double> rows, cut;
    for (std::uint32_t k = 1; k <= h->icons.count(); ++k) {
        const kel_wxdiagicon* icon = kel_icon_of(h->icons.node_at(k));
        rows.insert(icon->position.y);
        if (icon->whole_box.max.y - h->scroll_y > diagram->GetClientSize().y) cut.insert(icon->position.y);
    }
    const kel_bounds box = library->handler()->get_icons_bounds();
    return {rows.size(), cut.size(), diagram->GetScrollThumb(wxVERTICAL) < diagram->GetScrollRange(wxVERTICAL),
            diagram->GetClientSize().y - static_cast<int>(box.max.y + box.min.y)};
}

// Sends a menu command of the library panel as its menu would.
inline void run_menu(tq_stdlib* library, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(library);
    library->GetEventHandler()->ProcessEvent(event);
    settle(20);
}

}  // namespace library_test

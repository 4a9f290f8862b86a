// On the virtual display: the canvas driven by posted mouse and key
// events. One object drawn with each tool (the text prompt answered from
// the event loop), identifiers and names edited from the keyboard through
// the two questions, and copy and paste (the picture on the system
// clipboard read back by xclip, the internal copy pasted), each undone
// through Ctrl+Z.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/geometry/devices/emf_render.h"
#include "tests/support/fixtures.h"
#include "tests/view/canvas_gui_support.h"
#include "tests/view/map_view_events/tool_fixture.h"
#include "view/map_view/wxdom.h"

namespace {

using namespace view_test;

std::string fixture_image(const char* name) {
    return ostrel_test::fixture_file(std::string("geometry/images/") + name);
}

wxTextCtrl* find_text_field(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* field = dynamic_cast<wxTextCtrl*>(child)) return field;
        if (wxTextCtrl* inner = find_text_field(child)) return inner;
    }
    return nullptr;
}

// Answers the dialogs as they open, in order: the text typed into the
// dialog's field, then OK; nullopt cancels. Keeps each dialog's title and
// the text its field opened with.
class dialog_answers : public wxEventFilter {
public:
    dialog_answers() { wxEvtHandler::AddFilter(this); }
    ~dialog_answers() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() != wxEVT_INIT_DIALOG || answers.empty()) return Event_Skip;
        auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
        if (!dialog) return Event_Skip;
        const std::optional<std::string> answer = answers.front();
        answers.pop_front();
        titles.push_back(std::string(dialog->GetTitle().utf8_str()));
        // Answered once the dialog runs its own loop.
        wxTheApp->CallAfter([this, dialog, answer] {
            wxTextCtrl* field = find_text_field(dialog);
            opened_with.push_back(field ? std::string(field->GetValue().utf8_str()) : "");
            if (!answer) {
                dialog->EndModal(wxID_CANCEL);
                return;
            }
            if (field) field->SetValue(wxString::FromUTF8(answer->c_str()));
            // The OK button, so that the dialog takes the field's value.
            wxWindow* ok = dialog->FindWindow(wxID_OK);
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            press.SetEventObject(ok);
            if (ok) ok->GetEventHandler()->ProcessEvent(press);
            if (dialog->IsModal()) dialog->EndModal(wxID_OK);
        });
        return Event_Skip;
    }

    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> titles;
    std::vector<std::string> opened_with;
};

// The clipboard's targets as another program reads them (xclip), this
// process answering its requests meanwhile; empty when xclip failed.
std::string clipboard_targets() {
    std::string output;
    return xclip("-t TARGETS -o", output) ? output : std::string();
}

// The canvas with the picture file of the image tool given by the test:
// the file selector is the system's own.
class canvas : public kel_wxdom {
public:
    using kel_wxdom::kel_wxdom;
    std::string picture_file;

protected:
    bool ask_image_file(kel_path& path) override {
        return !picture_file.empty() && path.set_native_text(picture_file.c_str());
    }
};

// The shown canvas with its squares in the layer "base".
struct editing_fixture : ::testing::Test, shown_canvas<canvas, recording_delegate> {
    language english{"en"};

    void SetUp() override {
        open();
        kel_string name("base");
        layer->set_name(&name);
    }
    void TearDown() override { close(); }
    void drag(double x0, double y0, double x1, double y1) {
        send(wxEVT_LEFT_DOWN, x0, y0);
        send(wxEVT_MOTION, (x0 + x1) / 2, (y0 + y1) / 2);
        send(wxEVT_MOTION, x1, y1);
        send(wxEVT_LEFT_UP, x1, y1);
    }
    void key(int code, bool ctrl = false, wxEventType type = wxEVT_KEY_DOWN) {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetControlDown(ctrl);
        event.SetEventObject(view);
        event.SetId(view->GetId());
        view->GetEventHandler()->ProcessEvent(event);
    }
    kel_vect_object* newest() const {
        return layer->objects->count() ? kel_vect_list::get_node_data(layer->objects->last_node()) : nullptr;
    }
};

TEST_F(editing_fixture, one_object_with_each_tool) {
    dialog_answers answers;
    struct gesture {
        std::int32_t mode;
        double x0, y0, x1, y1;
        const char* kind;
    };
    const gesture gestures[] = {
        {mode_draw_rect, 5, 30, 30, 45, "rect"},   {mode_draw_line, 35, 30, 60, 45, "poly"},
        {mode_draw_circle, 80, 40, 85, 40, "arc"}, {mode_draw_point, 90, 10, 90, 10, "point"},
        {mode_draw_text, 5, 60, 5, 60, "text"},    {mode_draw_image, 30, 60, 50, 75, "image"},
    };
    answers.answers = {"Label"};
    view->picture_file = fixture_image("logo.png");
    for (const gesture& g : gestures) {
        view->set_mouse_mode(g.mode);
        if (g.x0 == g.x1 && g.y0 == g.y1)
            click(g.x0, g.y0);
        else
            drag(g.x0, g.y0, g.x1, g.y1);
        ASSERT_NE(newest(), nullptr);
        EXPECT_EQ(signature(newest()).rfind(g.kind, 0), 0u) << signature(newest());
        EXPECT_EQ(view->get_undo_list().current()->added_object_type, g.mode);
        EXPECT_FALSE(view->HasCapture());
    }
    EXPECT_EQ(answers.titles, std::vector<std::string>{""});
    // Polyline and polygon: three presses, then Enter.
    for (std::int32_t mode : {mode_draw_polyline, mode_draw_polygon}) {
        view->set_mouse_mode(mode);
        const double y = mode == mode_draw_polyline ? 85 : 92;
        click(60, y);
        send(wxEVT_MOTION, 75, y + 5);
        click(75, y + 5);
        click(95, y);
        key(WXK_RETURN);
        auto* figure = dynamic_cast<kel_vpoly*>(newest());
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->count(), mode == mode_draw_polyline ? 3u : 4u);
        EXPECT_EQ(figure->is_closed(), mode == mode_draw_polygon);
    }
    EXPECT_EQ(layer->objects->count(), 11u);
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{11, 10, 12, 14, 8, 9, 13, 13}));

    ASSERT_TRUE(view->update_back_buffer(true));
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS"))
        view->back_buffer().ConvertToImage().SaveFile((std::filesystem::path(folder) / "drawing_tools.png").string(),
                                                      wxBITMAP_TYPE_PNG);
    // The text prompt's answer.
    bool text_found = false;
    for (kel_vect_object* o : *layer->objects)
        if (auto* t = dynamic_cast<kel_vtext*>(o)) text_found = utf8(t->get_text()) == "Label";
    EXPECT_TRUE(text_found);

    // Everything drawn goes with Ctrl+Z, one object a step.
    view->set_mouse_mode(mode_select);
    for (int i = 0; i < 8 * 3; ++i) key('Z', true);
    EXPECT_EQ(layer->objects->count(), 3u);
}

TEST_F(editing_fixture, identifier_and_name_from_the_keyboard) {
    dialog_answers answers;
    click(15, 15);
    click(45, 15, true);
    answers.answers = {"x7", "Seven"};
    key(WXK_RETURN);
    EXPECT_TRUE(answers.answers.empty());
    EXPECT_EQ(answers.titles, (std::vector<std::string>{"Identifier", "Name"}));
    EXPECT_EQ(answers.opened_with, (std::vector<std::string>{"", ""})) << "a and b share no identifier";
    for (kel_vect_object* o : {static_cast<kel_vect_object*>(a), static_cast<kel_vect_object*>(b)}) {
        EXPECT_EQ(id_of(o), "x7");
        EXPECT_EQ(utf8(o->get_name()->text), "Seven");
    }
    EXPECT_EQ(id_of(c), "c");

    // Proposed again; cancelled at the name: nothing changes.
    answers.answers = {"x8", std::nullopt};
    key(WXK_RETURN);
    EXPECT_EQ(answers.opened_with, (std::vector<std::string>{"", "", "x7", "Seven"}));
    EXPECT_EQ(id_of(a), "x7");

    key('Z', true);
    EXPECT_EQ(id_of(a), "a");
    EXPECT_EQ(id_of(b), "b");
    EXPECT_EQ(a->get_name(), nullptr);
}

TEST_F(editing_fixture, copy_and_paste_from_the_keyboard) {
    view->editing_enabled = true;
    click(75, 75);
    key('C', true);
    EXPECT_EQ(view->get_undo_list().current()->kind, undo_kind_copy);
    // The same Ctrl+C put the selection on the system clipboard as a picture.
    if (emf_render::have("xclip")) {
        const std::string targets = clipboard_targets();
        EXPECT_NE(targets.find("image/x-emf"), std::string::npos) << targets;
        EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    }
    key('V', true);
    ASSERT_EQ(layer->objects->count(), 4u);
    EXPECT_EQ(signature(newest()), signature(c));
    EXPECT_EQ(selected_ids(*view), std::vector<std::string>{"c"});
    EXPECT_TRUE(view->is_selected(newest()));
    // Moved off its original with the arrows, then taken back.
    key(WXK_RIGHT);
    EXPECT_NEAR(newest()->bounds.min.x, 70.5, 1e-9);
    key(WXK_DELETE);
    EXPECT_EQ(layer->objects->count(), 3u);
    key('Z', true);
    key('Z', true);
    key('Z', true);
    EXPECT_EQ(layer->objects->count(), 3u);
    EXPECT_EQ(signature(newest()), signature(c));
    // Other keys go on to the toolkit.
    key('Q');
    key(WXK_SPACE);
    EXPECT_EQ(view->mouse_mode, mode_pan);
    key(WXK_SPACE, false, wxEVT_KEY_UP);
    EXPECT_EQ(view->mouse_mode, mode_select);
}

}  // namespace

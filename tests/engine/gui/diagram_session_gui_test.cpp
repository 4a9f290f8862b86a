// A user at the diagram editor, through the display server's own input
// (xdotool): hovering, moving an icon, linking two, a band, renaming a
// label by typing, and dragging an icon out onto another window with Alt,
// after which a right drag still draws a link. Screen grabs of the way are
// kept under $OSTREL_KEEP_RENDERS when it is set.
#include <gtest/gtest.h>
#include <wx/dnd.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "tests/engine/gui/diagram_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace diagram_test;

class text_drop : public wxTextDropTarget {
public:
    explicit text_drop(std::string* into) : into_(into) {}
    bool OnDropText(wxCoord, wxCoord, const wxString& text) override {
        *into_ = text.utf8_string();
        return true;
    }

private:
    std::string* into_;
};

TEST(DiagramSession, AUserMovesLinksRenamesAndDragsOut) {
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is installed by scripts/install-deps.sh";
    scratch_folder scratch;
    editor_frame f(wxSize(520, 360));
    test_icon* map = f.add("Map", 40, 40, "#D03030");
    test_icon* data = f.add("Data", 40, 160, "#30A030");
    test_icon* classes = f.add("Classes", 220, 60, "#3050D0");
    test_icon* fills = f.add("Fills", 300, 200, "#D0A020");
    f.handler->rename_enabled = true;
    f.handler->real_drag = true;
    f.handler->mark_saved();
    f.handler->take_trace();

    // Another window that takes dropped text, right of the editor.
    std::string dropped;
    wxFrame* other = new wxFrame(nullptr, wxID_ANY, "drop here", wxPoint(600, 20), wxSize(300, 200));
    auto* target = new wxTextCtrl(other, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    target->SetDropTarget(new text_drop(&dropped));
    other->Show();
    settle(200);

    const wxPoint origin = f.window->ClientToScreen(wxPoint(0, 0));
    auto screen_of = [&](const kel_wxdiagicon* icon) {
        return origin + wxPoint(static_cast<int>(icon->position.x) + 14, static_cast<int>(icon->position.y) + 14);
    };
    auto grab = [&](const char* name) {
        settle(100);
        const wxImage shot = grab_screen(scratch / name);
        EXPECT_TRUE(shot.IsOk()) << name;
        keep_render(shot, name);
    };

    // Hovering over an icon sets its label as the tooltip.
    ASSERT_EQ(xdotool(at(screen_of(map)) + glide(screen_of(map), screen_of(map) + wxPoint(2, 1), 2)), 0);
    EXPECT_EQ(f.window->GetToolTipText(), "Map");

    // Moving "Data" 150 right and 60 down.
    const wxPoint data_at = screen_of(data);
    ASSERT_EQ(xdotool(at(data_at) + " mousedown 1" + glide(data_at, data_at + wxPoint(150, 60)) + " mouseup 1"), 0);
    EXPECT_EQ(data->position, kel_vector(190, 220));
    EXPECT_EQ(f.selection(), "Data");
    EXPECT_TRUE(f.handler->modified);

    // Linking "Map" to "Data" with the right button.
    const wxPoint map_at = screen_of(map), data_now = screen_of(data);
    ASSERT_EQ(xdotool(at(map_at) + " mousedown 3" + glide(map_at, data_now) + " mouseup 3"), 0);
    EXPECT_EQ(f.arrows(), "Map>Data");

    // A band over the whole diagram, grabbed while it is drawn.
    const wxPoint corner = origin + wxPoint(10, 10), far = origin + wxPoint(470, 300);
    ASSERT_EQ(xdotool(at(corner) + " mousedown 1" + glide(corner, far)), 0);
    EXPECT_EQ(f.handler->feedback().figures().size(), 1u);
    grab("session_band.png");
    ASSERT_EQ(xdotool(" mouseup 1"), 0);
    EXPECT_EQ(f.selection(), "Map Map>Data Data Classes Fills");

    // Renaming "Classes" by clicking its label and typing.
    const wxPoint label = origin + wxPoint(static_cast<int>(classes->label_box.min.x + classes->label_box.max.x) / 2,
                                           static_cast<int>(classes->label_box.min.y) + 4);
    ASSERT_EQ(xdotool(at(label) + " click 1 sleep 0.3"), 0);
    ASSERT_TRUE(f.handler->editor->IsShown());
    grab("session_rename.png");
    ASSERT_EQ(xdotool(" type --delay 30 Quantiles"), 0);
    ASSERT_EQ(xdotool(" key Return"), 0);
    settle_until([&] { return !f.handler->editor->IsShown(); });
    EXPECT_EQ(classes->name(), "Quantiles");

    // Dragging "Fills" out with Alt onto the other window.
    const wxPoint fills_at = screen_of(fills);
    const wxPoint drop_at = target->ClientToScreen(wxPoint(100, 60));
    // The screen is grabbed half way, the picture under the pointer.
    const wxPoint half = fills_at + (drop_at - fills_at) / 2;
    ASSERT_EQ(run_answering("xdotool" + at(fills_at) + " keydown alt mousedown 1" + glide(fills_at, half, 6) +
                            " sleep 0.3 && import -window root " + scratch / "drag.png" + " && xdotool" +
                            glide(half, drop_at, 6) + " sleep 0.3 mouseup 1 keyup alt sleep 0.3"),
              0);
    const wxImage drag(scratch / "drag.png", wxBITMAP_TYPE_PNG);
    keep_render(drag, "session_drag.png");
    EXPECT_EQ(pixel_text(drag, half.x, half.y), "#D0A020") << "the icon's picture travels under the pointer";
    settle_until([&] { return !dropped.empty(); }, 3000);
    EXPECT_EQ(dropped, "Fills");
    EXPECT_EQ(f.handler->dragged_text, "Fills");
    EXPECT_EQ(f.handler->pressed_icon, nullptr) << "nothing stays pressed after the drag";
    EXPECT_EQ(fills->position, kel_vector(300, 200)) << "dragged out, not moved";

    // A right drag afterwards draws a link from "Quantiles" to "Fills".
    const wxPoint classes_at = screen_of(classes), fills_now = screen_of(fills);
    ASSERT_EQ(xdotool(at(classes_at) + " mousedown 3" + glide(classes_at, fills_now) + " mouseup 3"), 0);
    EXPECT_EQ(f.arrows(), "Map>Data Quantiles>Fills");
    grab("session_end.png");
    other->Destroy();
    settle(50);
}

}  // namespace

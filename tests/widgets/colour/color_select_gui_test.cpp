// The colour chooser on the virtual display, driven by real pointer and
// key events: the swatch's gesture, the colour dialog answered through
// the dialog hook (observers, defined flag, shared colours), typed values,
// the swatch and its crossed white box in screenshots, and the preferred
// colours kept in the preferences file (read back with the sqlite3 tool)
// and offered by the dialog of another process.
#include "widgets/colour/color_select.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "base/system/alloc.h"
#include "tests/widgets/gui_support.h"
#include "widgets/buttons/bitmap_button.h"
#include "widgets/colour/color_dialog.h"

namespace {

using namespace widgets_test;

// Tells a shared log who was told.
class logging_observer : public kel_color_select_acdlg {
public:
    logging_observer(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void colour_changed(kel_color_select*) override { log_.push_back(name_); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

struct chooser_fixture : ::testing::Test {
    scratch_folder folder;
    std::string prefdb = folder.file("prefdb");
    kel_owned<kel_db> db = kel_make<kel_db>();
    kel_owned<kel_prefman> prefs;
    shown_frame shown;
    wxPanel* panel = new wxPanel(shown.frame);
    kel_color_select* chooser = nullptr;
    pointer mouse;
    std::vector<std::string> log;

    void SetUp() override {
        ASSERT_TRUE(db && db->open_file(prefdb.c_str(), 1));
        prefs = kel_make<kel_prefman>(db.get());
        ASSERT_TRUE(prefs);
        kel_color_dialog::set_preferences(prefs.get());
        panel->SetSize(shown.frame->GetClientSize());
        chooser = new kel_color_select(panel, wxID_ANY, true, true);
        chooser->Move(20, 20);
        shown.show();
    }
    void TearDown() override { kel_color_dialog::set_preferences(nullptr); }

    wxPoint swatch_middle() const {
        const wxSize s = chooser->swatch()->GetClientSize();
        return wxPoint(s.x / 2, s.y / 2);
    }
    void click_control(wxWindow* dialog, int id) {
        wxWindow* w = dialog->FindWindow(id);
        ASSERT_NE(w, nullptr) << id;
        mouse.click(w, wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2));
    }
    void click_cell(wxWindow* dialog, int grid_id, int cell) {
        wxWindow* grid = dialog->FindWindow(grid_id);
        ASSERT_NE(grid, nullptr);
        const wxRect r = kel_color_dialog::cell_rect(cell);
        mouse.click(grid, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    }
    std::string stored(int slot) { return stored_preference(prefdb, kel_color_dialog::preference_tag(slot).data()); }
};

}  // namespace

TEST_F(chooser_fixture, a_release_outside_the_swatch_or_a_lost_capture_opens_nothing) {
    int colour_dialogs = 0;
    dialog_answerer answer([&](wxDialog* d) {
        if (dynamic_cast<kel_color_dialog*>(d)) ++colour_dialogs;
        d->EndModal(wxID_CANCEL);
    });
    // Released beside the swatch.
    mouse.move_to(chooser->swatch(), swatch_middle());
    mouse.press();
    EXPECT_TRUE(chooser->swatch()->HasCapture());
    mouse.move_to(chooser->swatch(), wxPoint(60, 10));
    mouse.release();
    EXPECT_FALSE(chooser->swatch()->HasCapture());
    // Held while another dialog takes the mouse, released on the swatch.
    mouse.move_to(chooser->swatch(), swatch_middle());
    mouse.press();
    wxDialog interrupting(shown.frame, wxID_ANY, "interrupting");
    interrupting.ShowModal();
    EXPECT_FALSE(chooser->swatch()->HasCapture());
    mouse.release();
    settle(200);
    EXPECT_EQ(colour_dialogs, 0);
    EXPECT_EQ(answer.shown, 1);
}

TEST_F(chooser_fixture, the_dialog_tells_observers_in_order_and_sets_the_defined_flag_on_ok_only) {
    logging_observer a("a", log), b("b", log);
    chooser->add_observer(&a);
    chooser->add_observer(&b);
    chooser->add_observer(&a);
    const wxColour basic = kel_color_dialog::basic_colour(9);
    struct {
        const char* what;
        int button;
        std::vector<std::string> told;
        bool defined;
        wxColour shown;
    } cases[] = {
        {"cancel", wxID_CANCEL, {}, false, wxColour(0, 0, 255)},
        {"ok", wxID_OK, {"a", "b", "a"}, true, basic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        chooser->set_defined(false);
        wxColour offered;
        dialog_answerer answer([&](wxDialog* d) {
            offered = static_cast<kel_color_dialog*>(d)->colour_data().GetColour();
            click_cell(d, kel_color_dialog::id_basic_cells, 9);
            click_control(d, c.button);
        });
        mouse.click(chooser->swatch(), swatch_middle());
        ASSERT_TRUE(settle_until([&] { return !wxTheApp->GetTopWindow() || answer.shown == 1; }));
        settle(200);
        EXPECT_EQ(rgb(offered), "0,0,255");
        EXPECT_EQ(log, c.told);
        EXPECT_EQ(chooser->is_defined(), c.defined);
        const kel_color* now = chooser->colour();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(rgb(wxColour(now->red, now->green, now->blue)), rgb(c.shown));
        // The shared colour of its red, green and blue, as any other
        // holder of those values gets it.
        EXPECT_EQ(now, kel_color_pool_get_rgb(now->red, now->green, now->blue));
    }
}

TEST_F(chooser_fixture, typed_values_are_clamped_and_rewritten_at_once) {
    logging_observer a("a", log);
    chooser->add_observer(&a);
    EXPECT_FALSE(chooser->fields_expanded());
    kel_wxbbut* expand = chooser->expand_button();
    mouse.click(expand, wxPoint(10, 10));
    EXPECT_TRUE(chooser->fields_expanded());
    EXPECT_FALSE(expand->IsShown());
    screenshot("chooser_expanded");
    chooser->set_defined(false);
    wxTextCtrl* red = chooser->red_field();
    EXPECT_EQ(red->GetValue(), "0");
    EXPECT_EQ(chooser->blue_field()->GetValue(), "255");

    struct {
        const char* typed;  // null: the field emptied with Backspace
        const char* field;
        int value;
    } cases[] = {
        {"12", "12", 12}, {"300", "255", 255}, {"abc", "0", 0}, {nullptr, "0", 0}, {"-", "0", 0}, {"77", "77", 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(emptied)");
        mouse.click(red, wxPoint(5, 5));
        // Without a window manager the frame never holds the keyboard
        // focus, so the field gets it as the click would give it.
        red->SetFocus();
        settle(50);
        red->SelectAll();
        if (c.typed)
            mouse.text(c.typed);
        else
            mouse.key(WXK_BACK);
        EXPECT_EQ(red->GetValue(), c.field);
        EXPECT_EQ(chooser->colour()->red, c.value);
        EXPECT_EQ(chooser->colour()->blue, 255);
    }
    // Text put in at once (a paste) is read the same way: a minus sign
    // makes it 0.
    red->SetValue("-5");
    EXPECT_EQ(red->GetValue(), "0");
    EXPECT_EQ(chooser->colour()->red, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(chooser->is_defined());
    EXPECT_EQ(chooser->reentrancy(), 0);

    // A chooser that is not editable shows its fields but ignores them.
    auto* fixed = new kel_color_select(panel, wxID_ANY, true, false);
    fixed->set_colour(kel_color_pool_get_rgb(1, 2, 3));
    fixed->red_field()->SetValue("200");
    EXPECT_EQ(fixed->colour(), kel_color_pool_get_rgb(1, 2, 3));
}

TEST_F(chooser_fixture, the_swatch_and_the_white_box_with_its_black_cross) {
    chooser->set_colour(kel_color_pool_get_rgb(200, 30, 40));
    const wxSize s = chooser->swatch()->GetClientSize();
    ASSERT_GT(s.x, 10);
    // The theme's raised border rounds the corners over the client area:
    // the checks keep 3 pixels away from them.
    const wxRect inner = wxRect(s).Deflate(3);
    {
        screenshot shot("chooser_swatch");
        ASSERT_TRUE(shot.ok());
        EXPECT_EQ(shot.count(chooser->swatch(), inner, wxColour(200, 30, 40)), inner.width * inner.height);
    }
    chooser->set_defined(false);
    screenshot shot("chooser_crossed_box");
    ASSERT_TRUE(shot.ok());
    const wxWindow* w = chooser->swatch();
    EXPECT_EQ(rgb(shot.at(w, {0, s.y / 2})), "0,0,0");        // outline
    EXPECT_EQ(rgb(shot.at(w, {s.x - 1, s.y / 2})), "0,0,0");  // outline
    EXPECT_EQ(rgb(shot.at(w, {s.x / 2, 0})), "0,0,0");        // outline
    EXPECT_EQ(rgb(shot.at(w, {s.x / 2, 3})), "255,255,255");  // inside, between the diagonals
    EXPECT_EQ(rgb(shot.at(w, {3, s.y / 2})), "255,255,255");
    // Inside the outline every column is white but where the two
    // diagonals cross it (one pixel each, the same one in the middle).
    for (int x = inner.x; x <= inner.GetRight(); ++x) {
        SCOPED_TRACE(x);
        const wxRect column(x, 1, 1, s.y - 2);
        const int black = shot.count(w, column, *wxBLACK);
        EXPECT_GE(black, 1);
        EXPECT_LE(black, 2);
        EXPECT_EQ(shot.count(w, column, *wxWHITE) + black, s.y - 2);
    }
    EXPECT_EQ(shot.count(w, wxRect(s), wxColour(200, 30, 40)), 0);
}

TEST_F(chooser_fixture, custom_colours_set_then_cancelled_are_stored_and_offered_in_a_new_process) {
    const wxColour first = kel_color_dialog::basic_colour(3);
    dialog_answerer answer([&](wxDialog* d) {
        // A basic colour added goes to custom cell 0; a mixed colour to the
        // selected custom cell 5.
        click_cell(d, kel_color_dialog::id_basic_cells, 3);
        click_control(d, kel_color_dialog::id_add_custom);
        click_cell(d, kel_color_dialog::id_custom_cells, 5);
        slide(d, kel_color_dialog::id_red_slider, 10);
        slide(d, kel_color_dialog::id_green_slider, 20);
        slide(d, kel_color_dialog::id_blue_slider, 30);
        click_control(d, kel_color_dialog::id_add_custom);
        screenshot("colour_dialog_custom_colours");
        click_control(d, wxID_CANCEL);
    });
    mouse.click(chooser->swatch(), swatch_middle());
    ASSERT_TRUE(settle_until([&] { return answer.shown == 1; }));
    settle(300);
    EXPECT_EQ(rgb(wxColour(chooser->colour()->red, chooser->colour()->green, chooser->colour()->blue)), "0,0,255");

    std::vector<std::string> expected(16, colour_cell_hex(*wxWHITE) + "\n");
    expected[0] = colour_cell_hex(first) + "\n";
    expected[5] = colour_cell_hex(wxColour(10, 20, 30)) + "\n";
    for (int slot = 0; slot < 16; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(stored(slot), expected[slot]);
    }

    // Another process opens the dialog over the same file.
    prefs.reset();
    db.reset();
    const std::string offered = run(std::string(OSTREL_COLOUR_PARTNER) + " " + prefdb);
    std::string want;
    for (int slot = 0; slot < 16; ++slot) {
        const wxColour c = slot == 0 ? first : slot == 5 ? wxColour(10, 20, 30) : *wxWHITE;
        want += std::to_string(slot) + " " + rgb(c) + "\n";
    }
    EXPECT_EQ(offered, want);
}

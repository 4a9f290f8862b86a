// The hatch editor on the virtual display: loading and applying hatches
// (one or two directions, the Points page), "Use hatches" and "Choose
// hatches independently" with what they enable, the grids typed into
// (words count as 0, negative numbers refused), reset, the bars switched
// off, the layout and its labels in three languages.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "catalogue/local.h"
#include "geometry/objects/vrect.h"
#include "tests/widgets/gui_support.h"
#include "tests/widgets/hatch/hatch_support.h"
#include "widgets/hatch/hatch_preview.h"

namespace {

using namespace widgets_test;
using namespace hatch_test;

// The preview rectangle's hatch as text: kind, angles, both lists.
std::string preview_hatch(kel_hatch_preview* preview) {
    // The guard is held while the rectangle's hatch is read and turned into text, and goes at the
    // return, so the caller gets a string of its own and no pointer into the rectangle.
    kel_layers_guard hold(*preview);
    const kel_ghatch* h = preview->rectangle()->get_hatch();
    // The first number is the kind, 0 for lines and 1 for dots: lines at 0 and 90 degrees read "0
    // 0 90 [10 2] [4 4]". A rectangle without a hatch gives "none" and not an empty text.
    return h ? hatch_text(*h) : "none";
}

// Types a text into a grid cell and ends the edit with Enter.
void type_cell(pointer& mouse, wxGrid* grid, int row, int column, const char* typed) {
    // Simulated keys go to the window with the focus, so the grid takes it first, and the cursor
    // then names the cell that the typing opens.
    grid->SetFocus();
    grid->SetGridCursor(row, column);
    grid->MakeCellVisible(row, column);
    settle(60);
    // The first character typed opens the cell's editor in place of the old value, so "6" over
    // "10" leaves "6" and not "106". Enter closes the edit, and only then has the grid a new value
    // to report.
    mouse.text(typed);
    mouse.key(WXK_RETURN);
    settle(60);
}

// The second column's controls, enabled or not, in one text.
std::string second_column(const shown_panel& shown) {
    const kel_hatch_panelline& l = shown.lines();
    // One digit a control, in the order label, angle field, dial, bar, button, grid. "111111" is
    // the whole column enabled and "000000" the whole column off; a mixed text shows which control
    // fell out of step.
    std::string out;
    // The element type is spelled out because the controls are of different classes, from which a
    // plain braced list could not deduce one.
    for (const wxWindow* w : std::initializer_list<const wxWindow*>{l.angle_label[1], l.angle_field[1], l.dial[1],
                                                                    l.bar[1], l.predefined[1], l.grid[1]})
        out += w->IsEnabled() ? '1' : '0';
    return out;
}

}  // namespace

TEST(hatch_panel, angles_apart_choose_the_directions_independently) {
    shown_panel shown;
    EXPECT_FALSE(shown.lines().independent->GetValue());
    EXPECT_TRUE(shown.dialog->use_hatch());

    // The two lists differ as well as the angles, so a mix-up of the columns would show in the
    // texts below.
    auto crossed = make_hatch(0, 90, {10, 2}, {4, 4});
    shown.dialog->set_hatch(crossed.get());
    EXPECT_TRUE(shown.lines().independent->GetValue());
    EXPECT_EQ(second_column(shown), "111111");
    EXPECT_EQ(shown.lines().angle_field[1]->GetValue(), "90");
    EXPECT_EQ(text(shown.bar(1)->description()), "[4 4]");
    EXPECT_EQ(grid_rows(shown.grid(1)), (std::vector<std::string>{"4 4"}));
    EXPECT_EQ(preview_hatch(shown.dialog->preview()), "0 0 90 [10 2] [4 4]");
    shown.dialog->apply();
    EXPECT_EQ(hatch_text(shown.dialog->result()), "0 0 90 [10 2] [4 4]");

    // Equal angles: one direction, even with two descriptions; apply
    // writes pattern 1 twice.
    auto same = make_hatch(30, 30, {10, 2}, {4, 4});
    shown.dialog->set_hatch(same.get());
    EXPECT_FALSE(shown.lines().independent->GetValue());
    // The column is off but its bar keeps [4 4]. The apply below writes [10 2] twice into the
    // result without touching that bar, which is why ticking the box further down brings [4 4]
    // back.
    EXPECT_EQ(second_column(shown), "000000");
    shown.dialog->apply();
    EXPECT_EQ(hatch_text(shown.dialog->result()), "0 30 30 [10 2] [10 2]");
    EXPECT_EQ(preview_hatch(shown.dialog->preview()), "0 30 30 [10 2] [10 2]");

    // Ticked by hand: the second column follows, the first grid stays.
    pointer mouse;
    // A real click, since SetValue would change the box without sending the event the editor acts
    // on. The point lies 8 pixels in at half height, on the box itself.
    mouse.click(shown.lines().independent, {8, shown.lines().independent->GetSize().y / 2});
    ASSERT_TRUE(shown.lines().independent->GetValue());
    EXPECT_EQ(second_column(shown), "111111");
    EXPECT_TRUE(shown.grid(0)->IsEnabled());
    EXPECT_EQ(preview_hatch(shown.dialog->preview()), "0 30 30 [10 2] [4 4]");
    mouse.click(shown.lines().independent, {8, shown.lines().independent->GetSize().y / 2});
    EXPECT_EQ(second_column(shown), "000000");
    EXPECT_TRUE(shown.grid(0)->IsEnabled());
    // The preview has followed both clicks without an apply: ticked it showed [10 2] [4 4],
    // unticked it shows pattern 1 for both directions again.
    EXPECT_EQ(preview_hatch(shown.dialog->preview()), "0 30 30 [10 2] [10 2]");
}

// A hatch is taken whole or not at all. The refused ones have angles of 0 against the 10 of the
// good one, so even a hatch taken over in part would change the text compared.
TEST(hatch_panel, refused_hatches_change_nothing) {
    shown_panel shown;
    auto good = make_hatch(10, 10, {10, 2}, {10, 2});
    shown.dialog->set_hatch(good.get());
    // No apply is needed here: loading a hatch already puts it into the result.
    const std::string before = hatch_text(shown.dialog->result());
    // Lengths come in pairs of gap and line, so a list must be non-empty and even in count. The
    // first hatch breaks this with an empty list, the second with three lengths, and the third
    // only in its second list, which shows that both lists are checked.
    const kel_owned<kel_ghatch> refused[] = {make_hatch(0, 0, {}, {4, 4}), make_hatch(0, 0, {1, 2, 3}, {4, 4}),
                                             make_hatch(0, 0, {1, 2}, {4})};
    for (const auto& h : refused) {
        shown.dialog->set_hatch(h.get());
        EXPECT_EQ(hatch_text(shown.dialog->result()), before);
        EXPECT_EQ(text(shown.bar(0)->description()), "[10 2]");
    }
}

TEST(hatch_panel, the_points_page_applies_a_dot_screen) {
    shown_panel shown;
    auto dots = make_hatch(45, 45, {3, 1.5f}, {3, 1.5f}, 1);
    shown.dialog->set_hatch(dots.get());
    // The kind of the hatch loaded turns the page; nothing here selects it. The pair 3 and 1.5
    // fills the spacing and the diameter.
    EXPECT_EQ(shown.dialog->notebook()->GetSelection(), kel_hatch_panel::points_page);
    EXPECT_EQ(shown.points().spacing->GetValue(), "3");
    EXPECT_EQ(shown.points().diameter->GetValue(), "1.5");
    EXPECT_EQ(shown.points().angle_field->GetValue(), "45");

    pointer mouse;
    shown.points().spacing->SetFocus();
    // With the old text selected the typing replaces it; otherwise "2.5" would be added to the
    // "3".
    shown.points().spacing->SelectAll();
    mouse.text("2.5");
    // The preview follows each edit at once, while the result waits for the apply below.
    EXPECT_EQ(preview_hatch(shown.dialog->preview()), "1 45 45 [2.5 1.5] [2.5 1.5]");
    shown.dialog->apply();
    EXPECT_EQ(hatch_text(shown.dialog->result()), "1 45 45 [2.5 1.5] [2.5 1.5]");
    // A field that is not a number is left out.
    shown.points().diameter->SetFocus();
    shown.points().diameter->SelectAll();
    mouse.text("a");
    shown.dialog->apply();
    EXPECT_EQ(hatch_text(shown.dialog->result()), "1 45 45 [2.5] [2.5]");

    // The Lines page chosen by its tab: a line hatch again.
    shown.dialog->notebook()->SetSelection(kel_hatch_panel::lines_page);
    settle(60);
    shown.dialog->apply();
    EXPECT_EQ(shown.dialog->result().is_weft, 0);
}

TEST(hatch_panel, grid_rows_words_count_as_zero_and_negatives_are_refused) {
    shown_panel shown;
    auto line = make_hatch(0, 0, {10, 2}, {10, 2});
    shown.dialog->set_hatch(line.get());
    wxGrid* grid = shown.grid(0);
    // One pair fills one row, so a second row is added for the second pair of gap and line.
    grid->AppendRows(1);
    pointer mouse;
    type_cell(mouse, grid, 0, 0, "2");
    type_cell(mouse, grid, 0, 1, "1");
    type_cell(mouse, grid, 1, 0, "word");
    type_cell(mouse, grid, 1, 1, "3");
    EXPECT_EQ(grid_rows(grid), (std::vector<std::string>{"2 1", "word 3"}));
    // The rows are read in order, gap before line: "2 1" and "word 3" make 2 1 0 3. The grid keeps
    // the word as typed and only the description takes it as 0.
    EXPECT_EQ(text(shown.bar(0)->description()), "[2 1 0 3]");
    // The period is 2 + 1 + 0 + 3 = 6 cells. The first gap of 2 is split, one cell at each end,
    // and the lines of 1 and 3 with no gap between them join into four cells of ink: 0 1 111 0.
    EXPECT_EQ(digits(shown.bar(0)->cells()), "011110");
    EXPECT_EQ(preview_hatch(shown.dialog->preview()), "0 0 0 [2 1 0 3] [2 1 0 3]");

    // A negative number is refused: the cell shows its former value and
    // nothing else changes.
    type_cell(mouse, grid, 0, 0, "-2");
    EXPECT_EQ(grid->GetCellValue(0, 0), "2");
    EXPECT_EQ(text(shown.bar(0)->description()), "[2 1 0 3]");
    // Zeros everywhere: no period to divide by; the bar shows its frame
    // only and the preview draws nothing of the hatch.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) type_cell(mouse, grid, r, c, "0");
    // Zeros are kept in the description, unlike negative numbers; only the cells are gone.
    EXPECT_EQ(text(shown.bar(0)->description()), "[0 0 0 0]");
    EXPECT_TRUE(shown.bar(0)->cells().empty());
    screenshot shot("hatch_panel_zero_period");
    EXPECT_TRUE(shot.ok());
}

TEST(hatch_panel, use_hatches_enables_what_follows_it) {
    shown_panel shown;
    auto crossed = make_hatch(0, 90, {10, 2}, {4, 4});
    shown.dialog->set_hatch(crossed.get());
    pointer mouse;
    wxCheckBox* use = shown.dialog->use_hatch_box();
    mouse.click(use, {8, use->GetSize().y / 2});
    EXPECT_FALSE(shown.dialog->use_hatch());
    const kel_hatch_panelline& l = shown.lines();
    const kel_hatch_panelpoint& p = shown.points();
    for (const wxWindow* w : std::initializer_list<const wxWindow*>{
             l.independent, l.angle_field[0], l.dial[0], l.bar[0], l.predefined[0], l.grid[0], l.angle_field[1],
             l.dial[1], l.bar[1], l.predefined[1], l.grid[1], p.angle_field, p.spacing, p.diameter, p.dial,
             shown.dialog->preview()})
        EXPECT_FALSE(w->IsEnabled()) << w->GetId();
    // The "2nd Angle" label is left as it was.
    EXPECT_TRUE(l.angle_label[1]->IsEnabled());
    mouse.click(use, {8, use->GetSize().y / 2});
    EXPECT_TRUE(shown.dialog->use_hatch());
    // "Choose hatches independently" stayed ticked while everything was off, so the second column
    // comes back with the rest.
    EXPECT_EQ(second_column(shown), "111111");
    // Without independence the second column stays off.
    auto same = make_hatch(0, 0, {10, 2}, {10, 2});
    shown.dialog->set_hatch(same.get());
    shown.dialog->set_use_hatch(false);
    shown.dialog->set_use_hatch(true);
    // Switching hatches on again must look at the independence box and not simply enable every
    // control.
    EXPECT_EQ(second_column(shown), "000000");
    EXPECT_TRUE(l.grid[0]->IsEnabled());
}

TEST(hatch_panel, reset_keeps_the_page_and_reloads_the_applied_values) {
    shown_panel shown;
    auto dots = make_hatch(45, 45, {3, 1.5f}, {3, 1.5f}, 1);
    shown.dialog->set_hatch(dots.get());
    // The user goes to the Lines page and paints the bar.
    shown.dialog->notebook()->SetSelection(kel_hatch_panel::lines_page);
    settle(100);
    pointer mouse;
    kel_hatchbar* bar = shown.bar(0);
    mouse.click(bar, cell_point(bar, 1));
    // Without this check a click that missed the bar would let the comparison after the reset hold
    // for nothing.
    ASSERT_NE(text(bar->description()), "[3 1.5]");
    mouse.click(shown.dialog->reset_button(), {10, 10});
    EXPECT_EQ(shown.dialog->notebook()->GetSelection(), kel_hatch_panel::lines_page);
    EXPECT_EQ(text(bar->description()), "[3 1.5]");
    // The hatch loaded was a dot screen, but reset keeps the Lines page and writes the result from
    // it, so the kind is now lines with the same angle and lengths.
    EXPECT_EQ(shown.dialog->result().is_weft, 0);
    EXPECT_EQ(shown.lines().angle_field[0]->GetValue(), "45");
    // Reset on the Points page keeps it.
    shown.dialog->notebook()->SetSelection(kel_hatch_panel::points_page);
    settle(60);
    shown.dialog->reset();
    EXPECT_EQ(shown.dialog->notebook()->GetSelection(), kel_hatch_panel::points_page);
}

TEST(hatch_panel, with_bars_off_the_grids_edit_the_kept_lists) {
    shown_panel shown(1.0, false);
    EXPECT_FALSE(shown.bar(0)->IsShown());
    EXPECT_FALSE(shown.lines().predefined[0]->IsShown());
    EXPECT_FALSE(shown.lines().predefined[1]->IsEnabled());
    auto line = make_hatch(0, 0, {10, 2}, {10, 2});
    shown.dialog->set_hatch(line.get());
    // With the bars off the descriptions live in the kept lists, which the grids show and edit.
    EXPECT_EQ(text(shown.dialog->kept_list(0)), "[10 2]");
    EXPECT_EQ(grid_rows(shown.grid(0)), (std::vector<std::string>{"10 2"}));
    const std::string preview = preview_hatch(shown.dialog->preview());
    pointer mouse;
    type_cell(mouse, shown.grid(0), 0, 0, "6");
    EXPECT_EQ(text(shown.dialog->kept_list(0)), "[6 2]");
    // Unlike with the bars on, a grid edit leaves the preview as it was; the new length reaches
    // the result through apply.
    EXPECT_EQ(preview_hatch(shown.dialog->preview()), preview);
    shown.dialog->apply();
    EXPECT_EQ(hatch_text(shown.dialog->result()), "0 0 0 [6 2] [6 2]");
}

TEST(hatch_panel, ok_applies_and_cancel_leaves_the_result) {
    auto* dialog = new kel_hatch_panel(nullptr, kel_hatch_panel::id_dialog, wxString(), wxDefaultPosition,
                                       wxSize(500, 700), kel_hatch_panel::caller_style);
    dialog->set_scale(1, true);
    auto line = make_hatch(0, 0, {10, 2}, {10, 2});
    dialog->set_hatch(line.get());
    {
        // The hook has to be in place before ShowModal, which returns only once the dialog is
        // closed.
        dialog_answerer answer([&](wxDialog* d) {
            auto* panel = static_cast<kel_hatch_panel*>(d);
            // Cancel drops this angle from the result but not from the dial: the same dialog is
            // run again below, and its OK applies the 60 left there.
            panel->line_page()->dial[0]->set_angle(60);
            pointer mouse;
            mouse.click(d->FindWindow(wxID_CANCEL), {10, 10});
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    }
    EXPECT_EQ(hatch_text(dialog->result()), "0 0 0 [10 2] [10 2]");
    {
        dialog_answerer answer([&](wxDialog* d) {
            pointer mouse;
            mouse.click(d->FindWindow(wxID_OK), {10, 10});
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    }
    EXPECT_EQ(hatch_text(dialog->result()), "0 60 60 [10 2] [10 2]");
    // Destroy only queues a top-level window for deletion, so the events are run once more to let
    // it go.
    dialog->Destroy();
    settle(30);
}

namespace {

using view_test::language;

// Keys left untranslated, and controls cut off or outside their parent.
std::vector<std::string> hatch_panel_faults(kel_hatch_panel* dialog) {
    // The faults are gathered in a list and not asserted one by one, so a single failure names
    // them all.
    std::vector<std::string> found;
    if (dialog->GetTitle().StartsWith("uid_")) found.push_back("title");
    for (std::size_t p = 0; p < dialog->notebook()->GetPageCount(); ++p)
        if (dialog->notebook()->GetPageText(p).StartsWith("uid_")) found.push_back("page " + std::to_string(p));
    std::vector<wxWindow*> all;
    collect(dialog, all);
    for (wxWindow* w : all) {
        const std::string label = w->GetLabel().ToStdString(wxConvUTF8);
        if (label.rfind("uid_", 0) == 0) found.push_back("key left: " + label);
        if (auto* grid = dynamic_cast<wxGrid*>(w))
            for (int c = 0; c < grid->GetNumberCols(); ++c)
                if (grid->GetColLabelValue(c).StartsWith("uid_")) found.push_back("column " + std::to_string(c));
        // Hidden controls have had their labels checked above but are not measured. The dialog is
        // left out because each control is compared with its parent.
        if (!w->IsShown() || w == dialog) continue;
        // The best size is what the control needs for its label in the current language, so
        // anything smaller cuts the text.
        if (dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxButton*>(w) || dynamic_cast<wxCheckBox*>(w))
            if (w->GetSize().x < w->GetBestSize().x || w->GetSize().y < w->GetBestSize().y)
                found.push_back("cut off: " + label);
        // On the screen: the toolkit reports a notebook page's position
        // from the dialog rather than from the notebook.
        const wxRect inside = w->GetParent()->GetScreenRect();
        const wxRect r = w->GetScreenRect();
        if (!inside.Contains(r))
            found.push_back("outside its parent: " + label + " " + std::to_string(w->GetId()) + " at " +
                            std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                            std::to_string(r.height));
    }
    return found;
}

}  // namespace

TEST(hatch_panel, labels_translated_and_whole_in_three_languages) {
    for (const char* code : {"en", "fr", "pt"}) {
        SCOPED_TRACE(code);
        // Set before the panel is built, so that its labels are made in this language, and gone
        // only after the panel.
        language current(code);
        shown_panel shown;
        // Angles apart switch the second column on, and four lengths give the first grid two rows,
        // so more of the layout is put to the test.
        auto crossed = make_hatch(30, 120, {6, 2, 2, 2}, {4, 4});
        shown.dialog->set_hatch(crossed.get());
        EXPECT_EQ(shown.dialog->GetId(), kel_hatch_panel::id_dialog);
        EXPECT_EQ(shown.dialog->GetTitle(), kel_wx_catalogue_text("uid_hatch_panel"));
        EXPECT_EQ(hatch_panel_faults(shown.dialog), std::vector<std::string>{});
        // Both buttons open the predefined patterns, each for its own
        // direction, and say so alike.
        for (wxButton* button : shown.lines().predefined)
            EXPECT_EQ(button->GetLabel(), kel_wx_catalogue_text("uid_hatchline_bmp2"));
        // The comparison above would hold if both sides gave the same wrong text; the English
        // wording is fixed here once.
        if (std::string(code) == "en") {
            EXPECT_EQ(shown.lines().predefined[0]->GetLabel().utf8_string(), "Predefined hatches");
        }
        screenshot(std::string("hatch_panel_lines_") + code);
        shown.dialog->notebook()->SetSelection(kel_hatch_panel::points_page);
        // Checked again with the other page in front.
        EXPECT_EQ(hatch_panel_faults(shown.dialog), std::vector<std::string>{});
        screenshot(std::string("hatch_panel_points_") + code);
    }
}

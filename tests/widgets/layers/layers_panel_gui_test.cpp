// The layer panel beside a shown canvas of three layers A, B, C, driven by
// real pointer events: its rows, a hidden layer in red, the html mark, a
// row dragged to the bottom, locking and unlocking through the check box
// (the selection dispatcher counted), "Modify all layers", a layer added
// through the name prompt, and the delete dialog.
#include "widgets/layers/layers_panel.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "base/graphics/color.h"
#include "tests/widgets/layers/layers_gui_support.h"
#include "widgets/layers/layer_kill.h"

namespace {

using namespace layers_test;

// Rows count from 1 at the top, so C is row 1, B is row 2 and A is row 3. The list's own calls,
// is_checked and item_colour, take these numbers, while the wxWidgets calls GetItemText and
// GetItemRect take items from 0; the helpers here convert between the two.
struct panel_fixture : ::testing::Test, three_layers {
    kel_layers* panel = nullptr;

    void SetUp() override {
        open();
        // The panel takes its view from the canvas, so the canvas and its layers must be open
        // first.
        panel = open_panel(true);
        settle(100);
    }
    void TearDown() override { close(); }

    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (long i = 0; i < panel->list->GetItemCount(); ++i) out.push_back(panel->list->GetItemText(i).utf8_string());
        return out;
    }
    std::vector<bool> checks() const {
        std::vector<bool> out;
        for (std::uint32_t r = 1; r <= static_cast<std::uint32_t>(panel->list->GetItemCount()); ++r)
            out.push_back(panel->list->is_checked(r));
        return out;
    }
    wxPoint row_point(long row) const {
        wxRect r;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that gives one back.
        EXPECT_TRUE(panel->list->GetItemRect(row - 1, r));
        return wxPoint(40, r.y + r.height / 2);
    }
    void click_row(long row) { mouse.click(panel->list->rows_window(), row_point(row)); }
    // A press on one row and a release on another, moved in steps from
    // timers so that they go on inside the toolkit's drag loop.
    void drag_rows(const wxPoint& from, const wxPoint& to) {
        ASSERT_NO_FATAL_FAILURE(drag_in_steps(panel->list->rows_window(), from, to));
    }
};

TEST_F(panel_fixture, RowsShowTheTopLayerFirst) {
    EXPECT_EQ(rows(), (std::vector<std::string>{"3 : C", "2 : B", "1 : A"}));
    EXPECT_EQ(checks(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(panel->FindWindow(kel_layers::id_title)->GetLabel().utf8_string(), "Checked layers can be modified");
    EXPECT_EQ(panel->FindWindow(kel_layers::id_modify_all)->GetLabel().utf8_string(), "Modify all layers");
    EXPECT_EQ(panel->FindWindow(kel_layers::id_add)->GetToolTipText().utf8_string(), "Add a layer");
    for (const char* name : {"layerprop", "layeradd", "layerdel"}) {
        const wxBitmap picture =
            kel_layers::get_bitmap_resource(std::string("../../../../develres/Lib_img/TOOLBAR/") + name + ".png");
        // A picture that is not found is given the size 0 by 0, so the check fails with its name
        // instead of asking an invalid bitmap for its size.
        EXPECT_EQ(picture.IsOk() ? picture.GetSize() : wxSize(), wxSize(14, 14)) << name;
    }
    // A name that has no picture gives a bitmap that is not OK, which a caller has to test for.
    EXPECT_FALSE(kel_layers::get_bitmap_resource("../../../../develres/Lib_img/TOOLBAR/layerup.png").IsOk());

    // A hidden layer reads red, an html layer says so, an unnamed one shows
    // its position only.
    view().hide_layer(B->number);
    A->set_state(0, 1, 1, 1, 7, 9);
    name_layer(C, "");
    // The layers were changed directly, so the rows keep their old texts and colours until they
    // are loaded again.
    panel->reload();
    EXPECT_EQ(rows(), (std::vector<std::string>{"3", "2 : B", "1 : A (html)"}));
    EXPECT_EQ(panel->list->item_colour(2), kel_color_pool_get_rgb(255, 0, 0));
    EXPECT_EQ(panel->list->item_colour(1), kel_color_pool_get_rgb(0, 0, 0));
    EXPECT_EQ(A->get_state()->number1, 7) << "the state's numbers are kept";
    EXPECT_EQ(A->get_state()->number2, 9);
    screenshot shot("layer_panel_rows");
    ASSERT_TRUE(shot.ok());
    wxRect second;
    ASSERT_TRUE(panel->list->GetItemRect(1, second));
    // Only the strip that holds the row's text is counted: it starts 20 pixels in and is at most
    // 120 wide, or narrower if the row is.
    const wxRect text_box(second.x + 20, second.y, std::min(120, second.width - 20), second.height);
    EXPECT_GT(shot.count(panel->list->rows_window(), text_box, wxColour(255, 0, 0)), 5) << "the hidden layer is red";

    // No view: no rows, and the buttons do nothing.
    panel->set_view(nullptr, false, false);
    EXPECT_TRUE(rows().empty());
    press_button(panel, kel_layers::id_modify_all);
    // The count covers the whole test: neither the direct changes, the reload nor the press
    // without a view told the listener.
    EXPECT_EQ(listener.calls, 0);
}

TEST_F(panel_fixture, TheTopRowDraggedToTheBottomBecomesTheFirstLayer) {
    wxRect last;
    ASSERT_TRUE(panel->list->GetItemRect(2, last));
    // The release is 6 pixels below the last row, past every item, which puts the dragged row at
    // the end.
    drag_rows(row_point(1), wxPoint(40, last.y + last.height + 6));
    // The bottom row is the layer drawn first, so A, B, C becomes C, A, B. The positions in the
    // rows are counted anew, which is why B now reads 3.
    EXPECT_EQ(drawing_order(view()), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"3 : B", "2 : A", "1 : C"}));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.last_view, canvas.view);
}

TEST_F(panel_fixture, UncheckingLocksAndUnselectsCheckingMakesSelectableOnly) {
    canvas.click(15, 15);
    ASSERT_TRUE(view().is_selected(canvas.a));
    // Selecting a was heard too; clearing the record leaves only what the check box causes.
    shared->other.heard.clear();

    // A click on a row turns its check: clearing it locks the layer, makes it unselectable and
    // takes its objects out of the selection.
    click_row(3);  // layer A
    EXPECT_TRUE(is_locked(A));
    EXPECT_FALSE(is_selectable(A));
    EXPECT_FALSE(view().is_selected(canvas.a));
    EXPECT_EQ(shared->other.heard, (std::vector<std::string>{"removed a"})) << "one dispatcher call";
    EXPECT_EQ(checks(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(listener.calls, 1);
    canvas.click(15, 15);
    EXPECT_FALSE(view().is_selected(canvas.a)) << "a locked layer's objects cannot be selected";

    click_row(3);
    EXPECT_FALSE(is_locked(A));
    EXPECT_TRUE(is_selectable(A));
    EXPECT_EQ(view().selected_count(), 0u) << "checking selects nothing";
    // Still the one removal from before: neither the refused click on the canvas nor the checking
    // reached the other listener.
    EXPECT_EQ(shared->other.heard.size(), 1u);
    canvas.click(15, 15);
    EXPECT_TRUE(view().is_selected(canvas.a));
}

TEST_F(panel_fixture, ModifyAllUnlocksAndShowsEveryLayer) {
    view().hide_layer(B->number);
    C->set_state(1, 0, 0, 1, 0, 0);
    panel->reload();
    // The check stands for an unlocked layer, not for a visible one: hidden B stays checked and
    // locked C does not.
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, true}));
    press_button(panel, kel_layers::id_modify_all);
    for (const kel_vlayer* layer : {A, B, C}) {
        EXPECT_FALSE(is_locked(layer)) << layer_name(layer);
        EXPECT_TRUE(is_visible(layer)) << layer_name(layer);
        EXPECT_TRUE(is_selectable(layer)) << layer_name(layer);
    }
    EXPECT_EQ(checks(), (std::vector<bool>{true, true, true}));
    // Red marked the hidden layer, so B's row must be black again once it is shown.
    for (std::uint32_t r = 1; r <= 3; ++r) EXPECT_EQ(panel->list->item_colour(r), kel_color_pool_get_rgb(0, 0, 0));
    // One call for the whole change, not one for each layer.
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(panel_fixture, AddingALayerThroughThePrompt) {
    std::string answer = "D";
    std::string message;
    // The answer is held by reference, so changing the string below changes what the second prompt
    // is given.
    dialog_answerer answerer([&](wxDialog* d) {
        auto* entry = dynamic_cast<wxTextEntryDialog*>(d);
        ASSERT_NE(entry, nullptr);
        std::vector<wxWindow*> windows;
        collect(entry, windows);
        // The prompt's text is gathered from the dialog's labels. It is appended at each prompt,
        // so it has to be checked before the second one opens.
        for (wxWindow* w : windows)
            if (auto* text = dynamic_cast<wxStaticText*>(w)) message += text->GetLabel().utf8_string();
        entry->SetValue(wxString::FromUTF8(answer));
        d->EndModal(wxID_OK);
    });
    press_button(panel, kel_layers::id_add);
    ASSERT_TRUE(settle_until([&] { return rows().size() == 4; }));
    EXPECT_EQ(message, "Layer name :");
    EXPECT_EQ(rows().front(), "4 : D");
    EXPECT_TRUE(panel->list->is_checked(1));
    EXPECT_EQ(drawing_order(view()).back(), "D");
    // The last node is the layer drawn last, the top one, which is also row 1 of the list.
    const kel_vlayer* added = kel_view_model::layer_of(view().get_layers().last_node());
    EXPECT_EQ(added->number, 4);
    EXPECT_FALSE(is_locked(added));
    EXPECT_TRUE(is_visible(added));
    EXPECT_EQ(listener.calls, 1);

    answer = "";
    press_button(panel, kel_layers::id_add);
    // Nothing is expected to change, so there is no condition to wait for and a fixed time is
    // given instead. The count of dialogs shown then proves that the prompt did open.
    settle(300);
    EXPECT_EQ(answerer.shown, 2);
    EXPECT_EQ(rows().size(), 4u) << "an empty name adds nothing";
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(panel_fixture, DeleteDialog) {
    // The top layer's object is selected: it leaves the view and the
    // selection with its layer.
    canvas.click(65, 35);
    ASSERT_TRUE(view().is_selected(e));
    shared->other.heard.clear();
    // What the dialog showed when it opened, kept because the dialog is gone by the time the test
    // checks it.
    struct step {
        std::vector<std::string> rows;
        std::vector<bool> checks;
        std::string title;
    };
    std::vector<step> seen;
    // The action and the ending are held by reference, so each part of the test sets them anew
    // before it presses the button and one answerer serves all the dialogs.
    std::function<void(kel_layer_kill&)> choose = [](kel_layer_kill&) {};
    int end_with = wxID_OK;
    dialog_answerer answerer([&](wxDialog* d) {
        auto* kill = dynamic_cast<kel_layer_kill*>(d);
        ASSERT_NE(kill, nullptr);
        step s;
        for (std::uint32_t r = 1; r <= static_cast<std::uint32_t>(kill->list->GetItemCount()); ++r) {
            s.rows.push_back(kill->list->GetItemText(r - 1).utf8_string());
            s.checks.push_back(kill->list->is_checked(r));
        }
        s.title = kill->FindWindow(kel_layer_kill::id_title)->GetLabel().utf8_string();
        seen.push_back(s);
        // Called after the rows and checks are copied, so that they show the dialog's own first
        // choice and not the test's.
        choose(*kill);
        d->EndModal(end_with);
    });

    // Cancel deletes nothing.
    end_with = wxID_CANCEL;
    press_button(panel, kel_layers::id_delete);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rows,
              (std::vector<std::string>{"3 : C (has 1 object)", "2 : B (has 1 object)", "1 : A (has 3 objects)"}));
    // The top row is checked from the start, so pressing OK without touching the list deletes the
    // top layer.
    EXPECT_EQ(seen[0].checks, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(seen[0].title, "Choose the layer you want to delete :");
    EXPECT_EQ(view().get_layers().count(), 3u);

    // OK with no row checked deletes nothing.
    end_with = wxID_OK;
    // Row 1 is the one checked at the start, so unchecking it leaves none.
    choose = [](kel_layer_kill& k) { k.list->set_checked(1, false); };
    press_button(panel, kel_layers::id_delete);
    EXPECT_EQ(view().get_layers().count(), 3u);
    EXPECT_EQ(listener.calls, 0);

    // The single-check list: checking B unchecks C; OK deletes B.
    view().active_layer = B;
    choose = [](kel_layer_kill& k) {
        k.list->set_checked(2, true);
        EXPECT_FALSE(k.list->is_checked(1));
    };
    press_button(panel, kel_layers::id_delete);
    EXPECT_EQ(drawing_order(view()), (std::vector<std::string>{"A", "C"}));
    // The panel leaves the view without an active layer here, where the layers manager would
    // choose a neighbour of the deleted one.
    EXPECT_EQ(view().active_layer, nullptr) << "the deleted layer was the active one";
    EXPECT_EQ(rows(), (std::vector<std::string>{"2 : C", "1 : A"}));
    EXPECT_EQ(listener.calls, 1);

    // The top row: C goes with its selected object.
    choose = [](kel_layer_kill&) {};
    press_button(panel, kel_layers::id_delete);
    EXPECT_EQ(drawing_order(view()), (std::vector<std::string>{"A"}));
    EXPECT_EQ(view().selected_count(), 0u);
    // One entry since the record was cleared: cancelling, the OK with no row checked and the
    // deletion of B, whose object was not selected, added nothing.
    EXPECT_EQ(shared->other.heard, (std::vector<std::string>{"removed e"}));

    // The last layer stays: no dialog.
    const std::size_t shown = seen.size();
    // A is the only layer left, and the panel does not offer to delete it; the unchanged count of
    // recorded dialogs shows that none opened.
    press_button(panel, kel_layers::id_delete);
    EXPECT_EQ(seen.size(), shown);
    EXPECT_EQ(view().get_layers().count(), 1u);
}

}  // namespace

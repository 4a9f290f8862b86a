// The vectors layers manager over the shown canvas of three layers: the
// grid it fills, rows chosen with the pointer (the header row gives row
// 1), the locked cell clicked twice, a colour typed in lower case, moving
// the active layer, deleting with the singular, plural or no question,
// locking and unlocking all, and the refill the view asks for after it
// made its active layer editable.
#include "widgets/layers/layers_manager.h"

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/textdlg.h>

#include "base/graphics/color.h"
#include "tests/widgets/layers/layers_gui_support.h"
#include "widgets/colour/color_dialog.h"
#include "widgets/colour/palette_grid.h"
#include "widgets/layers/layer_rows.h"

namespace {

using namespace layers_test;

// Each test starts with the grid filled from the three layers. Row 0 is the header and the top
// layer comes first, so C is row 1, B is row 2 and A is row 3; the row numbers in the tests below
// rest on this.
struct manager_fixture : ::testing::Test, three_layers {
    kel_layers_manager* manager = nullptr;

    void SetUp() override {
        open();
        // The side frame is the parent, and wxWidgets deletes a window's children with it, so the
        // fixture does not delete the manager itself.
        manager = new kel_layers_manager(side.frame, wxID_ANY, wxDefaultPosition, side.frame->GetClientSize());
        manager->listener = &listener;
        side.show();
        manager->set_view(canvas.view);
        settle(100);
    }
    // A test that deletes the manager must set the pointer to null, as the last one does, or this
    // would call into a deleted window.
    void TearDown() override {
        // Detached before the canvas goes: the manager outlives it here.
        if (manager) manager->set_view(nullptr);
        close();
    }

    wxGrid& grid() { return *manager->grid; }
    // The header's text is included, so a column of three layers gives four strings.
    std::vector<std::string> column(int c) {
        std::vector<std::string> out;
        for (int r = 0; r < grid().GetNumberRows(); ++r) out.push_back(grid().GetCellValue(r, c).utf8_string());
        return out;
    }
    // CellToRect answers in the coordinates of the whole unscrolled grid, while the pointer needs
    // those of the visible window; hence the conversion. The click goes to the grid's inner
    // window, which is the one that draws the cells and gets their mouse events.
    void click_cell(int row, int col) {
        const wxRect rect = grid().CellToRect(row, col);
        wxPoint p = grid().CalcScrolledPosition(rect.GetPosition()) + wxPoint(rect.width / 2, rect.height / 2);
        mouse.click(grid().GetGridWindow(), p);
    }
    // Setting a cell's value from code sends no event, so the event that follows a user's edit is
    // sent by hand. The text must be in the cell first, and the handler has finished when this
    // returns.
    void change_cell(int row, int col, const char* text) {
        grid().SetCellValue(row, col, text);
        wxGridEvent changed(grid().GetId(), wxEVT_GRID_CELL_CHANGED, &grid(), row, col);
        grid().ProcessWindowEvent(changed);
    }
};

TEST_F(manager_fixture, FillsTheGridTopLayerFirst) {
    EXPECT_EQ(grid().GetNumberCols(), 6);
    EXPECT_EQ(grid().GetNumberRows(), 4);
    std::vector<std::string> header;
    for (int c = 0; c < 6; ++c) header.push_back(grid().GetCellValue(0, c).utf8_string());
    EXPECT_EQ(header, (std::vector<std::string>{"Ord.", "Names", "Lock.", "Vis.", "Col.", "Th."}));
    EXPECT_TRUE(grid().IsReadOnly(0, 1));
    // The order number counts from the bottom while the rows run from the top, so C, drawn last,
    // shows 3 in row 1.
    EXPECT_EQ(column(0), (std::vector<std::string>{"Ord.", "3", "2", "1"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"Names", "C", "B", "A"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"Lock.", "0", "0", "0"}));
    // A layer without a colour shows black and one without a thickness shows 0, instead of empty
    // cells.
    EXPECT_EQ(column(4), (std::vector<std::string>{"Col.", "000000", "000000", "000000"}));
    EXPECT_EQ(column(5), (std::vector<std::string>{"Th.", "0", "0", "0"}));
    EXPECT_EQ(view().active_layer, C) << "no active layer: the top one";
    // The active layer's row is marked by its background, so row 1 has the mark and row 2 stays
    // white.
    EXPECT_EQ(grid().GetCellBackgroundColour(1, 3), wxColour(184, 0, 120));
    EXPECT_EQ(grid().GetCellBackgroundColour(2, 3), *wxWHITE);
    EXPECT_EQ(view().layers_manager, manager);
    screenshot shot("layers_manager");
    ASSERT_TRUE(shot.ok());
    const wxRect active = grid().CellToRect(1, 0);
    // The attribute checked above says only what should be drawn; this counts the pixels that are
    // on the screen. A low bound is enough, since the cell's text and borders cover part of the
    // area.
    EXPECT_GT(shot.count(grid().GetGridWindow(), active, wxColour(184, 0, 120)), 20) << "the active row is shown";
}

TEST_F(manager_fixture, RowsChosenWithThePointer) {
    click_cell(3, 1);
    EXPECT_EQ(view().active_layer, A);
    EXPECT_TRUE(grid().IsInSelection(3, 0));
    click_cell(0, 1);
    EXPECT_EQ(view().active_layer, C) << "the header row gives row 1";
    EXPECT_TRUE(grid().IsInSelection(1, 0));
    EXPECT_FALSE(grid().IsInSelection(0, 0));
    // This is asked of the class and not of one manager, so it must read false again once the
    // clicks are handled.
    EXPECT_FALSE(kel_layers_manager::range_select_running());
}

TEST_F(manager_fixture, TheLockedCellClickedTwiceGivesTheStateBack) {
    // The html mark and the numbers 4 and 5 differ from the usual zeros, so a click that rebuilt
    // the state instead of changing two of its fields would show. The layer is changed directly,
    // hence the refill by hand.
    B->set_state(0, 1, 1, 1, 4, 5);
    manager->fill_grid();
    click_cell(2, kel_layers_manager::col_locked);
    EXPECT_TRUE(is_locked(B));
    // Locking turns two fields at once: locked goes from 0 to 1 and selectable from 1 to 0. The
    // second click turns both back.
    EXPECT_FALSE(is_selectable(B));
    EXPECT_EQ(grid().GetCellValue(2, 2), "1");
    click_cell(2, kel_layers_manager::col_locked);
    const kel_gstate* s = B->get_state();
    EXPECT_EQ((std::vector<int>{s->locked, s->selectable, s->html, s->visible, s->number1, s->number2}),
              (std::vector<int>{0, 1, 1, 1, 4, 5}));
    // One call for each click; filling the grid adds none.
    EXPECT_EQ(listener.calls, 2);
    click_cell(2, kel_layers_manager::col_visible);
    EXPECT_FALSE(is_visible(B));
}

TEST_F(manager_fixture, TypedColourAndThickness) {
    change_cell(3, kel_layers_manager::col_colour, "ff0000");
    ASSERT_NE(A->get_stroke_color(), nullptr);
    // Colours are compared by address, which relies on the pool giving the same object for the
    // same red, green and blue.
    EXPECT_EQ(A->get_stroke_color()->color, kel_color_pool_get_rgb(255, 0, 0));
    // A colour or thickness typed for a layer is also set on the objects it holds, so the layer
    // and its objects are both checked.
    for (const kel_vect_object* o : *A->objects)
        EXPECT_EQ(o->get_stroke_color()->color, kel_color_pool_get_rgb(255, 0, 0));
    // The refill writes the colour back from the layer, which turns the typed lower case into
    // upper case.
    manager->fill_grid();
    EXPECT_EQ(grid().GetCellValue(3, 4), "FF0000");
    change_cell(3, kel_layers_manager::col_thickness, "1.5");
    for (const kel_vect_object* o : *A->objects) EXPECT_DOUBLE_EQ(o->get_thickness()->width, 1.5);
    change_cell(3, kel_layers_manager::col_thickness, "abc");
    EXPECT_DOUBLE_EQ(A->get_thickness()->width, 1.5) << "not a number keeps the thickness";
    for (const kel_vect_object* o : *A->objects) EXPECT_DOUBLE_EQ(o->get_thickness()->width, 1.5);
    // Only six characters are read as a colour, so this text changes nothing.
    change_cell(3, kel_layers_manager::col_colour, "00ff");
    EXPECT_EQ(A->get_stroke_color()->color, kel_color_pool_get_rgb(255, 0, 0)) << "four characters keep the colour";
    change_cell(3, kel_layers_manager::col_name, "Squares");
    EXPECT_EQ(layer_name(A), "Squares");
}

TEST_F(manager_fixture, AClickOnAColourCellOpensTheColourDialog) {
    const wxColour basic = kel_color_dialog::basic_colour(5);
    // The answerer has to exist before the click, because the dialog is modal and would otherwise
    // wait for a user.
    dialog_answerer answerer([&](wxDialog* d) {
        auto* colours = dynamic_cast<kel_color_dialog*>(d);
        ASSERT_NE(colours, nullptr);
        colours->select_basic(5);
        d->EndModal(wxID_OK);
    });
    click_cell(2, kel_layers_manager::col_colour);
    const kel_color* chosen = kel_color_pool_get_rgb(basic.Red(), basic.Green(), basic.Blue());
    // The colour is waited for and not read right after the click. The test stops here if it does
    // not come, before the lines below follow the pointers.
    ASSERT_TRUE(settle_until([&] { return B->get_stroke_color() && B->get_stroke_color()->color == chosen; }));
    EXPECT_EQ(answerer.shown, 1);
    // Here d is the square held by layer B, not the dialog that the function above calls d.
    EXPECT_EQ(d->get_stroke_color()->color, chosen) << "the layer's object too";
    EXPECT_EQ(grid().GetCellValue(2, 4).Upper(), wxString(kel_colour_hex(chosen)));
}

TEST_F(manager_fixture, AddingThroughThePrompt) {
    dialog_answerer answerer([](wxDialog* d) {
        dynamic_cast<wxTextEntryDialog*>(d)->SetValue("Top");
        d->EndModal(wxID_OK);
    });
    press_button(manager, kel_layers_manager::id_add);
    // Five rows are the header, the three layers and the new one. It goes last in drawing order,
    // which puts it in row 1.
    ASSERT_TRUE(settle_until([&] { return grid().GetNumberRows() == 5; }));
    EXPECT_EQ(column(1), (std::vector<std::string>{"Names", "Top", "C", "B", "A"}));
    EXPECT_EQ(drawing_order(view()).back(), "Top");
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(manager_fixture, MovingTheActiveLayer) {
    struct move_case {
        kel_vlayer* active;
        int button;
        std::vector<std::string> order;
    };
    // The cases run on the same view, so each starts from the order the one before left: A, B, C
    // becomes B, A, C, then B, C, A, and moving C down twice as far as B's place gives C, B, A.
    const move_case cases[] = {
        {C, kel_layers_manager::id_up, {"A", "B", "C"}},    // the top layer up: nothing
        {A, kel_layers_manager::id_down, {"A", "B", "C"}},  // the bottom layer down: nothing
        {A, kel_layers_manager::id_up, {"B", "A", "C"}},   {A, kel_layers_manager::id_up, {"B", "C", "A"}},
        {C, kel_layers_manager::id_down, {"C", "B", "A"}},
    };
    for (const move_case& c : cases) {
        // The active layer is set on the view alone, without selecting a grid row, so the buttons
        // must take the layer to move from the view.
        view().active_layer = c.active;
        press_button(manager, c.button);
        EXPECT_EQ(drawing_order(view()), c.order) << layer_name(c.active) << " " << c.button;
        EXPECT_EQ(view().active_layer, c.active);
    }
    // The drawing order is now C, B, A; the grid shows it reversed, with A on top.
    EXPECT_EQ(column(1), (std::vector<std::string>{"Names", "A", "B", "C"}));
}

TEST_F(manager_fixture, DeletingAsksAsTheLayerHolds) {
    kel_vlayer* empty = add_layer(view(), {});
    name_layer(empty, "E");
    manager->fill_grid();
    message_answerer answers(wxID_YES);
    // Empty: no question; the layer below becomes active.
    view().active_layer = empty;
    press_button(manager, kel_layers_manager::id_delete);
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(drawing_order(view()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(view().active_layer, C);
    // One object: the singular; No keeps it.
    answers.answer = wxID_NO;
    // C is active after the first deletion and holds one object, so this press brings the
    // question.
    press_button(manager, kel_layers_manager::id_delete);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "This layer contains 1 object. Do you really want to delete it?");
    EXPECT_EQ(answers.captions[0], "Layers management");
    EXPECT_EQ(view().get_layers().count(), 3u);
    // Three objects: the plural; the layer above becomes active.
    answers.answer = wxID_YES;
    // A is at the bottom with no layer below it, so the choice of the next active layer falls to
    // the one above, B.
    view().active_layer = A;
    press_button(manager, kel_layers_manager::id_delete);
    EXPECT_EQ(answers.messages.back(), "This layer contains 3 objects. Do you really want to delete it?");
    EXPECT_EQ(drawing_order(view()), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(view().active_layer, B);
    EXPECT_EQ(column(1), (std::vector<std::string>{"Names", "C", "B"}));
    // The only layer: one new empty layer, active. B is gone with its
    // memory, which the new layer may take: the layers are told apart by
    // their ids, which are never given twice.
    ASSERT_TRUE(view().delete_layer(C->number));
    manager->fill_grid();
    // The id is copied before the press because B must not be read once its layer is deleted. B
    // holds one object, so the question comes again, and the answer is still Yes.
    const std::uint64_t deleted = B->layer_id;
    press_button(manager, kel_layers_manager::id_delete);
    ASSERT_EQ(view().get_layers().count(), 1u);
    kel_vlayer* left = kel_view_model::layer_of(view().get_layers().first_node());
    EXPECT_EQ(view().find_layer_by_id(deleted), nullptr);
    EXPECT_NE(left->layer_id, deleted);
    EXPECT_EQ(left->objects->count(), 0u);
    EXPECT_EQ(view().active_layer, left);
}

TEST_F(manager_fixture, NoLayerSelected) {
    // Deleting through the view leaves it with no layers at all, unlike the manager's button,
    // which puts an empty layer in place of the last one. The number is read anew for each layer,
    // so the loop does not depend on numbers taken before an earlier deletion.
    for (kel_vlayer* layer : {A, B, C}) ASSERT_TRUE(view().delete_layer(layer->number));
    manager->fill_grid();
    message_answerer answers(wxID_OK);
    press_button(manager, kel_layers_manager::id_delete);
    EXPECT_EQ(answers.messages, (std::vector<std::string>{"No layer selected"}));
    EXPECT_EQ(answers.captions, (std::vector<std::string>{"Message"}));
}

TEST_F(manager_fixture, LockAllAndUnlockAll) {
    canvas.click(15, 15);
    ASSERT_TRUE(view().is_selected(canvas.a));
    // The count is taken after the click on the canvas, so only calls made by the lock button
    // would change it.
    const int calls = listener.calls;
    press_button(manager, kel_layers_manager::id_lock_all);
    EXPECT_EQ(column(2), (std::vector<std::string>{"Lock.", "1", "1", "1"}));
    for (const kel_vlayer* layer : {A, B, C}) EXPECT_FALSE(is_selectable(layer));
    EXPECT_TRUE(view().is_selected(canvas.a)) << "selections stay until the next fill";
    EXPECT_EQ(listener.calls, calls);
    // The fill is what drops the selected objects of layers that can no longer be selected, so the
    // selection of a ends here and not at the button.
    manager->fill_grid();
    EXPECT_FALSE(view().is_selected(canvas.a));
    press_button(manager, kel_layers_manager::id_unlock_all);
    EXPECT_EQ(column(2), (std::vector<std::string>{"Lock.", "0", "0", "0"}));
    for (const kel_vlayer* layer : {A, B, C}) EXPECT_TRUE(is_selectable(layer));
}

TEST_F(manager_fixture, TheViewRefillsItAfterMakingTheActiveLayerEditable) {
    // Locked and not selectable but visible, so that the lock is what makes the view ask.
    C->set_state(1, 0, 0, 1, 0, 0);
    manager->fill_grid();
    ASSERT_EQ(grid().GetCellValue(1, 2), "1");
    message_answerer answers(wxID_YES);
    // The call returns false although the Yes answer unlocks the layer, so its result does not
    // tell whether the layer is editable afterwards.
    EXPECT_FALSE(view().ensure_active_layer_editable());
    ASSERT_EQ(answers.messages.size(), 1u);
    // No fill is asked for by the test here: the view reaches the grid through its pointer to the
    // manager.
    EXPECT_EQ(grid().GetCellValue(1, 2), "0") << "refilled";
    EXPECT_FALSE(is_locked(C));
    // Deleted while the view is still there, so that the pointer the view keeps can be checked.
    // The fixture's own pointer is cleared for the sake of TearDown.
    delete manager;
    manager = nullptr;
    EXPECT_EQ(view().layers_manager, nullptr) << "a manager going away detaches itself";
}

}  // namespace

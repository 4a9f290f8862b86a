// The drag-and-drop list on the virtual display, driven by real pointer
// events (a drag runs the toolkit's own drag and drop): clicks that tick,
// the 6-pixel threshold of a drag, single-check mode, a row moved with
// its data, colour and check, drops that move nothing, the insertion line
// in a screenshot, drops of another list's row and of forged payloads, and
// a press ended by a lost capture.
#include "widgets/lists/listdrop.h"

#include <gtest/gtest.h>
#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "tests/widgets/gui_support.h"
#include "widgets/lists/listdrop_payload.h"

namespace {

using namespace widgets_test;

struct recorded {
    std::vector<std::string> calls;
};

// Each callback becomes a line of text, so one comparison checks which calls came, in what order
// and how many. A click that ticks row 2 gives "checked 2 on".
class recording_observer : public kel_listdrop_observer {
public:
    void items_moved(kel_listdrop*) override { calls.push_back("moved"); }
    void item_checked(kel_listdrop*, std::uint32_t index, bool checked) override {
        calls.push_back("checked " + std::to_string(index) + (checked ? " on" : " off"));
    }
    std::vector<std::string> calls;
};

// The list's own drop target, recording what it was given and answered.
class recording_target : public kel_listdrop_tgt {
public:
    explicit recording_target(kel_listdrop* list) : kel_listdrop_tgt(list) {}
    // The base class does the work and its answer is passed on unchanged, so recording does not
    // alter how the drag ends.
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override {
        const wxDragResult result = kel_listdrop_tgt::OnData(x, y, suggested);
        results.push_back(result);
        return result;
    }
    std::vector<wxDragResult> results;
};

// The frame is declared before the panel because the panel's initialiser uses it. Rows are
// numbered from 1 in the list's own calls and from 0 in the toolkit's, such as GetItemText and
// GetItemRect.
struct list_fixture : ::testing::Test {
    shown_frame shown{wxSize(500, 300)};
    wxPanel* panel = new wxPanel(shown.frame);
    kel_listdrop* list = nullptr;
    recording_observer observer;
    pointer mouse;
    // The rows carry the addresses of these numbers, so the array must last as long as the lists.
    // The value tells which row an item started as, wherever it is now.
    int data[4] = {1, 2, 3, 4};
    const kel_color* colours[4] = {kel_color_pool_get_rgb(200, 0, 0), kel_color_pool_get_rgb(0, 120, 0),
                                   kel_color_pool_get_rgb(0, 0, 200), kel_color_pool_get_rgb(90, 90, 90)};
    const char* names[4] = {"one", "two", "three", "four"};

    void SetUp() override {
        panel->SetSize(shown.frame->GetClientSize());
        list = make_list(wxPoint(20, 20));
        // The observer is attached after the rows are filled, so its record starts empty whatever
        // the filling reports.
        list->set_observer(&observer);
        shown.show();
    }
    // Rows 1 and 3 start checked. Lists made here share texts, data and colours, so two of them
    // differ in their address and not in their rows.
    kel_listdrop* make_list(const wxPoint& at) {
        auto* l = new kel_listdrop(panel, wxID_ANY, at, wxSize(200, 150));
        l->set_item_count(4);
        l->set_checkable(true, false);
        for (std::uint32_t i = 1; i <= 4; ++i) {
            kel_string text(names[i - 1]);
            l->set_item_checked(i, &text, &data[i - 1], i == 1 || i == 3);
            l->set_item_colour(i, colours[i - 1]);
        }
        return l;
    }
    wxWindow* rows() const { return list->rows_window(); }
    // The pixel at the row's middle, `dy` below it, at x = 40.
    wxPoint row_point(long row, int dy = 0) const {
        wxRect r;
        // A function that returns a value cannot use the ASSERT macros, so a missing row is
        // reported here and the point is still computed.
        EXPECT_TRUE(list->GetItemRect(row - 1, r));
        return wxPoint(40, r.y + r.height / 2 + dy);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i).ToStdString());
        return out;
    }
    std::vector<int> data_order() const {
        std::vector<int> out;
        for (std::uint32_t i = 1; i <= 4; ++i) out.push_back(*static_cast<int*>(list->get_item_data(i)));
        return out;
    }
    std::vector<bool> checks() const {
        std::vector<bool> out;
        for (std::uint32_t i = 1; i <= 4; ++i) out.push_back(list->is_checked(i));
        return out;
    }
    // A press at `from`, moves, and a release at `to` (all in the rows
    // window), run from a timer so that they go on inside the drag; then
    // waits until they are done. `hovering` runs just before the release.
    void drag_with_script(const wxPoint& from, const wxPoint& to, std::function<void()> hovering = {}) {
        // A fatal failure in the steps ends this helper alone; the calling test goes on to its own
        // checks.
        ASSERT_NO_FATAL_FAILURE(drag_in_steps(rows(), from, to, hovering));
    }
};

}  // namespace

TEST_F(list_fixture, a_move_of_five_pixels_ticks_six_pixels_drag) {
    list->set_drag_enabled(true);
    // |dx| + |dy| = 5: a click.
    mouse.move_to(rows(), row_point(2));
    mouse.press();
    mouse.move_to(rows(), row_point(2) + wxPoint(3, 2));
    mouse.release();
    EXPECT_TRUE(list->is_checked(2));
    EXPECT_FALSE(list->is_dragging());
    EXPECT_EQ(observer.calls, std::vector<std::string>{"checked 2 on"});
    settle(450);
    // |dx| + |dy| = 6: a drag, dropped where it started, which moves
    // nothing and ticks nothing.
    observer.calls.clear();
    // The flag is read in the step after the 6-pixel move, while the button is still down, because
    // the list no longer counts as dragging once the drop is over. Moving back to 3 pixels from
    // the start then does not turn the drag into a click again.
    bool dragged = false;
    wxUIActionSimulator sim;
    wxWindow* w = rows();
    const wxPoint start = row_point(2);
    timed_steps steps({
        [&] { sim.MouseMove(w->ClientToScreen(start)); },
        [&] { sim.MouseDown(); },
        [&] { sim.MouseMove(w->ClientToScreen(start + wxPoint(4, 2))); },
        [&] { dragged = list->is_dragging(); },
        [&] { sim.MouseMove(w->ClientToScreen(start + wxPoint(2, 1))); },
        [&] { sim.MouseUp(); },
        [] {},
    });
    // The steps refer to the locals above, so the test waits for the last of them before it reads
    // the flag.
    ASSERT_TRUE(settle_until([&] { return steps.done(); }, 10000));
    settle(200);
    EXPECT_TRUE(dragged);
    // Row 2 was checked by the click above, so a second tick would have unchecked it.
    EXPECT_TRUE(list->is_checked(2));
    EXPECT_TRUE(observer.calls.empty());
    EXPECT_EQ(texts(), (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST_F(list_fixture, row_one_dropped_below_row_three_moves_with_its_data_colour_and_check) {
    list->set_drag_enabled(true);
    // The start values differ from the -1 that stands for no insertion line, so a hovering
    // function that never ran cannot pass for a list without a line.
    int line_y = -2;
    long index = -2;
    wxColour line_pixel;
    // The line exists only while the drag hovers, so its place and pixel are taken just before the
    // release. The target lies 3 pixels below the middle of row 3, in its lower half.
    drag_with_script(row_point(1), row_point(3, 3), [&] {
        line_y = list->insertion_line_y();
        index = list->insertion_index();
        screenshot shot("list_insertion_line", false);
        line_pixel = shot.at(rows(), wxPoint(100, line_y));
    });
    wxRect third;
    ASSERT_TRUE(list->GetItemRect(2, third));
    // Index 3 means after the third row, and the line lies on that row's bottom edge.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(line_y, third.y + third.height);
    EXPECT_EQ(rgb(line_pixel), "0,0,255");

    // Taking row 1 out moves "two" and "three" up, so a drop at index 3 lands "one" in row 3 and
    // not in row 4. The checks on, off, on, off travel with their rows and become off, on, on,
    // off.
    EXPECT_EQ(texts(), (std::vector<std::string>{"two", "three", "one", "four"}));
    EXPECT_EQ(data_order(), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, true, false}));
    // Colours are compared by pointer: row 3 must hold the very object that row 1 was given.
    EXPECT_EQ(list->item_colour(1), colours[1]);
    EXPECT_EQ(list->item_colour(3), colours[0]);
    EXPECT_EQ(list->GetItemTextColour(2), wxColour(200, 0, 0));
    // Index 2 is row 3, whose check came along and gives it the grey background; row 1 now holds
    // the unchecked "two" and is white.
    EXPECT_EQ(list->GetItemBackgroundColour(2), wxColour(220, 220, 220));
    EXPECT_EQ(list->GetItemBackgroundColour(0), *wxWHITE);
    // One call for the whole move, and no "checked" call, so the press that began the drag did not
    // also tick the row.
    EXPECT_EQ(observer.calls, std::vector<std::string>{"moved"});
    EXPECT_FALSE(list->is_dragging());
    EXPECT_EQ(list->insertion_line_y(), -1);
    screenshot("list_after_move");
}

// In these cases the insertion place is directly above or directly below row 2, where the row
// already is. The first two targets are only 3 pixels from the press, less than a drag needs, so
// the empty record also shows that the press did not end as a click.
TEST_F(list_fixture, a_drop_on_the_row_or_just_below_it_moves_nothing) {
    list->set_drag_enabled(true);
    struct {
        const char* what;
        wxPoint to;
    } cases[] = {
        {"its own upper half", row_point(2, -3)},
        {"its own lower half", row_point(2, 3)},
        {"the next row's upper half", row_point(3, -3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drag_with_script(row_point(2), c.to);
        EXPECT_EQ(texts(), (std::vector<std::string>{"one", "two", "three", "four"}));
        EXPECT_EQ(data_order(), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_TRUE(observer.calls.empty());
        EXPECT_FALSE(list->is_dragging());
        settle(450);
    }
}

TEST_F(list_fixture, drops_of_another_lists_row_or_of_forged_payloads_change_nothing) {
    list->set_drag_enabled(true);
    kel_listdrop* other = make_list(wxPoint(260, 20));
    other->set_drag_enabled(true);
    // The window takes ownership of the target and deletes it, so the test keeps the pointer only
    // for reading while the list lives.
    auto* target = new recording_target(list);
    list->SetDropTarget(target);
    settle(200);
    // A row of the other list dropped on this one.
    wxUIActionSimulator sim;
    // The point is measured on this list's row 1 but used in the other list's window, which works
    // because both are made with the same size and rows.
    const wxPoint from = other->rows_window()->ClientToScreen(row_point(1));
    const wxPoint to = rows()->ClientToScreen(row_point(3, 3));
    // The first move of 8 pixels passes the threshold and starts the drag in the other list; the
    // later ones carry it across to the lower half of row 3, where a row of this list would be
    // moved.
    timed_steps steps({
        [&] { sim.MouseMove(from); },
        [&] { sim.MouseDown(); },
        [&] { sim.MouseMove(from + wxPoint(0, 8)); },
        [&] { sim.MouseMove((from + to) / 2); },
        [&] { sim.MouseMove(to); },
        [&] { sim.MouseMove(to + wxPoint(1, 0)); },
        [&] { sim.MouseUp(); },
        [] {},
    });
    ASSERT_TRUE(settle_until([&] { return steps.done(); }, 10000));
    settle(200);
    // The drop reached this list, which refused it.
    EXPECT_EQ(target->results, std::vector<wxDragResult>{wxDragNone});
    EXPECT_EQ(texts(), (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(list->insertion_line_y(), -1);
    EXPECT_TRUE(observer.calls.empty());

    // Forged bytes while a drag of this list hovers below row 3, which a
    // true payload would move.
    const auto good = kel_listdrop_payload("one", list);
    std::vector<std::uint8_t> short_one(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> long_one(good);
    long_one.push_back(0);
    std::vector<std::uint8_t> unterminated(good);
    unterminated[3] = 'x';
    // The first entry is well formed and differs only in its address, so it is refused for naming
    // another list. The null address is likewise of the right size.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } forged[] = {
        {"another list's", kel_listdrop_payload("one", other)},
        {"one byte short", short_one},
        {"one byte long", long_one},
        {"without its NUL", unterminated},
        {"text only", {'o', 'n', 'e', 0}},
        {"empty", {}},
        {"a null address", kel_listdrop_payload("one", nullptr)},
    };
    std::vector<std::string> refused;
    // The payloads are handed to drop() directly while the real drag is under way. An entry counts
    // as refused only if the list is still dragging afterwards, since a refusal must not end the
    // drag that the release then completes.
    drag_with_script(row_point(1), row_point(3, 3), [&] {
        for (const auto& f : forged)
            if (!list->drop(f.bytes) && list->is_dragging()) refused.push_back(f.what);
    });
    EXPECT_EQ(refused.size(), std::size(forged));
    // The true payload of the drag itself did move the row, once.
    EXPECT_EQ(texts(), (std::vector<std::string>{"two", "three", "one", "four"}));
    EXPECT_EQ(observer.calls, std::vector<std::string>{"moved"});
}

TEST_F(list_fixture, single_check_mode_and_set_checked) {
    // Switching to single-check mode leaves the checks as they are, so the test starts with rows 1
    // and 3 both checked.
    list->set_checkable(true, true);
    // The cases depend on their order, each starting from the checks the one before left. Clicking
    // 1 leaves 3 checked, clicking 3 leaves none, and clicking 4 takes the check from 2.
    struct {
        long click;
        std::vector<bool> after;
        const char* told;
    } cases[] = {
        {1, {false, false, true, false}, "checked 1 off"},   // a checked row unchecks
        {3, {false, false, false, false}, "checked 3 off"},  // leaving none checked
        {2, {false, true, false, false}, "checked 2 on"},
        {4, {false, false, false, true}, "checked 4 on"},  // alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        observer.calls.clear();
        mouse.click(rows(), row_point(c.click));
        EXPECT_EQ(checks(), c.after);
        // When the check passes from row 2 to row 4 the observer hears only "checked 4 on"; it
        // gets no separate call for the row that lost its check.
        EXPECT_EQ(observer.calls, std::vector<std::string>{c.told});
    }
    observer.calls.clear();
    // Setting a check from code follows the mode but tells the observer nothing. In single mode
    // row 2 replaces row 4; in the other mode row 3 is added beside it.
    list->set_checked(2, true);
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, false, false}));
    list->set_checkable(true, false);
    list->set_checked(3, true);
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, true, false}));
    EXPECT_TRUE(observer.calls.empty());
    // While the list is not checkable, a request to check a row has no effect.
    list->set_checkable(false, false);
    list->set_checked(1, true);
    EXPECT_FALSE(list->is_checked(1));
    // Rows out of range are ignored.
    list->set_checked(0, true);
    list->set_checked(5, true);
    // Valid rows are 1 to 4, and the numbers on either side give null data.
    EXPECT_EQ(list->get_item_data(0), nullptr);
    EXPECT_EQ(list->get_item_data(5), nullptr);
}

TEST_F(list_fixture, set_item_keeps_the_check_but_paints_white_until_refreshed) {
    kel_string text("TWO");
    list->set_item_checked(2, &text, &data[1], true);
    EXPECT_EQ(list->GetItemBackgroundColour(1), wxColour(220, 220, 220));
    // This call passes no check state, so the row stays checked and takes the new data, while its
    // background goes white until refresh_items() paints it from the stored check again.
    list->set_item(2, &text, &data[3]);
    EXPECT_TRUE(list->is_checked(2));
    EXPECT_EQ(list->GetItemBackgroundColour(1), *wxWHITE);
    EXPECT_EQ(list->get_item_data(2), &data[3]);
    list->refresh_items();
    EXPECT_EQ(list->GetItemBackgroundColour(1), wxColour(220, 220, 220));
    screenshot shot("list_checks");
    // The checked box's tick is drawn in black in the row's picture.
    wxRect r;
    ASSERT_TRUE(list->GetItemRect(1, r));
    // Only the first 20 pixels of the row are searched, and a few black pixels are enough, as the
    // exact shape of the tick does not matter.
    EXPECT_GT(shot.count(rows(), wxRect(r.x, r.y, 20, r.height), *wxBLACK), 3);
}

// Without the interruption this press and release on the unchecked row 2 would be a click and
// would tick it.
TEST_F(list_fixture, a_press_ended_by_a_lost_capture_ticks_nothing) {
    mouse.move_to(rows(), row_point(2));
    mouse.press();
    ASSERT_TRUE(rows()->HasCapture());
    {
        // The answerer has to exist before ShowModal(), which does not return until something ends
        // the dialog.
        dialog_answerer answer([](wxDialog* d) { d->EndModal(wxID_OK); });
        wxDialog interrupting(shown.frame, wxID_ANY, "interrupting");
        interrupting.ShowModal();
    }
    EXPECT_FALSE(rows()->HasCapture());
    // The release comes after the capture is gone, so it no longer completes a click: no check, no
    // call to the observer and no grey background.
    mouse.release();
    EXPECT_FALSE(list->is_checked(2));
    EXPECT_TRUE(observer.calls.empty());
    EXPECT_EQ(list->GetItemBackgroundColour(1), *wxWHITE);
}

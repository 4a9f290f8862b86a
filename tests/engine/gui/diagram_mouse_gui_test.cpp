// The diagram editor's mouse protocol, driven with the toolkit's mouse
// events on a shown test editor: each row of the table starts from four
// icons a (20, 20), b (100, 20), c (180, 20), d (20, 120) with a linked to b,
// a selection and a saved diagram, plays a sequence, and checks the
// selection, the positions, the arrows, the hooks called in order and the
// modified and untouched flags.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>

#include "tests/engine/gui/diagram_test_support.h"

namespace {

using namespace diagram_test;

// The centre of an icon's picture at (x, y), in window coordinates when
// nothing is scrolled.
wxPoint on(int x, int y) { return wxPoint(x + 14, y + 14); }
// The points are A (34, 34), B (114, 34), C (194, 34) and D (34, 134). A picture covers 3 to 26
// from its icon's position, so an offset of 14 is well inside it.
const wxPoint A = on(20, 20), B = on(100, 20), C = on(180, 20), D = on(20, 120);
// Clear of the four icons: the rightmost picture ends at x = 206 and the lowest at y = 146.
const wxPoint empty_space(330, 250);
const char* const unmoved = "a@20,20 b@100,20 c@180,20 d@20,120";

// One row of the table. The rows are filled in by position, so a new field must go in the same
// place in every row. The hooks are the complete trace in order: a missing, extra or swapped call
// fails the row.
struct sequence {
    const char* name;
    std::vector<const char*> selected_before;  // icons and "a>b" for the arrow
    std::function<void(editor_frame&)> play;
    std::string selection;
    std::string positions;
    std::string arrows;
    trace_list hooks;
    bool modified;
    bool untouched;
};

// ASSERT_TRUE needs a function that returns void, and when it fails it leaves only this function:
// the caller goes on with the row.
void set_up(editor_frame& f, const sequence& s) {
    test_icon* a = f.add("a", 20, 20);
    f.add("b", 100, 20);
    f.add("c", 180, 20);
    f.add("d", 20, 120);
    ASSERT_TRUE(a->link_to(f.icon(2)));
    for (const char* name : s.selected_before) {
        const std::string n = name;
        if (n == "a>b")
            a->arrow_to(f.icon(2))->set_selected(true);
        else
            f.icon(static_cast<std::uint32_t>(n[0] - 'a' + 1))->set_selected(true);
    }
    // Linking a to b has already marked the diagram and left hooks in the trace. Both are cleared
    // last, so that a row sees only what its own sequence causes.
    f.handler->mark_saved();
    f.handler->take_trace();
}

TEST(DiagramMouse, SequencesLeaveTheSelectionPositionsArrowsHooksAndFlags) {
    const std::vector<sequence> table = {
        {"a click selects the icon alone",
         {"b", "a>b"},
         [](editor_frame& f) { f.click(A.x, A.y); },
         "a",
         unmoved,
         "a>b",
         {"on_click a"},
         false,
         true},
        {"a click on empty space deselects everything",
         {"a", "b", "a>b"},
         [](editor_frame& f) { f.click(empty_space.x, empty_space.y); },
         "",
         unmoved,
         "a>b",
         {},
         false,
         true},
        {"a Ctrl click on an unselected icon adds it",
         {"b"},
         [](editor_frame& f) { f.click(A.x, A.y, true); },
         "a b",
         unmoved,
         "a>b",
         {"on_click a"},
         false,
         true},
        {"a Ctrl click on a selected icon takes it away",
         {"a", "b"},
         [](editor_frame& f) { f.click(A.x, A.y, true); },
         "b",
         unmoved,
         "a>b",
         {"on_click a"},
         false,
         true},
        {"a click on a selected icon keeps it alone",
         {"a", "b"},
         [](editor_frame& f) { f.click(A.x, A.y); },
         "a",
         unmoved,
         "a>b",
         {"on_click a"},
         false,
         true},
        {"a band selects the pictures it touches",
         {"d"},
         [](editor_frame& f) {
             // The press at (15, 15) is outside a's boxes, so it starts a band and not a drag. The
             // band covers only part of the picture, which spans 23 to 46 both ways, and that is
             // enough to select it. Without Ctrl, d loses its selection.
             f.left_down(15, 15);
             f.left_drag(40, 30);
             f.left_up(40, 30);
         },
         "a",
         unmoved,
         "a>b",
         {},
         false,
         true},
        {"a band selects the arrow whose marker it touches",
         {"d"},
         [](editor_frame& f) {
             // The marker of a>b is centred on (74.5, 34.5), the middle between (34.5, 34.5) and
             // (114.5, 34.5). The band from 65 to 85 takes it in and misses both pictures, as a's
             // ends at 46 and b's starts at 103.
             f.left_down(65, 25);
             f.left_drag(85, 45);
             f.left_up(85, 45);
         },
         "a>b",
         unmoved,
         "a>b",
         {},
         false,
         true},
        {"a band with Ctrl keeps what was selected",
         {"d"},
         [](editor_frame& f) {
             // The third argument holds Ctrl down, here through the press, the motion and the
             // release.
             f.left_down(15, 15, true);
             f.left_drag(40, 30, true);
             f.left_up(40, 30, true);
         },
         "a d",
         unmoved,
         "a>b",
         {},
         false,
         true},
        {"dragging a selected icon moves the whole selection",
         {"a", "b"},
         [](editor_frame& f) {
             // The positions follow from the total distance since the press and not from a sum of
             // the steps: a goes from (20, 20) to (50, 70). Each motion marks the diagram once,
             // and the release at the last point adds no third mark. An icon that was moved gets
             // no on_click.
             f.left_down(A.x, A.y);
             f.left_drag(A.x + 10, A.y + 20);
             f.left_drag(A.x + 30, A.y + 50);
             f.left_up(A.x + 30, A.y + 50);
         },
         "a b",
         "a@50,70 b@130,70 c@180,20 d@20,120",
         "a>b",
         {"modified", "modified"},
         true,
         false},
        {"dragging an unselected icon moves it alone",
         {"b"},
         [](editor_frame& f) {
             // Pressing an unselected icon without Ctrl selects it alone before the motion starts,
             // so b drops out and only c travels, by (5, 100) to (185, 120).
             f.left_down(C.x, C.y);
             f.left_drag(C.x + 5, C.y + 100);
             f.left_up(C.x + 5, C.y + 100);
         },
         "c",
         "a@20,20 b@100,20 c@185,120 d@20,120",
         "a>b",
         {"modified"},
         true,
         false},
        {"a motion that moves less than 0.01 pixel moves nothing",
         {},
         [](editor_frame& f) {
             // A motion event that leaves the icon in place does not count as a drag, so the
             // release is still a click and calls on_click.
             f.left_down(A.x, A.y);
             f.left_drag(A.x, A.y);
             f.left_up(A.x, A.y);
         },
         "a",
         unmoved,
         "a>b",
         {"on_click a"},
         false,
         true},
        {"a right drag onto the icon itself links nothing",
         {},
         [](editor_frame& f) {
             // The pointer ends at (37, 37), still on a's picture. Source and target are the same
             // icon, so can_link_to is not even asked.
             f.right_down(A.x, A.y);
             f.right_drag(A.x + 3, A.y + 3);
             f.right_up(A.x + 3, A.y + 3);
         },
         "",
         unmoved,
         "a>b",
         {},
         false,
         true},
        {"a right drag onto empty space links nothing",
         {},
         [](editor_frame& f) {
             f.right_down(C.x, C.y);
             f.right_drag(empty_space.x, empty_space.y);
             f.right_up(empty_space.x, empty_space.y);
         },
         "",
         unmoved,
         "a>b",
         {},
         false,
         true},
        {"a right drag onto an icon links the pressed icon to it",
         {},
         [](editor_frame& f) {
             // connect_to gives on_connected and the first modified. The second modified comes
             // from the release, which marks the diagram itself.
             f.right_down(C.x, C.y);
             f.right_drag(D.x, D.y);
             f.right_up(D.x, D.y);
         },
         "",
         unmoved,
         "a>b c>d",
         {"can_link_to c>d", "on_connected c>d", "modified", "modified"},
         true,
         false},
        {"a right drag onto a child already linked is refused and still marks the diagram",
         {},
         [](editor_frame& f) {
             // Icon a agrees to the link, but connect_to fails because the arrow exists. The one
             // modified left is the release's own mark.
             f.right_down(A.x, A.y);
             f.right_drag(B.x, B.y);
             f.right_up(B.x, B.y);
         },
         "",
         unmoved,
         "a>b",
         {"can_link_to a>b", "on_link_refused a>b", "modified"},
         true,
         false},
        {"a link the source icon refuses is refused and marks nothing",
         {},
         [](editor_frame& f) {
             // Here can_link_to says no, so the release ends with on_link_refused and does not
             // reach its own mark. This is the difference from a link that already exists.
             f.icon(3)->linkable = false;
             f.right_down(C.x, C.y);
             f.right_drag(D.x, D.y);
             f.right_up(D.x, D.y);
         },
         "",
         unmoved,
         "a>b",
         {"can_link_to c>d", "on_link_refused c>d"},
         false,
         true},
        {"dragging an icon out with Alt carries its data",
         {},
         [](editor_frame& f) {
             // The fourth argument holds Alt down. The press still selects a, but the motion hands
             // the icon's data out instead of moving it, and the release afterwards is not a
             // click.
             f.left_down(A.x, A.y, false, true);
             f.left_drag(A.x + 40, A.y + 40, false, true);
             f.left_up(A.x + 40, A.y + 40);
         },
         "a",
         unmoved,
         "a>b",
         {"make_drag_data a", "drag a"},
         false,
         true},
        {"dragging an icon out without data does nothing more",
         {},
         [](editor_frame& f) {
             // make_drag_data is still asked, but it yields nothing, so no drag begins. The press
             // stays a plain one, and its release counts as a click on a.
             f.handler->drag_data = false;
             f.left_down(A.x, A.y, false, true);
             f.left_drag(A.x + 40, A.y + 40, false, true);
             f.left_up(A.x + 40, A.y + 40);
         },
         "a",
         unmoved,
         "a>b",
         {"make_drag_data a", "on_click a"},
         false,
         true},
        {"dragging an icon of a fixed editor drags it out",
         {},
         [](editor_frame& f) {
             // A fixed editor drags out without Alt. No release is played here, yet the checks
             // after the sequence still want the capture gone, so the drag out itself has to end
             // the press.
             f.handler->icons_movable = false;
             f.left_down(B.x, B.y);
             f.left_drag(B.x + 40, B.y + 40);
         },
         "b",
         unmoved,
         "a>b",
         {"make_drag_data b", "drag b"},
         false,
         true},
        {"after a drag out a right drag draws a link",
         {},
         [](editor_frame& f) {
             // The left button is not released before the right press. If the drag out left its
             // pressed state behind, the right drag would not draw a link.
             f.left_down(A.x, A.y, false, true);
             f.left_drag(A.x + 40, A.y + 40, false, true);
             f.right_down(C.x, C.y);
             f.right_drag(D.x, D.y);
             f.right_up(D.x, D.y);
         },
         "a",
         unmoved,
         "a>b c>d",
         {"make_drag_data a", "drag a", "can_link_to c>d", "on_connected c>d", "modified", "modified"},
         true,
         false},
        {"a double click opens the topmost icon under the pointer",
         {},
         [](editor_frame& f) { f.double_click(B.x, B.y); },
         "",
         unmoved,
         "a>b",
         {"on_double_click b"},
         false,
         true},
        {"a double click on empty space does nothing",
         {},
         [](editor_frame& f) { f.double_click(empty_space.x, empty_space.y); },
         "",
         unmoved,
         "a>b",
         {},
         false,
         true},
        {"a double click does nothing when opening is off",
         {},
         [](editor_frame& f) {
             // Only the double click itself is played, without a press before it, so the selection
             // stays empty whether or not opening is on.
             f.handler->open_on_double_click = false;
             f.double_click(B.x, B.y);
         },
         "",
         unmoved,
         "a>b",
         {},
         false,
         true},
    };
    for (const sequence& s : table) {
        SCOPED_TRACE(s.name);
        // Each row gets an editor of its own, so no selection, offset or switch carries over from
        // the row before.
        editor_frame f;
        set_up(f, s);
        s.play(f);
        EXPECT_EQ(f.selection(), s.selection);
        EXPECT_EQ(f.positions(), s.positions);
        EXPECT_EQ(f.arrows(), s.arrows);
        EXPECT_EQ(f.handler->take_trace(), s.hooks);
        EXPECT_EQ(f.handler->modified, s.modified);
        EXPECT_EQ(f.handler->untouched, s.untouched);
        // This holds for every row, also for the one that ends without a release: no sequence may
        // leave the mouse captured.
        EXPECT_FALSE(f.window->HasCapture());
        EXPECT_TRUE(f.handler->feedback().empty()) << "a release wipes the link line and the band";
    }
}

TEST(DiagramMouse, APressKeepsTheSelectionThatTheDragMoves) {
    editor_frame f;
    f.add("a", 20, 20);
    f.add("b", 100, 20);
    f.add("c", 180, 20);
    f.icon(2)->set_selected(true);
    // Ctrl press on an unselected icon: selected at once, the others kept.
    f.left_down(A.x, A.y, true);
    EXPECT_EQ(f.selection(), "a b");
    EXPECT_TRUE(f.window->HasCapture());
    // The press records what the later motion and release need: the icon, whether it was selected
    // before, the icons to move, and the pointer's distance from the icon's corner, (34, 34) -
    // (20, 20) = (14, 14).
    EXPECT_EQ(f.handler->pressed_icon, f.icon(1));
    EXPECT_FALSE(f.handler->pressed_was_selected);
    EXPECT_EQ(f.handler->drag_set.count(), 2u);
    EXPECT_EQ(f.handler->grab_offset, kel_vector(14, 14));
    f.left_up(A.x, A.y, true);
    // a was not selected before this press, so the Ctrl release leaves it in. Had
    // pressed_was_selected been true, the release would have taken it out.
    EXPECT_EQ(f.selection(), "a b");
    EXPECT_EQ(f.handler->pressed_icon, nullptr);
    EXPECT_EQ(f.handler->drag_set.count(), 0u);
    // A press without Ctrl on a selected icon keeps the others too.
    f.left_down(B.x, B.y);
    // The press cannot know yet whether a drag of the whole group will follow, so it leaves a
    // selected. Only the release without motion narrows the selection to b.
    EXPECT_EQ(f.selection(), "a b");
    f.left_up(B.x, B.y);
    EXPECT_EQ(f.selection(), "b");
}

// On a busy interface the last motions of a drag may never be delivered:
// the icons still land where the button is released, and a press released
// without motion moves nothing.
TEST(DiagramMouse, MovedIconsLandWhereTheButtonIsReleased) {
    editor_frame f;
    test_icon* a = f.add("a", 20, 20);
    f.left_down(A.x, A.y);
    f.left_drag(A.x + 30, A.y + 10);
    EXPECT_EQ(a->position, kel_vector(50, 30));
    // No motion is sent to this point, so the release itself makes the last move: (20, 20) + (150,
    // 60) = (170, 80).
    f.left_up(A.x + 150, A.y + 60);
    EXPECT_EQ(a->position, kel_vector(170, 80));
    f.left_down(A.x + 150, A.y + 60);
    // This release is 20 and 30 away from its press, but no motion came in between, so it is a
    // click and the icon stays.
    f.left_up(A.x + 170, A.y + 90);
    EXPECT_EQ(a->position, kel_vector(170, 80));
}

// The union of the whole boxes of the icons.
kel_bounds united(std::initializer_list<kel_wxdiagicon*> icons) {
    // The list must not be empty, because the first box is the starting value. The loop takes that
    // box in again, which changes nothing.
    kel_bounds box = (*icons.begin())->whole_box;
    for (kel_wxdiagicon* i : icons) box.extend_to_bounds(i->whole_box);
    return box;
}

TEST(DiagramMouse, AGroupDragStopsAtTheEdgesOfTheArea) {
    editor_frame f;
    test_icon* a = f.add("a", 20, 20);
    test_icon* b = f.add("b", 100, 60);
    a->set_selected(true);
    b->set_selected(true);
    // Far beyond the bottom-right corner: the group's box ends at 3000.
    f.left_down(A.x, A.y);
    f.left_drag(9000, 9000);
    kel_bounds box = united({a, b});
    EXPECT_EQ(box.max.x, 3000);
    EXPECT_EQ(box.max.y, 3000);
    // The limit applies to the box of the group and not to each icon, so the distances of 80 and
    // 40 between the two survive being pushed against an edge.
    EXPECT_EQ(b->position.x - a->position.x, 80);
    EXPECT_EQ(b->position.y - a->position.y, 40);
    // Back beyond the top-left corner: it starts at 0.
    f.left_drag(-9000, -9000);
    box = united({a, b});
    EXPECT_EQ(box.min.x, 0);
    EXPECT_EQ(box.min.y, 0);
    EXPECT_EQ(b->position.x - a->position.x, 80);
    EXPECT_EQ(b->position.y - a->position.y, 40);
    f.left_up(-9000, -9000);
    // The pressed icon was moved, so the diagram counts as changed even though the release adds no
    // further distance.
    EXPECT_TRUE(f.handler->modified);
}

TEST(DiagramMouse, TheLinkLineAndTheBandFollowThePointer) {
    editor_frame f;
    f.add("a", 20, 20);
    f.add("b", 100, 20);
    f.right_down(A.x, A.y);
    f.right_drag(60, 80);
    // The second motion is there to show replacement: the line to (60, 80) must be gone before the
    // one to (70, 90) is added.
    f.right_drag(70, 90);
    ASSERT_EQ(f.handler->feedback().figures().size(), 1u) << "each step takes the last line away";
    kel_overlay_figure line = f.handler->feedback().figures()[0];
    EXPECT_EQ(line.kind, kel_overlay_figure::shape::lines);
    // The line starts at the press point (34, 34) and ends at the pointer.
    EXPECT_EQ(line.points[0], (kel_screen_point{A.x, A.y}));
    EXPECT_EQ(line.points[1], (kel_screen_point{70, 90}));
    EXPECT_EQ(line.color, (kel_screen_color{0, 255, 0}));
    EXPECT_EQ(line.style, kel_pen_style::short_dash);
    EXPECT_EQ(line.width, 2);
    f.right_up(70, 90);
    EXPECT_TRUE(f.handler->feedback().empty());

    // The band, dragged up and left of the press point.
    f.left_down(200, 200);
    f.left_drag(150, 170);
    f.left_drag(120, 160);
    ASSERT_EQ(f.handler->feedback().figures().size(), 1u);
    kel_overlay_figure band = f.handler->feedback().figures()[0];
    EXPECT_EQ(band.kind, kel_overlay_figure::shape::rectangle);
    EXPECT_EQ(band.points[0], (kel_screen_point{120, 160}));
    // For a rectangle the second point is the size and not the opposite corner: 200 - 120 = 80 and
    // 200 - 160 = 40. The first point is the upper left corner, whichever way the band was drawn.
    EXPECT_EQ(band.points[1], (kel_screen_point{80, 40}));
    EXPECT_EQ(band.color, (kel_screen_color{255, 0, 0}));
    f.left_up(120, 160);
    EXPECT_TRUE(f.handler->feedback().empty());

    // A fixed editor draws no band, and a right press without links takes
    // no capture.
    f.handler->icons_movable = false;
    f.left_down(200, 200);
    f.left_drag(150, 170);
    EXPECT_TRUE(f.handler->feedback().empty());
    f.left_up(150, 170);
    f.handler->links_enabled = false;
    f.right_down(A.x, A.y);
    EXPECT_FALSE(f.window->HasCapture());
    f.right_drag(B.x, B.y);
    f.right_up(B.x, B.y);
    // With links switched off the whole right drag from a to b passes without making an arrow.
    EXPECT_EQ(f.arrows(), "");
}

TEST(DiagramMouse, ALostCaptureGivesThePressUp) {
    editor_frame f;
    f.add("a", 20, 20);
    f.add("b", 100, 20);
    f.right_down(A.x, A.y);
    f.right_drag(60, 80);
    ASSERT_FALSE(f.handler->feedback().empty());
    // Another window takes the mouse.
    f.window->ReleaseMouse();
    // ReleaseMouse sends no lost event by itself, so the test builds one and hands it to the
    // window. ProcessEvent runs the handler before it returns, which lets the checks follow
    // directly.
    wxMouseCaptureLostEvent lost(f.window->GetId());
    lost.SetEventObject(f.window);
    f.window->GetEventHandler()->ProcessEvent(lost);
    // No right release is played, so the lost event alone has to clear the source icon. If it
    // stayed set, the next drag would continue the link.
    EXPECT_EQ(f.handler->link_source, nullptr);
    EXPECT_TRUE(f.handler->feedback().empty());
    // A later left drag on empty space draws a band, not a link line.
    f.left_down(300, 200);
    f.left_drag(250, 150);
    ASSERT_EQ(f.handler->feedback().figures().size(), 1u);
    EXPECT_EQ(f.handler->feedback().figures()[0].kind, kel_overlay_figure::shape::rectangle);
    f.left_up(250, 150);
    EXPECT_EQ(f.arrows(), "");
}

TEST(DiagramMouse, HoveringShowsTheTooltipOfTheIconUnderThePointer) {
    editor_frame f;
    f.add("first", 20, 20);
    f.add("second", 100, 20);
    f.hover(A.x, A.y);
    EXPECT_EQ(f.window->GetToolTipText(), "first");
    // The text is kept twice, in the window's tooltip and in the handler's tooltip_text, and the
    // two must change together.
    EXPECT_EQ(text_of(f.handler->tooltip_text.get()), "first");
    f.hover(B.x, B.y);
    EXPECT_EQ(f.window->GetToolTipText(), "second");
    f.hover(empty_space.x, empty_space.y);
    EXPECT_EQ(f.window->GetToolTipText(), "");
    EXPECT_EQ(text_of(f.handler->tooltip_text.get()), "");
    f.handler->tooltips_enabled = false;
    f.hover(A.x, A.y);
    EXPECT_EQ(f.window->GetToolTipText(), "");
    // A press takes the tooltip away while the mouse is held.
    f.handler->tooltips_enabled = true;
    f.hover(A.x, A.y);
    f.left_down(empty_space.x, empty_space.y);
    f.left_drag(empty_space.x + 5, empty_space.y);
    EXPECT_EQ(f.window->GetToolTipText(), "");
    f.left_up(empty_space.x + 5, empty_space.y);
}

// A rename while the pointer rests on the icon: the tooltip shown names the
// icon by its new label at once (it kept the old one until the pointer
// moved); another icon's rename leaves it alone.
TEST(DiagramMouse, TheTooltipFollowsARenameUnderThePointer) {
    editor_frame f;
    test_icon* first = f.add("Datas", 20, 20);
    test_icon* second = f.add("second", 100, 20);
    f.hover(A.x, A.y);
    ASSERT_EQ(f.window->GetToolTipText(), "Datas");
    kel_string renamed("pop_est");
    first->set_label(&renamed, false);
    // No hover is sent after the rename, so set_label has to bring the shown tooltip up to date
    // itself.
    EXPECT_EQ(f.window->GetToolTipText(), "pop_est");
    EXPECT_EQ(text_of(f.handler->tooltip_text.get()), "pop_est");
    kel_string other("other");
    second->set_label(&other, false);
    // The handler must compare the renamed icon with the one under the pointer, or the new label
    // of second would appear over first.
    EXPECT_EQ(f.window->GetToolTipText(), "pop_est");
    // Away from the icons nothing is shown, and a rename shows nothing.
    f.hover(empty_space.x, empty_space.y);
    kel_string again("again");
    first->set_label(&again, false);
    // With the pointer on empty space no icon owns the tooltip, so renaming the icon that was
    // shown last must not bring it back.
    EXPECT_EQ(f.window->GetToolTipText(), "");
}

TEST(DiagramMouse, TheSimulatedMouseMovesAndLinksIcons) {
    // The same protocol through the display server's own events.
    editor_frame f;
    f.add("a", 20, 20);
    f.add("b", 100, 20);
    f.add("c", 180, 120);
    f.handler->mark_saved();
    f.handler->take_trace();
    wxUIActionSimulator sim;
    // The simulator works in screen coordinates, so each point of the editor is shifted by the
    // place of the client area's corner.
    const wxPoint origin = f.window->ClientToScreen(wxPoint(0, 0));
    sim.MouseMove(origin + wxPoint(A.x, A.y));
    // The events arrive through the display server and not by a direct call, so each step waits
    // for them to be handled before the next one is sent.
    settle();
    sim.MouseDown();
    settle();
    for (int step = 1; step <= 5; ++step) {
        // Five steps of (8, 16) add up to (40, 80), which takes a from (20, 20) to (60, 100).
        sim.MouseMove(origin + wxPoint(A.x + 8 * step, A.y + 16 * step));
        settle(20);
    }
    sim.MouseUp();
    ASSERT_TRUE(settle_until([&] { return !f.window->HasCapture(); }));
    settle();
    EXPECT_EQ(f.positions(), "a@60,100 b@100,20 c@180,120");
    EXPECT_EQ(f.selection(), "a");

    sim.MouseMove(origin + wxPoint(B.x, B.y));
    settle();
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    settle();
    sim.MouseMove(origin + wxPoint(150, 100));
    settle();
    // (194, 134) is the centre of c, at (180, 120) + (14, 14). The stop at (150, 100) gives the
    // link line a motion over empty space first.
    sim.MouseMove(origin + wxPoint(194, 134));
    settle();
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(settle_until([&] { return f.arrows() == "b>c"; }, 3000));
    settle();
    EXPECT_EQ(f.arrows(), "b>c");
    // The trace also holds the marks from moving a, and their number depends on how many motions
    // were delivered. So only the presence of the link hook and the last entry are checked, not
    // the whole list.
    trace_list hooks = f.handler->take_trace();
    // This has to be an ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(hooks.empty());
    EXPECT_EQ(hooks.back(), "modified");
    EXPECT_NE(std::find(hooks.begin(), hooks.end(), "on_connected b>c"), hooks.end());
}

}  // namespace

// Icons and arrows of the diagram editor: an icon's boxes, hit tests and
// labels, links and unlinks with their arrows and hooks, the handler's
// icon list (adding, deleting, order) and its modified flags.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <cmath>

#include "tests/engine/gui/diagram_test_support.h"

namespace diagram_icons_gui_test {

namespace {

using namespace diagram_test;

// Both corners get z = 0, and expect_box leaves z out of its comparison.
kel_bounds box(double x0, double y0, double x1, double y1) { return kel_bounds({x0, y0, 0}, {x1, y1, 0}); }

void expect_box(const kel_bounds& actual, const kel_bounds& expected) {
    EXPECT_DOUBLE_EQ(actual.min.x, expected.min.x);
    EXPECT_DOUBLE_EQ(actual.min.y, expected.min.y);
    EXPECT_DOUBLE_EQ(actual.max.x, expected.max.x);
    EXPECT_DOUBLE_EQ(actual.max.y, expected.max.y);
}

// An icon at (x, y) has a 23 by 23 picture box that starts 3 right of and 3 below that point, so
// (10, 20) gives (13, 23) to (36, 46). The label is centred on the picture's middle, x + 14.5, and
// starts at y + 28.
TEST(DiagramIcon, BoxesFollowThePositionAndTheLabel) {
    editor_frame f;
    test_icon* icon = f.add("name", 10, 20);
    expect_box(icon->picture_box, box(13, 23, 36, 46));
    // The label box reaches 3 left of the text and 6 right of it, so its width less 9 is the width
    // of the text. The font decides that width, so the horizontal values below are derived from w
    // instead of being written as numbers.
    const double w = icon->label_box.max.x - icon->label_box.min.x - 9;
    ASSERT_GT(w, 10) << "the label has a width";
    EXPECT_DOUBLE_EQ(icon->label_position.x, 24.5 - w / 2);
    EXPECT_DOUBLE_EQ(icon->label_position.y, 48);
    EXPECT_DOUBLE_EQ(icon->label_box.min.x, icon->label_position.x - 3);
    EXPECT_DOUBLE_EQ(icon->label_box.min.y, 48);
    EXPECT_GE(icon->label_box.max.y, 48 + 8 + 4);
    kel_bounds whole = icon->picture_box;
    whole.extend_to_bounds(icon->label_box);
    whole.inflate_2d(4);
    expect_box(icon->whole_box, whole);
    EXPECT_EQ(icon->refresh_rect(), wxRect(11, 21, 29, 29));
    // refresh_rect is in window coordinates: the scroll offsets are subtracted from its corner, 11
    // - 5 = 6 and 21 - 7 = 14, and its size stays.
    f.handler->scroll_x = 5;
    f.handler->scroll_y = 7;
    EXPECT_EQ(icon->refresh_rect(), wxRect(6, 14, 29, 29));

    // The border of the picture hits, the label does not.
    EXPECT_TRUE(icon->hit_test(13, 23));
    EXPECT_TRUE(icon->hit_test(36, 46));
    EXPECT_FALSE(icon->hit_test(36.5, 46));
    EXPECT_FALSE(icon->hit_test(24, 50));
    EXPECT_TRUE(icon->label_hit(24, 50, 24, 50));
    EXPECT_TRUE(icon->touches_box(0, 0, 13, 23)) << "touching a corner is enough";
    EXPECT_FALSE(icon->touches_box(0, 0, 12, 22));
    // This rectangle ends short of the picture box at (13, 23) and still intersects the icon: the
    // whole box starts at y = 23 - 4 = 19 and at x = 9 or further left.
    EXPECT_TRUE(icon->intersects(0, 0, 10, 20));
}

TEST(DiagramIcon, AnEmptyLabelOrHiddenNamesShrinkTheWholeBox) {
    editor_frame f;
    test_icon* icon = f.add("", 100, 100);
    // A label box 9 wide around a text of no width.
    EXPECT_DOUBLE_EQ(icon->label_box.min.x, 111.5);
    // With w = 0 the text starts at 100 + 14.5 = 114.5, and the box runs from 114.5 - 3 to 114.5 +
    // 6.
    EXPECT_DOUBLE_EQ(icon->label_box.max.x, 120.5);
    EXPECT_DOUBLE_EQ(icon->whole_box.max.y, icon->label_box.max.y + 4);
    // The picture box starts at 103, left of the label box, so it decides this edge: 103 - 4 = 99.
    EXPECT_DOUBLE_EQ(icon->whole_box.min.x, 99);

    // Names are switched off before the second icon is added, so its whole box is the picture box
    // alone with a margin of 1 instead of 4: 103 to 126 becomes 102 to 127.
    f.handler->show_names = false;
    test_icon* plain = f.add("hidden", 100, 100);
    expect_box(plain->whole_box, box(102, 102, 127, 127));
}

// The second argument of set_label says whether the icon is asked first through can_rename. An
// equal label returns before that question, which is why even the call with true leaves the trace
// empty and the diagram untouched.
TEST(DiagramIcon, TheSameLabelChangesNothingAndARefusedOneIsKept) {
    editor_frame f;
    test_icon* icon = f.add("same", 0, 0);
    f.handler->mark_saved();
    f.handler->take_trace();
    kel_string same("same", kel_charset_win);
    icon->set_label(&same, false);
    icon->set_label(&same, true);
    EXPECT_EQ(f.handler->take_trace(), trace_list{});
    EXPECT_TRUE(f.handler->untouched);
    icon->renamable = false;
    kel_string other("other", kel_charset_win);
    icon->set_label(&other, true);
    EXPECT_EQ(icon->name(), "same");
    // Passing false skips the question, so the label changes although renamable is still false.
    // The trace below therefore holds a single can_rename, from the refused call.
    icon->set_label(&other, false);
    EXPECT_EQ(icon->name(), "other");
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"can_rename same", "on_label_changed other", "modified"}));
}

// A label changed by whatever renames the icon (a module's new name after
// its compute) is painted at once: the window repaints where the old label
// was and where the new one is, without anything else asking for it.
TEST(DiagramIcon, ANewLabelIsPaintedAtOnce) {
    editor_frame f;
    test_icon* icon = f.add("Datas", 160, 40);
    f.window->Refresh();
    // The paint that Refresh asks for has to be over before the handler is bound, or it would
    // count as a repaint caused by the new label.
    settle(50);
    wxRect painted;
    f.window->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        // The repaint may arrive as several paint events, so their update boxes are joined. Skip
        // lets the window's own paint handler run as well.
        painted.Union(f.window->GetUpdateRegion().GetBox());
        event.Skip();
    });
    const wxRect before = icon->whole_rect();
    kel_string longer("flows_with_a_long_name", kel_charset_win);
    icon->set_label(&longer, false);
    const wxRect after = icon->whole_rect();
    EXPECT_GT(after.width, before.width);
    EXPECT_TRUE(settle_until([&] { return painted.Contains(before) && painted.Contains(after); }, 1000))
        << "painted " << painted.x << "," << painted.y << " " << painted.width << "x" << painted.height;
}

// Both connect_to and link_to make the arrow and mark the diagram, but the first calls
// on_connected and the second on_link_restored. A call that makes no arrow, for an existing link
// or a null child, leaves no trace.
TEST(DiagramIcon, LinksMakeOneArrowEachWithTheirHooks) {
    editor_frame f;
    test_icon* a = f.add("a", 0, 0);
    test_icon* b = f.add("b", 100, 40);
    f.handler->take_trace();
    EXPECT_TRUE(a->connect_to(b));
    EXPECT_FALSE(a->connect_to(b)) << "already linked";
    EXPECT_FALSE(a->link_to(b));
    EXPECT_FALSE(a->connect_to(nullptr));
    EXPECT_EQ(f.arrows(), "a>b");
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"on_connected a>b", "modified"}));

    // The other way round: a second arrow, its head on the same midpoint
    // pointing the other way.
    EXPECT_TRUE(b->link_to(a));
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"on_link_restored b>a", "modified"}));
    EXPECT_EQ(f.arrows(), "a>b b>a");
    kel_wxdiagarrow* ab = a->arrow_to(b);
    kel_wxdiagarrow* ba = b->arrow_to(a);
    EXPECT_EQ(ab->midpoint(), ba->midpoint());
    // The midpoint lies halfway between the picture centres (14.5, 14.5) and (114.5, 54.5).
    EXPECT_EQ(ab->midpoint(), kel_vector(64.5, 34.5));
    kel_vector head_ab[3], head_ba[3];
    ab->head_points(head_ab);
    ba->head_points(head_ba);
    const kel_vector to_b = kel_vector(114.5, 54.5) - kel_vector(14.5, 14.5);
    const kel_vector tip = head_ab[0] - ab->midpoint();
    EXPECT_NEAR(tip.length(), 6, 1e-9);
    // A zero cross product only shows that the tip lies on the line between the icons. The sign of
    // the dot product then tells the child's side from the parent's.
    EXPECT_NEAR(tip.cross_z(to_b), 0, 1e-9);
    EXPECT_GT(tip.x * to_b.x + tip.y * to_b.y, 0) << "the tip points to the child";
    EXPECT_NEAR(head_ba[0].x - 64.5, -(head_ab[0].x - 64.5), 1e-9);
    EXPECT_NEAR(head_ba[0].y - 34.5, -(head_ab[0].y - 34.5), 1e-9);
    // The two other corners lie 144 degrees from the tip.
    for (int k : {1, 2}) {
        const kel_vector corner = head_ab[k] - ab->midpoint();
        // Dividing by 36 = 6 x 6 assumes that the corners lie 6 from the midpoint, as the tip
        // does, so a wrong distance fails here as well as a wrong angle.
        EXPECT_NEAR(std::acos((corner.x * tip.x + corner.y * tip.y) / 36), 4 * M_PI / 5, 1e-9);
    }
    EXPECT_EQ(ab->refresh_rect(), wxRect(59, 29, 10, 10));
    EXPECT_TRUE(ab->marker_hit(69.5, 39.5, 80, 80));
    // The marker reaches 5 to each side of the midpoint, so its corner is at (69.5, 39.5). A box
    // that starts exactly there hits, and one that starts 0.1 further misses.
    EXPECT_FALSE(ab->marker_hit(69.6, 39.6, 80, 80));

    // Unlinking: one arrow goes; an unlinked child only marks the diagram.
    a->unlink(b);
    a->unlink(b);
    EXPECT_EQ(f.arrows(), "b>a");
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"on_disconnected a>b", "modified", "modified"}));
}

TEST(DiagramIcon, UnlinkAllRemovesTheArrowsOfTwoParentsAndThreeChildren) {
    editor_frame f;
    test_icon* hub = f.add("h", 100, 100);
    test_icon* p1 = f.add("p1", 0, 0);
    test_icon* p2 = f.add("p2", 50, 0);
    std::vector<test_icon*> children = {f.add("c1", 0, 200), f.add("c2", 50, 200), f.add("c3", 100, 200)};
    ASSERT_TRUE(p1->link_to(hub));
    ASSERT_TRUE(p2->link_to(hub));
    for (test_icon* c : children) ASSERT_TRUE(hub->link_to(c));
    // This arrow does not touch the hub, so it has to survive unlink_all and must not show up in
    // the trace.
    ASSERT_TRUE(p1->link_to(children[0]));
    f.handler->take_trace();
    hub->unlink_all();
    EXPECT_TRUE(hub->is_isolated());
    EXPECT_EQ(hub->arrows->count(), 0u);
    EXPECT_EQ(f.arrows(), "p1>c1") << "five arrows gone, the others kept";
    // The children are unlinked first and then the parents, each in the order of linking, and
    // every removed arrow gives its own on_disconnected and modified.
    EXPECT_EQ(
        f.handler->take_trace(),
        (trace_list{"on_disconnected h>c1", "modified", "on_disconnected h>c2", "modified", "on_disconnected h>c3",
                    "modified", "on_disconnected p1>h", "modified", "on_disconnected p2>h", "modified"}));
}

TEST(DiagramIcon, BoundsWithArrowsTakeInTheParentsArrows) {
    editor_frame f;
    test_icon* a = f.add("a", 0, 0);
    test_icon* b = f.add("b", 200, 0);
    test_icon* c = f.add("c", 100, 300);
    ASSERT_TRUE(a->link_to(c));
    ASSERT_TRUE(c->link_to(b));
    const kel_bounds around = c->get_bounds_with_arrows();
    // The left edge can only come from a, the parent, and the right edge only from b, the child:
    // c's own box lies between them.
    EXPECT_DOUBLE_EQ(around.min.x, a->whole_box.min.x);
    EXPECT_DOUBLE_EQ(around.max.x, b->whole_box.max.x);
    EXPECT_DOUBLE_EQ(around.max.y, c->whole_box.max.y);
    EXPECT_DOUBLE_EQ(around.min.y, a->whole_box.min.y);
}

// A frame that says when it is gone, shown as a window of an icon.
class pane : public wxFrame {
public:
    // The pane enters itself in the icon's window list and its destructor takes it out again, so
    // both the icon and the counter must outlive the pane.
    pane(kel_wxdiagicon* icon, int* gone) : wxFrame(nullptr, wxID_ANY, "pane"), icon_(icon), gone_(gone) {
        icon->add_window(this);
    }
    ~pane() override {
        icon_->remove_window(this);
        ++*gone_;
    }

private:
    kel_wxdiagicon* icon_;
    int* gone_;
};

TEST(DiagramIcon, TheIconClosesTheWindowsThatShowIt) {
    editor_frame f;
    test_icon* icon = f.add("shown", 0, 0);
    int gone = 0;
    pane* first = new pane(icon, &gone);
    new pane(icon, &gone);
    // The stranger lives on the stack, so close_window has to look a window up in its list before
    // it destroys it.
    wxFrame stranger(nullptr, wxID_ANY, "stranger");
    EXPECT_EQ(icon->windows->count(), 2u);
    icon->close_window(&stranger);
    EXPECT_EQ(gone, 0) << "a window the icon does not know is left alone";
    icon->close_window(first);
    // No events are processed between the call and this check, so the pane must be destroyed
    // within close_window and not at some later idle time.
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(icon->windows->count(), 1u);
    // Each pane's destructor shortens the window list while unlink_all is closing its windows, so
    // that loop must cope with entries that vanish under it.
    icon->unlink_all();
    EXPECT_EQ(gone, 2) << "unlinking closes the rest";
    EXPECT_EQ(icon->windows->count(), 0u);
}

TEST(DiagramHandler, IconsAreAddedAndDeletedWithTheirHooksInOrder) {
    editor_frame f;
    f.handler->take_trace();
    auto* a = static_cast<test_icon*>(f.handler->add_icon());
    ASSERT_NE(a, nullptr);
    // The hook runs while the new icon still has no name, hence the blank after on_icon_added.
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"on_icon_added ", "modified"}));
    test_icon* b = f.add("b", 50, 50);
    ASSERT_TRUE(a->link_to(b));
    f.handler->mark_saved();
    EXPECT_FALSE(f.handler->modified);
    EXPECT_TRUE(f.handler->untouched);
    f.handler->take_trace();

    EXPECT_TRUE(f.handler->delete_icon(b));
    // before_delete comes while the icon is still linked. Removing its arrow gives the first
    // modified, and removing the icon itself gives the second.
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"before_delete b", "on_disconnected >b", "modified", "modified"}));
    EXPECT_EQ(a->arrows->count(), 0u);
    EXPECT_FALSE(f.handler->delete_icon(b)) << "no longer in the list";
    EXPECT_FALSE(f.handler->delete_icon(nullptr));
    EXPECT_EQ(f.handler->take_trace(), trace_list{});
    EXPECT_EQ(f.handler->icons.count(), 1u);

    // The bounds of no icon are a zero box.
    f.handler->delete_all_icons();
    const kel_bounds none = f.handler->get_icons_bounds();
    EXPECT_EQ(none.min, kel_vector_zero);
    EXPECT_EQ(none.max, kel_vector_zero);
}

// Each run of neighbouring selected icons changes places with the one unselected icon next to it,
// and a run already at the edge stays. With a, c and e selected, a move to the start leaves a,
// takes c past b and e past d: acbed.
TEST(DiagramHandler, SelectedRunsMoveOnePlaceInTheDrawingOrder) {
    struct row {
        const char* selected;  // letters of the selected icons
        bool to_end;
        const char* order;
        bool moved;
    };
    const row rows[] = {
        {"bc", false, "bcade", true}, {"a", false, "abcde", false},  {"ab", false, "abcde", false},
        {"bd", false, "badce", true}, {"ace", false, "acbed", true}, {"cd", true, "abecd", true},
        {"e", true, "abcde", false},  {"bd", true, "acbed", true},   {"", true, "abcde", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.selected << (r.to_end ? " to the end" : " to the start"));
        editor_frame f;
        for (const char* n : {"a", "b", "c", "d", "e"}) {
            test_icon* icon = f.add(n, 0, 0);
            icon->set_selected(std::string(r.selected).find(n) != std::string::npos);
        }
        f.handler->mark_saved();
        f.handler->take_trace();
        f.handler->move_selection_in_order(r.to_end, true);
        std::string order;
        for (kel_list_node* n = f.handler->icons.first_node(); n; n = f.handler->icons.next_node(n)) {
            order += static_cast<test_icon*>(kel_icon_of(n))->name();
            // The names are one letter long, so the length of the string so far is the position
            // counted from 1, which the node's index must equal.
            EXPECT_EQ(n->index, order.size()) << "renumbered";
        }
        EXPECT_EQ(order, r.order);
        EXPECT_EQ(f.handler->modified, r.moved);
    }
    // Without mark_modified the order changes but not the flag.
    editor_frame f;
    f.add("a", 0, 0);
    f.add("b", 0, 0)->set_selected(true);
    f.handler->mark_saved();
    f.handler->move_selection_in_order(false, false);
    EXPECT_EQ(f.icon(1)->name(), "b");
    EXPECT_FALSE(f.handler->modified);
}

}  // namespace

}  // namespace diagram_icons_gui_test

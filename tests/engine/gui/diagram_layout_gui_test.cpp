// The diagram editor's scrolling and sizing (the wheel, the eight scroll
// events, the bars' ranges with and without range_from_content) and its
// grid layout against layouts worked out by hand.
#include <gtest/gtest.h>

#include "tests/engine/gui/diagram_test_support.h"

namespace {

using namespace diagram_test;

TEST(DiagramScroll, TheWheelScrollsTwentyPixelsANotchWithinTheArea) {
    editor_frame f;
    const int ch = f.window->GetClientSize().y;
    struct row {
        int from, rotation;
        bool from_content;
        int expected;
    };
    const row rows[] = {
        {0, -120, false, 20},                     // one notch down
        {0, -360, false, 60},                     // three notches
        {100, 120, false, 80},                    // one notch up
        {10, 120, false, 0},                      // raised to 0
        {0, 120, false, 0},                       // already at the top
        {3000 - ch - 5, -120, false, 3000 - ch},  // limited to the total minus the window
        {0, -60, false, 10},                      // half a notch
        {0, -120, true, 0},                       // content shorter than the window
    };
    f.add("a", 20, 20);
    f.add("b", 20, 120);
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.from << " " << r.rotation << " " << r.from_content);
        f.handler->range_from_content = r.from_content;
        f.handler->scroll_y = r.from;
        f.wheel(r.rotation);
        EXPECT_EQ(f.handler->scroll_y, r.expected);
        EXPECT_EQ(f.handler->scroll_x, 0);
    }
}

TEST(DiagramScroll, ScrollEventsMoveOneOffsetByLinesPagesAndTheThumb) {
    editor_frame f;
    const wxSize client = f.window->GetClientSize();
    const int cw = client.x, ch = client.y;
    struct row {
        const char* what;
        int orientation;
        wxEventType type;
        int from, position, expected;
    };
    const row rows[] = {
        {"thumb track", wxHORIZONTAL, wxEVT_SCROLLWIN_THUMBTRACK, 0, 500, 500},
        {"thumb release past the end", wxHORIZONTAL, wxEVT_SCROLLWIN_THUMBRELEASE, 0, 5000, 3000 - cw},
        {"page up at 0", wxHORIZONTAL, wxEVT_SCROLLWIN_PAGEUP, 0, 0, 0},
        {"page up near 0", wxHORIZONTAL, wxEVT_SCROLLWIN_PAGEUP, 100, 0, 0},
        {"page up", wxHORIZONTAL, wxEVT_SCROLLWIN_PAGEUP, 1000, 0, 1000 - cw},
        {"page down", wxHORIZONTAL, wxEVT_SCROLLWIN_PAGEDOWN, 0, 0, cw},
        {"page down at the end", wxHORIZONTAL, wxEVT_SCROLLWIN_PAGEDOWN, 2900, 0, 3000 - cw},
        {"line up at 0", wxHORIZONTAL, wxEVT_SCROLLWIN_LINEUP, 0, 0, 0},
        {"line up", wxHORIZONTAL, wxEVT_SCROLLWIN_LINEUP, 100, 0, 100 - cw / 10},
        {"line down", wxVERTICAL, wxEVT_SCROLLWIN_LINEDOWN, 0, 0, ch / 10},
        {"line down at the end", wxVERTICAL, wxEVT_SCROLLWIN_LINEDOWN, 3000 - ch, 0, 3000 - ch},
        {"page down vertically", wxVERTICAL, wxEVT_SCROLLWIN_PAGEDOWN, 7, 0, 7 + ch},
        {"top is ignored", wxVERTICAL, wxEVT_SCROLLWIN_TOP, 300, 0, 300},
        {"bottom is ignored", wxVERTICAL, wxEVT_SCROLLWIN_BOTTOM, 300, 0, 300},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        f.handler->scroll_x = f.handler->scroll_y = 0;
        (r.orientation == wxHORIZONTAL ? f.handler->scroll_x : f.handler->scroll_y) = r.from;
        f.scroll(r.type, r.orientation, r.position);
        const int moved = r.orientation == wxHORIZONTAL ? f.handler->scroll_x : f.handler->scroll_y;
        const int other = r.orientation == wxHORIZONTAL ? f.handler->scroll_y : f.handler->scroll_x;
        EXPECT_EQ(moved, r.expected);
        EXPECT_EQ(other, 0);
    }
    // A move sets the bar too.
    f.scroll(wxEVT_SCROLLWIN_THUMBTRACK, wxVERTICAL, 640);
    EXPECT_EQ(f.window->GetScrollPos(wxVERTICAL), 640);
}

TEST(DiagramScroll, SizingSetsTheBarsFromTheAreaOrTheContent) {
    editor_frame f(wxSize(300, 200));
    f.add("a", 10, 10);
    f.add("b", 60, 40);
    f.window->SetSize(f.window->GetSize() + wxSize(10, 10));
    settle(50);
    wxSize client = f.window->GetClientSize();
    EXPECT_EQ(f.window->GetScrollRange(wxHORIZONTAL), 3000);
    EXPECT_EQ(f.window->GetScrollThumb(wxHORIZONTAL), client.x);
    EXPECT_EQ(f.window->GetScrollRange(wxVERTICAL), 3000);
    EXPECT_EQ(f.window->GetScrollThumb(wxVERTICAL), client.y);

    // Content that fits: both bars hidden (range below the thumb).
    f.handler->range_from_content = true;
    f.window->SetSize(f.window->GetSize() + wxSize(10, 10));
    settle(50);
    client = f.window->GetClientSize();
    EXPECT_EQ(f.window->GetScrollRange(wxHORIZONTAL), client.x - 1);
    EXPECT_EQ(f.window->GetScrollRange(wxVERTICAL), client.y - 1);
    EXPECT_EQ(f.window->GetScrollPos(wxHORIZONTAL), 0);

    // Content wider than the window: the horizontal bar over the content.
    test_icon* far = f.add("c", 900, 20);
    f.window->SetSize(f.window->GetSize() + wxSize(10, 10));
    settle(50);
    client = f.window->GetClientSize();
    const kel_bounds box = f.handler->get_icons_bounds();
    EXPECT_EQ(box.max.x, far->whole_box.max.x);
    EXPECT_EQ(f.window->GetScrollRange(wxHORIZONTAL), static_cast<int>(box.width()));
    EXPECT_EQ(f.window->GetScrollRange(wxVERTICAL), client.y - 1);
    EXPECT_FALSE(f.handler->in_size_handler);
}

// ==================================================================== layout

// Sets the frame so that the editor's client area is `width` wide.
void set_client_width(editor_frame& f, int width) {
    for (int attempt = 0; attempt < 3 && f.window->GetClientSize().x != width; ++attempt) {
        const wxSize frame = f.frame->GetClientSize();
        f.frame->SetClientSize(frame.x + width - f.window->GetClientSize().x, frame.y);
        settle(50);
    }
    ASSERT_EQ(f.window->GetClientSize().x, width);
}

// Icons without names: each whole box is its picture grown by 1, 25 x 25,
// and the pictures are 23 wide, so a column is 27 wide and a picture sits
// 1 right of its column.
TEST(DiagramArrange, NamelessIconsFillTheRowsThatFit) {
    struct row {
        int width;
        int count;
        const char* layout;
    };
    const row rows[] = {
        {400, 5, "1@3,2 2@30,2 3@57,2 4@84,2 5@111,2"},
        // 2 + 4 x 27 = 110 does not fit in 100: three columns.
        {100, 5, "1@3,2 2@30,2 3@57,2 4@3,27 5@30,27"},
        // Exactly 2 + 3 x 27 = 83 does not fit in 83 (strictly below).
        {83, 4, "1@3,2 2@30,2 3@3,27 4@30,27"},
        // Narrower than one column: centred, left of the window.
        {20, 3, "1@-1,2 2@-1,27 3@-1,52"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.width);
        editor_frame f;
        f.handler->show_names = false;
        for (int i = 1; i <= r.count; ++i) f.add(std::to_string(i), 500, 500);
        set_client_width(f, r.width);
        f.handler->scroll_x = f.handler->scroll_y = 40;
        f.handler->arrange_icons();
        EXPECT_EQ(f.positions(), r.layout);
        EXPECT_EQ(f.handler->scroll_x, 0);
        EXPECT_EQ(f.handler->scroll_y, 0);
    }
}

TEST(DiagramArrange, ColumnsTakeTheirWidestIconAndRowsTheirTallest) {
    editor_frame f;
    test_icon* a = f.add("a", 0, 0);
    test_icon* wide = f.add("a label wider than a picture", 0, 0);
    test_icon* c = f.add("c", 0, 0);
    const int Ca = static_cast<int>(a->whole_box.width());
    const int Cw = static_cast<int>(wide->whole_box.width());
    const int Cc = static_cast<int>(c->whole_box.width());
    const int H = static_cast<int>(a->whole_box.height());
    ASSERT_GT(Cw, Ca);
    // Room for two columns, not three.
    const int W = 2 + (std::max(Ca, Cc) + 2) + (Cw + 2) + 1;
    ASSERT_LE(W, 2 + (Ca + 2) + (Cw + 2) + (Cc + 2));
    set_client_width(f, W);
    f.handler->arrange_icons();
    // Column 1 holds a and c, column 2 the wide one; pictures centred with
    // the first icon's picture width (23).
    const int A1 = std::max(Ca, Cc), A2 = Cw;
    const int x1 = 2 + A1 / 2 - 23 / 2, x2 = 2 + A1 + 2 + A2 / 2 - 23 / 2;
    EXPECT_EQ(a->position, kel_vector(x1, 2));
    EXPECT_EQ(wide->position, kel_vector(x2, 2));
    EXPECT_EQ(c->position, kel_vector(x1, 2 + H));
}

TEST(DiagramArrange, AFixedEditorArrangesItsIconsWhenSized) {
    editor_frame f;
    f.handler->show_names = false;
    f.handler->icons_movable = false;
    for (int i = 1; i <= 3; ++i) f.add(std::to_string(i), 700, 700);
    f.frame->SetClientSize(f.frame->GetClientSize() + wxSize(20, 0));
    settle(80);
    EXPECT_EQ(f.positions(), "1@3,2 2@30,2 3@57,2");
    // An empty editor only goes back to the top.
    editor_frame g;
    g.handler->scroll_x = 30;
    g.handler->arrange_icons();
    EXPECT_EQ(g.handler->scroll_x, 0);
}

}  // namespace

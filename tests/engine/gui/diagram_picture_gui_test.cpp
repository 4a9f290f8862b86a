// What the diagram editor draws: a screen grab of the shown window and
// the whole-diagram picture of the same diagram, probed where each icon's
// picture and each arrow's head must be (window and diagram coordinates),
// with the selection marks on the window only, the dim checkerboard and
// the background lines.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <cmath>
#include <cstdlib>

#include "tests/engine/gui/diagram_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace diagram_test;

struct probe_set {
    wxPoint offset;  // where diagram point (0, 0) lies in the image
    const wxImage& image;

    std::string at(double x, double y) const {
        return pixel_text(image, static_cast<int>(x) + offset.x, static_cast<int>(y) + offset.y);
    }
    // A grey within the tolerance of the level (edges are smoothed).
    bool grey_near(double x, double y, int level, int tolerance) const {
        const int px = static_cast<int>(x) + offset.x, py = static_cast<int>(y) + offset.y;
        if (px < 0 || py < 0 || px >= image.GetWidth() || py >= image.GetHeight()) return false;
        for (int v : {image.GetRed(px, py), image.GetGreen(px, py), image.GetBlue(px, py)})
            if (std::abs(v - level) > tolerance) return false;
        return true;
    }
};

// Light grey to white, red = green = blue: a background line.
bool is_background(const wxImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return false;
    const int r = image.GetRed(x, y);
    return r >= 215 && r == image.GetGreen(x, y) && r == image.GetBlue(x, y);
}

struct picture_fixture : ::testing::Test {
    editor_frame f{wxSize(420, 320)};
    test_icon *a = nullptr, *b = nullptr, *c = nullptr;

    void SetUp() override {
        a = f.add("red", 60, 40, "#D03030");
        b = f.add("green", 220, 60, "#30A030");
        c = f.add("blue", 140, 200, "#3050D0");
        ASSERT_TRUE(a->link_to(b));
        ASSERT_TRUE(b->link_to(c));
        ASSERT_TRUE(a->link_to(c));
        // The marks in a known colour: the blink is stopped.
        f.handler->timer->Stop();
        a->set_selected(true);
        a->arrow_to(c)->set_selected(true);
        c->set_dimmed(true);
    }

    // Checks one image: pictures at their boxes, heads at their midpoints.
    void check_drawing(const probe_set& p, bool on_window) {
        for (auto [icon, colour] : {std::pair{a, "#D03030"}, {b, "#30A030"}, {c, "#3050D0"}}) {
            SCOPED_TRACE(icon->name());
            const kel_bounds& box = icon->picture_box;
            EXPECT_EQ(p.at(box.min.x, box.min.y), "#000000") << "the picture's frame at its box";
            EXPECT_EQ(p.at(box.max.x, box.max.y), "#000000");
            EXPECT_NE(p.at(box.min.x - 1, box.min.y + 5), "#000000") << "nothing of it left of the box";
            if (icon == c) {
                // Dimmed: white where the column plus the row is odd.
                EXPECT_EQ(p.at(box.min.x + 2, box.min.y + 1), "#FFFFFF");
                EXPECT_EQ(p.at(box.min.x + 2, box.min.y + 2), colour);
            } else {
                EXPECT_EQ(p.at(box.min.x + 12, box.min.y + 11), colour);
            }
        }
        for (auto [from, to] : {std::pair{a, b}, {b, c}, {a, c}}) {
            kel_wxdiagarrow* arrow = from->arrow_to(to);
            SCOPED_TRACE(from->name() + ">" + to->name());
            const kel_vector m = arrow->midpoint();
            const int fill = arrow->selected ? 80 : 100;
            // The head covers the midpoint; its corners are whole pixels,
            // so the midpoint may lie on a smoothed edge.
            EXPECT_TRUE(p.grey_near(m.x, m.y, fill, 14)) << "the head on the midpoint: " << p.at(m.x, m.y);
            kel_vector head[3];
            arrow->head_points(head);
            const double cx = (int(head[0].x) + int(head[1].x) + int(head[2].x)) / 3.0;
            const double cy = (int(head[0].y) + int(head[1].y) + int(head[2].y)) / 3.0;
            EXPECT_TRUE(p.grey_near(cx, cy, fill, 4)) << "inside the head: " << p.at(cx, cy);
            // The selection circle (radius 8) on the window only.
            const std::string on_circle = p.at(m.x, m.y - 8);
            if (arrow->selected && on_window) {
                EXPECT_EQ(on_circle, "#646464");
            } else if (arrow->selected) {
                EXPECT_NE(on_circle, "#646464");
            }
        }
        // The selection square around a's picture, on the window only.
        const std::string frame = p.at(a->position.x + 1, a->position.y + 15);
        if (on_window) {
            EXPECT_EQ(frame, "#505050");
        } else {
            EXPECT_NE(frame, "#505050");
        }
    }
};

TEST_F(picture_fixture, TheWindowShowsEachPictureAndHeadWhereItsBoxesSay) {
    f.handler->scroll_x = 30;
    f.handler->scroll_y = 10;
    f.window->Refresh(false);
    f.window->Update();
    settle(200);
    scratch_folder scratch;
    const wxImage screen = grab_screen(scratch / "screen.png");
    ASSERT_TRUE(screen.IsOk()) << "import could not grab the display";
    keep_render(screen, "diagram_window.png");
    const wxPoint origin = f.window->ClientToScreen(wxPoint(0, 0));
    check_drawing({origin - wxPoint(30, 10), screen}, true);

    // The background: horizontal lines fixed to the window, light grey at
    // the top edge, white in the middle, grey whichever tint applies.
    const wxSize size = f.window->GetClientSize();
    const int mid_x = origin.x + size.x - 10;
    EXPECT_TRUE(is_background(screen, mid_x, origin.y + 1));
    EXPECT_LT(screen.GetRed(mid_x, origin.y + 1), 230);
    EXPECT_GE(screen.GetRed(mid_x, origin.y + size.y / 2), 250);
}

TEST_F(picture_fixture, TheDiagramPictureHoldsTheSameInDiagramCoordinates) {
    const kel_bounds bounds = f.handler->get_icons_bounds();
    wxBitmap bitmap(static_cast<int>(bounds.max.x) + 20, static_cast<int>(bounds.max.y) + 20, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
        f.handler->scroll_x = 500;  // never used for the picture
        f.handler->draw_diagram(dc);
        dc.SelectObject(wxNullBitmap);
    }
    EXPECT_TRUE(f.handler->background_on_window);
    EXPECT_TRUE(a->relative);
    EXPECT_TRUE(a->arrow_to(c)->relative);
    const wxImage picture = bitmap.ConvertToImage();
    keep_render(picture, "diagram_picture.png");
    check_drawing({wxPoint(0, 0), picture}, false);

    // The lines cover the icons' bounds grown by 5, and stop there.
    const int left = static_cast<int>(bounds.min.x);
    const int middle = static_cast<int>((bounds.min.y + bounds.max.y) / 2);
    EXPECT_TRUE(is_background(picture, left - 3, middle));
    EXPECT_EQ(pixel_text(picture, left - 12, middle), "#0000FF");
    EXPECT_EQ(pixel_text(picture, static_cast<int>(bounds.max.x) + 12, middle), "#0000FF");
}

TEST_F(picture_fixture, TheBlinkRepaintsTheMarksInTheOtherGrey) {
    ASSERT_NE(f.handler->timer, nullptr);
    EXPECT_EQ(f.handler->timer->GetId(), 5555);
    EXPECT_EQ(f.handler->timer->GetInterval(), 1000);
    EXPECT_EQ(f.handler->timer->GetOwner(), f.window);
    EXPECT_EQ(f.handler->blink_colour.red, 80);
    wxTimerEvent tick(*f.handler->timer);
    f.handler->on_timer(tick);
    EXPECT_EQ(f.handler->blink_colour.lightness, 180);
    EXPECT_EQ(f.handler->blink_colour.red, 180);
    EXPECT_EQ(f.handler->blink_colour.blue, 180);
    settle(200);
    const wxImage screen = grab_screen(testing::TempDir() + "/diagram_blink.png");
    ASSERT_TRUE(screen.IsOk());
    const wxPoint origin = f.window->ClientToScreen(wxPoint(0, 0));
    const kel_vector m = a->arrow_to(c)->midpoint();
    EXPECT_EQ(pixel_text(screen, origin.x + static_cast<int>(m.x), origin.y + static_cast<int>(m.y)), "#B4B4B4");
    EXPECT_EQ(pixel_text(screen, origin.x + static_cast<int>(a->position.x) + 1,
                         origin.y + static_cast<int>(a->position.y) + 15),
              "#B4B4B4");
    f.handler->on_timer(tick);
    EXPECT_EQ(f.handler->blink_colour.red, 80);
}

// The background's hue and saturation come from one of three tints, its
// lightness from the line's place: 215 at the edges, 255 in the middle.
TEST(DiagramBackground, TheTintFollowsTheEditorsSettings) {
    editor_frame f;
    f.handler->movable_tint.set_hsl(240, 0, 255);
    f.handler->paste_tint.set_hsl(120, 0, 255);
    f.handler->default_tint.set_hsl(0, 0, 255);
    struct row {
        bool movable, paste;
        int full;  // the channel at 255 near the edges: 0 red, 1 green, 2 blue
    };
    for (const row& r : {row{true, false, 2}, row{false, true, 1}, row{false, false, 0}}) {
        SCOPED_TRACE(r.full);
        f.handler->icons_movable = r.movable;
        f.handler->paste_enabled = r.paste;
        f.handler->background_on_window = false;
        wxBitmap bitmap(100, 100, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            f.handler->draw_background(dc, kel_bounds({0, 0, 0}, {99, 99, 0}));
            dc.SelectObject(wxNullBitmap);
        }
        f.handler->background_on_window = true;
        const wxImage image = bitmap.ConvertToImage();
        const int edge[3] = {image.GetRed(50, 1), image.GetGreen(50, 1), image.GetBlue(50, 1)};
        EXPECT_EQ(edge[r.full], 255);
        for (int c = 0; c < 3; ++c)
            if (c != r.full) {
                EXPECT_GT(edge[c], 150);
                EXPECT_LT(edge[c], 200) << "lightness near 215 at full saturation";
            }
        // Lightness 254 or 255 in the middle, across the whole box.
        for (int x : {2, 50, 97}) {
            EXPECT_GE(image.GetRed(x, 50), 250) << x;
            EXPECT_GE(image.GetGreen(x, 50), 250) << x;
            EXPECT_GE(image.GetBlue(x, 50), 250) << x;
        }
    }
}

}  // namespace

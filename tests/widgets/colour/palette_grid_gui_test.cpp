// The grid and its palette partner on the virtual display: scroll events
// posted to the grid move the vertical strip beside it by the grid's own
// pixels, so that after every event the strip's visible box is the
// partner's formula and the screen shows each colour level with its row.
#include "widgets/colour/palette_grid.h"

#include <gtest/gtest.h>
#include <wx/panel.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "tests/widgets/gui_support.h"
#include "widgets/colour/color_palette.h"

namespace {

using namespace widgets_test;

// Thirty rows of 30 pixels make 900 pixels of content in a grid 300 pixels high, so there is
// always a distance to scroll vertically.
constexpr int rows = 30;
constexpr int row_height = 30;
constexpr int label_height = 30;

// SetUp builds the grid and strip side by side and gives both the same colours. The tests then
// drive the grid through post, and check the strip by number with expected_y0 and by pixel with
// expect_levels.
struct partner_fixture : ::testing::Test {
    shown_frame shown{wxSize(420, 360)};
    // The initialiser reads shown.frame, so shown has to stay declared above it: members are
    // initialised in declaration order. The panel, and the grid and strip made on it, are child
    // windows that their parents destroy.
    wxPanel* panel = new wxPanel(shown.frame);
    kel_grid* grid = nullptr;
    kel_color_palette* strip = nullptr;
    std::vector<wxColour> colours;

    void SetUp() override {
        panel->SetSize(shown.frame->GetClientSize());
        grid = new kel_grid(panel, wxID_ANY, wxPoint(60, 10), wxSize(340, 300));
        grid->CreateGrid(rows, 3);
        grid->SetDefaultRowSize(row_height, true);
        grid->SetColLabelSize(label_height);
        grid->SetRowLabelSize(40);
        // Wider than the grid: a horizontal scroll bar too.
        for (int c = 0; c < 3; ++c) grid->SetColSize(c, 160);
        shown.show();
        // The strip stands in front of the rows, as high as they show.
        const wxSize cells = grid->GetGridWindow()->GetClientSize();
        // The height is read only after the frame is shown and the column sizes are set, because
        // the horizontal scroll bar takes its share from the cells window.
        strip = new kel_color_palette(panel, wxID_ANY, row_height, static_cast<std::uint16_t>(cells.y));
        // The left edge is 60 - 30 - 5 = 25, which leaves a small gap before the grid at 60. The
        // top is 10 + 30 = 40, below the column labels, where row 1 begins.
        strip->Move(60 - row_height - 5, 10 + label_height);
        strip->set_vertical(true);
        strip->set_first_on_top(true);
        strip->set_count(rows);
        // A gradient of 30 hues, each row in its entry's colour.
        auto first = kel_make<kel_gfill>();
        auto last = kel_make<kel_gfill>();
        first->set_color(kel_color_pool_get_rgb(255, 0, 0));
        last->set_color(kel_color_pool_get_rgb(0, 0, 255));
        strip->set_fill(first.get(), 1);
        strip->set_fill(last.get(), rows);
        // Only entries 1 and 30 were set; the colours between them are read back from the strip.
        // Entries count from 1 and grid rows from 0, hence r + 1. All three columns get the
        // colour, so horizontal scrolling cannot change what a row shows.
        for (int r = 0; r < rows; ++r) {
            auto fill = strip->get_fill(static_cast<std::uint16_t>(r + 1));
            colours.emplace_back(fill->color->red, fill->color->green, fill->color->blue);
            for (int c = 0; c < 3; ++c) grid->SetCellBackgroundColour(r, c, colours.back());
        }
        grid->set_scroll_partner(strip);
        grid->sync_scroll_partner();
        settle(200);
    }

    // wxPostEvent queues a copy, so the local event may go out of scope, but nothing has moved
    // until settle lets the queue run. Checks are valid only after this returns.
    void post(wxEventType type, int orientation = wxVERTICAL, int position = 0) {
        wxScrollWinEvent event(type, position, orientation);
        event.SetEventObject(grid);
        wxPostEvent(grid->GetEventHandler(), event);
        settle(150);
    }

    // The partner's formula: the top of the strip lies pixels below the
    // top of entry 1.
    double expected_y0(int pixels) const {
        // With a strip 30 wide and 250 high at scale 1, the unscrolled value is 900 - 250 = 650,
        // and scrolling 60 pixels down gives 590. The value falls as the grid goes down and
        // reaches 0 when the last entry touches the bottom.
        return (double(rows) * strip->strip_width() - strip->strip_height() - pixels) * strip->scale();
    }

    // Each row whose middle shows is level with its colour in the strip.
    void expect_levels(const std::string& name) {
        screenshot shot(name);
        // A fatal failure here leaves only this helper; the calling test continues.
        ASSERT_TRUE(shot.ok());
        wxWindow* cells = grid->GetGridWindow();
        int x0 = 0, y0 = 0;
        grid->GetViewStart(&x0, &y0);
        int ppu_x = 0, ppu_y = 0;
        grid->GetScrollPixelsPerUnit(&ppu_x, &ppu_y);
        // GetViewStart answers in scroll units, so it takes the pixels per unit to compare it with
        // row positions.
        const int offset = y0 * ppu_y;
        int compared = 0;
        for (int r = 0; r < rows; ++r) {
            // At an offset of 60, row index 2 has its middle at 2 * 30 + 15 - 60 = 15, while
            // indexes 0 and 1 give -45 and -15 and are skipped.
            const int y = r * row_height + row_height / 2 - offset;
            if (y < 5 || y > cells->GetClientSize().y - 5) continue;
            // The height goes through screen coordinates because the two windows have separate
            // origins: the strip is sampled at exactly the screen line of the grid's pixel, three
            // quarters across its width.
            const wxPoint screen = cells->ClientToScreen(wxPoint(20, y));
            const wxColour in_grid = shot.at(cells, wxPoint(20, y));
            const wxColour in_strip = shot.at(
                strip, strip->ScreenToClient(wxPoint(strip->GetScreenPosition().x + row_height * 3 / 4, screen.y)));
            EXPECT_EQ(rgb(in_grid), rgb(colours[r])) << "row " << r + 1;
            EXPECT_EQ(rgb(in_strip), rgb(colours[r])) << "entry " << r + 1;
            ++compared;
        }
        // Without a minimum, a view in which every row was skipped would pass with nothing
        // compared.
        EXPECT_GE(compared, 7);
    }
};

}  // namespace

TEST_F(partner_fixture, vertical_scroll_events_move_the_strip_with_the_rows) {
    ASSERT_GT(grid->pixels_per_unit_y(), 0);
    // The range must exceed the thumb, or the last position would be 0 and the steps below would
    // prove nothing.
    ASSERT_GT(grid->scroll_range(), grid->scroll_thumb());
    EXPECT_DOUBLE_EQ(strip->visible_rect.min.y, expected_y0(0));
    expect_levels("partner_start");
    // The thumb covers the units in view, so the furthest position is the range less one thumb: a
    // range of 60 with a thumb of 18 would stop at 42.
    const int last = grid->scroll_range() - grid->scroll_thumb();

    struct {
        const char* what;
        wxEventType type;
        int position;                      // thumb track
        std::function<int(int)> expected;  // from the position before
    } steps[] = {
        {"line down", wxEVT_SCROLLWIN_LINEDOWN, 0, [](int p) { return p + 1; }},
        {"page down", wxEVT_SCROLLWIN_PAGEDOWN, 0, [&](int p) { return std::min(p + grid->scroll_thumb(), last); }},
        {"thumb track", wxEVT_SCROLLWIN_THUMBTRACK, 7, [](int) { return 7; }},
        {"thumb track further", wxEVT_SCROLLWIN_THUMBTRACK, 11, [](int) { return 11; }},
        {"thumb release: no move", wxEVT_SCROLLWIN_THUMBRELEASE, 11, [](int p) { return p; }},
        {"page down near the end", wxEVT_SCROLLWIN_PAGEDOWN, 0, [&](int) { return last; }},
        {"page down at the end stays", wxEVT_SCROLLWIN_PAGEDOWN, 0, [&](int) { return last; }},
        {"line down at the end stays", wxEVT_SCROLLWIN_LINEDOWN, 0, [&](int) { return last; }},
        {"page up", wxEVT_SCROLLWIN_PAGEUP, 0, [&](int p) { return std::max(p - grid->scroll_thumb(), 0); }},
        {"line up", wxEVT_SCROLLWIN_LINEUP, 0, [](int p) { return std::max(p - 1, 0); }},
        {"thumb track to the top", wxEVT_SCROLLWIN_THUMBTRACK, 0, [](int) { return 0; }},
        {"line up at 0 stays", wxEVT_SCROLLWIN_LINEUP, 0, [](int) { return 0; }},
        {"page up at 0 stays", wxEVT_SCROLLWIN_PAGEUP, 0, [](int) { return 0; }},
    };
    // Carries the expected position from step to step, so the table's order matters: line down
    // makes 0 into 1, and page down then starts from 1.
    int position = 0;
    // "Near the end": one page short of it, so that a page goes past it.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (std::string(s.what) == "page down near the end") {
            post(wxEVT_SCROLLWIN_THUMBTRACK, wxVERTICAL, last - 2);
            position = last - 2;
        }
        // Taken after the extra jump above and before the step's own event, so that the release
        // check compares against the strip as that event found it.
        const double before = strip->visible_rect.min.y;
        const int expected = s.expected(position);
        post(s.type, wxVERTICAL, s.position);
        EXPECT_EQ(grid->scroll_position(), expected);
        EXPECT_EQ(grid->GetScrollPos(wxVERTICAL), expected) << "the grid took the same position";
        if (s.type == wxEVT_SCROLLWIN_THUMBRELEASE)
            EXPECT_EQ(strip->visible_rect.min.y, before) << "a release does not move the strip";
        else
            EXPECT_DOUBLE_EQ(strip->visible_rect.min.y, expected_y0(expected * grid->pixels_per_unit_y()));
        position = expected;
    }
    post(wxEVT_SCROLLWIN_THUMBTRACK, wxVERTICAL, last);
    expect_levels("partner_end");
    post(wxEVT_SCROLLWIN_THUMBTRACK, wxVERTICAL, 9);
    expect_levels("partner_middle");
}

TEST_F(partner_fixture, the_horizontal_bar_leaves_the_strip_and_a_selected_cell_syncs_it) {
    post(wxEVT_SCROLLWIN_THUMBTRACK, wxVERTICAL, 5);
    // A copy, not a reference, so it keeps the box belonging to vertical position 5 while the
    // strip changes later.
    const kel_bounds before = strip->visible_rect;
    struct {
        wxEventType type;
        int position;
        bool moves_right;
    } steps[] = {{wxEVT_SCROLLWIN_LINEDOWN, 0, true}, {wxEVT_SCROLLWIN_THUMBTRACK, 0, false}};
    // The line event moves the grid right and the track event brings it back to 0. After both, the
    // vertical position and the strip must be as they were.
    for (const auto& s : steps) {
        const int x_before = grid->GetScrollPos(wxHORIZONTAL);
        post(s.type, wxHORIZONTAL, s.position);
        if (s.moves_right)
            EXPECT_GT(grid->GetScrollPos(wxHORIZONTAL), x_before) << "the grid scrolled";
        else
            EXPECT_EQ(grid->GetScrollPos(wxHORIZONTAL), s.position);
        EXPECT_EQ(strip->visible_rect.min.y, before.min.y);
        EXPECT_EQ(grid->scroll_position(), 5);
        EXPECT_EQ(grid->GetScrollPos(wxVERTICAL), 5);
    }
    expect_levels("partner_horizontal");
    // Scrolled without an event: selecting a cell brings the strip along.
    grid->Scroll(0, 12);
    settle(100);
    // The strip still stands at position 5 although the grid is at 12, which shows that the later
    // move comes from the selection alone.
    EXPECT_EQ(strip->visible_rect.min.y, before.min.y);
    // Row index 13 covers pixels 390 to 420. It has to be in view already, since the position is
    // expected to remain 12 after the selection.
    grid->SetGridCursor(13, 0);
    settle(150);
    EXPECT_EQ(grid->scroll_position(), 12);
    EXPECT_DOUBLE_EQ(strip->visible_rect.min.y, expected_y0(12 * grid->pixels_per_unit_y()));
    expect_levels("partner_selected");
}

// With a null partner, both the explicit sync and a page event must work, and the grid's own
// position must still agree with the toolkit's.
TEST(partner_less_grid, scrolls_as_a_plain_grid) {
    shown_frame shown(wxSize(300, 200));
    auto* grid = new kel_grid(shown.frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
    grid->CreateGrid(50, 2);
    shown.show();
    grid->set_scroll_partner(nullptr);
    grid->sync_scroll_partner();
    wxScrollWinEvent down(wxEVT_SCROLLWIN_PAGEDOWN, 0, wxVERTICAL);
    down.SetEventObject(grid);
    wxPostEvent(grid->GetEventHandler(), down);
    settle(150);
    EXPECT_GT(grid->GetScrollPos(wxVERTICAL), 0);
    EXPECT_EQ(grid->scroll_position(), grid->GetScrollPos(wxVERTICAL));
    EXPECT_EQ(grid->partner(), nullptr);
}

// The predefined hatch chooser on the virtual display, opened from the
// editor's "Predefined hatches" buttons and answered with real clicks and
// keys: the row under the pointer picks the entry (the last row below
// them), Escape picks none and leaves the bar, and the eight pictures as
// they show.
#include <gtest/gtest.h>
#include <wx/button.h>

#include "tests/widgets/gui_support.h"
#include "tests/widgets/hatch/hatch_support.h"
#include "widgets/hatch/hatchpredef.h"

namespace {

using namespace widgets_test;
using namespace hatch_test;

// Clicks the editor's button n; the chooser it opens is answered by
// `answer`. True when a chooser opened and was answered (the chooser itself
// is gone by then: the editor keeps it on its stack).
bool run_chooser(shown_panel& shown, int n, const std::function<void(kel_hatchbmp*)>& answer) {
    bool answered = false;
    dialog_answerer hook([&](wxDialog* d) {
        if (auto* chooser = dynamic_cast<kel_hatchbmp*>(d)) {
            answer(chooser);
            answered = true;
            // A chooser the answer left open would hold the test forever.
            settle(100);
            if (chooser->IsModal()) {
                ADD_FAILURE() << "the chooser is still open";
                chooser->EndModal(wxID_OK);
            }
        } else {
            d->EndModal(wxID_CANCEL);
        }
    });
    pointer mouse;
    mouse.click(shown.lines().predefined[n], {10, 10});
    const bool seen = settle_until([&] { return answered; });
    settle(150);
    return seen;
}

// Escape as the popup receives it. Under the virtual display without a
// window manager the simulated key never reaches the borderless popup,
// though it holds the focus, so the key is handed to it as the toolkit
// would.
void press_escape(kel_hatchbmp* chooser) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(chooser);
    chooser->GetEventHandler()->ProcessEvent(key);
    settle(40);
}

}  // namespace

TEST(hatch_chooser, the_row_under_the_click_picks_the_entry) {
    shown_panel shown;
    auto line = make_hatch(0, 0, {10, 2}, {10, 2});
    shown.dialog->set_hatch(line.get());
    struct {
        int y;
        std::uint32_t entry;
    } rows[] = {{0, 1}, {19, 1}, {20, 2}, {45, 3}, {139, 7}, {140, 8}, {160, 8}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.y);
        const double scale = shown.bar(0)->scale();
        wxPoint at, button;
        const bool chosen = run_chooser(shown, 0, [&](kel_hatchbmp* c) {
            at = c->GetScreenPosition();
            button = shown.lines().predefined[0]->GetScreenPosition();
            EXPECT_EQ(c->GetSize(), wxSize(kel_hatchbmp::popup_width, kel_hatchbmp::popup_height));
            EXPECT_EQ(c->entry_count(), 8u);
            pointer mouse;
            mouse.move_to(c, {100, r.y});
            mouse.press();
            mouse.release();
        });
        ASSERT_TRUE(chosen);
        EXPECT_NEAR(at.x, button.x, 2);
        EXPECT_NEAR(at.y, button.y, 2);
        EXPECT_EQ(text(shown.bar(0)->description()), text(kel_hatch_predefined_description(r.entry, scale)));
        EXPECT_EQ(grid_rows(shown.grid(0)).size(), kel_hatch_predefined_cells(r.entry).size() / 2);
    }
}

TEST(hatch_chooser, escape_picks_none_and_leaves_the_bar) {
    shown_panel shown;
    auto crossed = make_hatch(0, 90, {10, 2}, {10, 2});
    shown.dialog->set_hatch(crossed.get());
    for (int n = 0; n < 2; ++n) {
        const std::string before = text(shown.bar(n)->description());
        const std::string cells = digits(shown.bar(n)->cells());
        const bool chosen = run_chooser(shown, n, [](kel_hatchbmp* c) { press_escape(c); });
        ASSERT_TRUE(chosen);
        EXPECT_EQ(text(shown.bar(n)->description()), before);
        EXPECT_EQ(digits(shown.bar(n)->cells()), cells);
    }
}

TEST(hatch_chooser, a_pattern_covers_its_cells_at_the_bar_scale) {
    shown_panel shown(0.5);
    auto line = make_hatch(0, 0, {10, 2}, {10, 2});
    shown.dialog->set_hatch(line.get());
    ASSERT_EQ(shown.bar(1)->scale(), 0.5);
    shown.lines().independent->SetValue(true);
    shown.bar(1)->Enable();
    shown.lines().predefined[1]->Enable();
    ASSERT_TRUE(run_chooser(shown, 1, [](kel_hatchbmp* c) {
        pointer mouse;
        mouse.move_to(c, {100, 10});
        mouse.press();
        mouse.release();
    }));
    EXPECT_EQ(text(shown.bar(1)->description()), "[4 4]");
    EXPECT_EQ(digits(shown.bar(1)->cells()), "0110");
    EXPECT_EQ(grid_rows(shown.grid(1)), (std::vector<std::string>{"4 4"}));
    // The first bar is left alone.
    EXPECT_EQ(text(shown.bar(0)->description()), "[10 2]");
}

TEST(hatch_chooser, the_popup_shows_the_eight_pictures) {
    shown_panel shown;
    int black_rows = 0;
    std::vector<int> ink;
    const bool shown_popup = run_chooser(shown, 0, [&](kel_hatchbmp* c) {
        screenshot shot("hatch_predefined_popup");
        ASSERT_TRUE(shot.ok());
        for (std::uint32_t k = 1; k <= 8; ++k) {
            const int top = kel_hatchbmp::picture_top + 20 * static_cast<int>(k - 1);
            const int n = shot.count(c, wxRect(kel_hatchbmp::picture_left, top + 7, 200, 1), *wxBLACK);
            ink.push_back(n);
            if (n > 0) ++black_rows;
            // Between the pictures the popup is white.
            EXPECT_EQ(shot.count(c, wxRect(0, top + 16, 204, 1), *wxWHITE), 204) << k;
        }
        press_escape(c);
    });
    ASSERT_TRUE(shown_popup);
    EXPECT_EQ(black_rows, 8);
    // The share of ink of each pattern: lines over the period, 2 pixels a
    // cell over 200 pixels.
    for (std::uint32_t k = 1; k <= 8; ++k) {
        const auto counts = kel_hatch_predefined_cells(k);
        double lines = 0, period = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            period += counts[i];
            if (i % 2 == 1) lines += counts[i];
        }
        EXPECT_NEAR(ink[k - 1], 200 * lines / period, 2 * 10) << k;
    }
}

TEST(hatch_chooser, without_a_scale_the_popup_is_empty) {
    kel_hatchbmp chooser(nullptr, wxPoint(100, 100), 0.0);
    EXPECT_EQ(chooser.entry_count(), 0u);
    EXPECT_EQ(chooser.entry(1), nullptr);
    EXPECT_EQ(chooser.chosen(), nullptr);
}

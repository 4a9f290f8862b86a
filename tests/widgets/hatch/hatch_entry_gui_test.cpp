// The hatch of one palette class chosen through the editor, as a right
// click on a strip entry runs it: the editor is answered through the
// dialog hook and what comes back into the entry's fill is checked.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>

#include <string>

#include "base/graphics/color.h"
#include "tests/widgets/gui_support.h"
#include "tests/widgets/hatch/hatch_support.h"
#include "widgets/hatch/entry_hatch.h"
#include "widgets/hatch/hatch_preview.h"

namespace {

using namespace widgets_test;
using namespace hatch_test;

// What the editor showed when it opened.
struct opened {
    int count = 0;
    int id = 0;
    bool use_hatch_shown = false;
    bool use_hatch = false;
    bool apply_shown = true;
    double preview_scale = 0;
    std::string bar1;
    const kel_color* preview_colour = nullptr;
};

enum class answer : std::uint8_t { ok, ok_with_hatches, cancel };

// Runs the chooser for the entry at the strip scale, answering the editor.
bool choose(const kel_gfill& entry, double scale, answer how, kel_gfill& chosen, opened& seen, wxWindow* strip) {
    dialog_answerer hook([&](wxDialog* d) {
        auto* panel = dynamic_cast<kel_hatch_panel*>(d);
        ++seen.count;
        if (!panel) {
            d->EndModal(wxID_CANCEL);
            return;
        }
        seen.id = panel->GetId();
        seen.use_hatch_shown = panel->use_hatch_box()->IsShown();
        seen.use_hatch = panel->use_hatch();
        seen.apply_shown = panel->apply_button()->IsShown();
        seen.preview_scale = panel->preview()->pixels_per_unit();
        seen.bar1 = text(panel->line_page()->bar[0]->description());
        seen.preview_colour = panel->preview_colour().color;
        pointer mouse;
        if (how == answer::ok_with_hatches && !panel->use_hatch()) mouse.click(panel->use_hatch_box(), {8, 8});
        mouse.click(panel->FindWindow(how == answer::cancel ? wxID_CANCEL : wxID_OK), {10, 10});
    });
    return kel_choose_entry_hatch(strip, entry, scale, chosen);
}

}  // namespace

TEST(hatch_entry, an_entry_without_a_hatch_opens_the_default_one) {
    shown_frame strip;
    strip.show();
    const kel_color* red = kel_color_pool_get_rgb(200, 0, 0);
    kel_gfill entry;
    entry.set_color(red);

    // OK with "Use hatches" left off: the colour and no hatch.
    {
        kel_gfill chosen;
        opened seen;
        ASSERT_TRUE(choose(entry, 2.0, answer::ok, chosen, seen, strip.frame));
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(seen.id, kel_hatch_panel::id_dialog);
        EXPECT_TRUE(seen.use_hatch_shown);
        EXPECT_FALSE(seen.use_hatch);
        EXPECT_FALSE(seen.apply_shown);
        // One strip pixel: 1 / 2 pixels per map unit; the default hatch is
        // 5 pixels of gap and 5 of line.
        EXPECT_DOUBLE_EQ(seen.preview_scale, 0.5);
        EXPECT_EQ(seen.bar1, "[10 10]");
        EXPECT_EQ(seen.preview_colour, red);
        EXPECT_EQ(chosen.color, red);
        EXPECT_EQ(chosen.has_hatch, 0);
    }
    // OK with "Use hatches" ticked: the entry's colour with the hatch.
    {
        kel_gfill chosen;
        opened seen;
        ASSERT_TRUE(choose(entry, 2.0, answer::ok_with_hatches, chosen, seen, strip.frame));
        EXPECT_EQ(chosen.has_hatch, 1);
        EXPECT_EQ(chosen.color, red);
        EXPECT_EQ(hatch_text(chosen), "0 0 0 [10 10] [10 10]");
    }
    // Cancel: the fill given is untouched.
    {
        kel_gfill chosen;
        chosen.set_color(kel_color_pool_get_rgb(0, 0, 200));
        opened seen;
        EXPECT_FALSE(choose(entry, 2.0, answer::cancel, chosen, seen, strip.frame));
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(chosen.color, kel_color_pool_get_rgb(0, 0, 200));
        EXPECT_EQ(chosen.has_hatch, 0);
    }
}

TEST(hatch_entry, an_entry_with_a_hatch_opens_it_switched_on) {
    shown_frame strip;
    strip.show();
    kel_gfill entry;
    entry.set_color(kel_color_pool_get_rgb(0, 120, 0));
    entry.set_angles(45, 45);
    entry.set_is_weft(0);
    for (float v : {6.0f, 2.0f}) {
        entry.add_line1(v);
        entry.add_line2(v);
    }
    ASSERT_EQ(entry.has_hatch, 1);
    kel_gfill chosen;
    opened seen;
    ASSERT_TRUE(choose(entry, 1.0, answer::ok, chosen, seen, strip.frame));
    EXPECT_TRUE(seen.use_hatch);
    EXPECT_EQ(seen.bar1, "[6 2]");
    EXPECT_EQ(chosen.has_hatch, 1);
    EXPECT_EQ(hatch_text(chosen), "0 45 45 [6 2] [6 2]");
}

TEST(hatch_entry, no_editor_without_a_strip_scale) {
    kel_gfill entry, chosen;
    opened seen;
    for (double scale : {0.0, -1.0}) EXPECT_FALSE(choose(entry, scale, answer::ok, chosen, seen, nullptr));
    EXPECT_EQ(seen.count, 0);
}

// The class palette strip on the virtual display: the layout of every
// count in both layouts (slots, order, labels, scale), fills and the
// automatic gradient (regraded without a repaint), the double gradient
// against hand-worked hue, lightness and saturation, tooltips, the clicks
// driven by real pointer events with the colour dialog answered through
// the dialog hook (observer, regrading, the preferred colours read back
// with the sqlite3 tool), the right button, a lost capture, the grey lines
// of a disabled strip, and what the screen shows.
#include "widgets/colour/color_palette.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/containers/list.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "base/text/string.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "tests/widgets/gui_support.h"
#include "widgets/colour/color_dialog.h"
#include "widgets/colour/fill_interpolation.h"
#include "widgets/hatch/hatch_panel.h"
#include "widgets/hatch/hatch_strip.h"
#include "widgets/hatch/hatchbar.h"

namespace {

using namespace widgets_test;

// A shared colour with exactly these hue, lightness and saturation.
const kel_color* hsl_colour(int hue, int lightness, int saturation) {
    // The colour is worked out in a local and then exchanged for the pool's entry. The caller gets
    // the pool's pointer, not the address of the local, so it can be put in a fill after this
    // function returns.
    kel_color c;
    c.set_hsl(static_cast<std::uint16_t>(hue), static_cast<std::uint8_t>(lightness),
              static_cast<std::uint8_t>(saturation));
    return kel_color_pool_get(c);
}

// The red, green and blue that hue, lightness and saturation give.
std::string rgb_of_hsl(int hue, int lightness, int saturation) {
    // Expected colours go through the same set_hsl conversion as the colours under test, so both
    // sides carry the same rounding and can be compared exactly as text.
    kel_color c;
    c.set_hsl(static_cast<std::uint16_t>(hue), static_cast<std::uint8_t>(lightness),
              static_cast<std::uint8_t>(saturation));
    return rgb(wxColour(c.red, c.green, c.blue));
}

// A null colour gives "none", which cannot equal a "red,green,blue" text, so a missing colour
// shows up as a readable mismatch instead of a crash.
std::string rgb_of(const kel_color* c) { return c ? rgb(wxColour(c->red, c->green, c->blue)) : "none"; }

kel_owned<kel_gfill> fill_of(const kel_color* colour) {
    auto fill = kel_make<kel_gfill>();
    fill->set_color(colour);
    return fill;
}

// Counts the observer's calls.
struct counting_observer : kel_color_observer {
    // The indices are kept in the order they arrive. Comparing the whole vector therefore checks
    // which entry was reported and how many times: {1} fails both on a missing call and on a
    // second one.
    std::vector<int> told;
    void entry_changed(kel_color_palette*, std::uint16_t index) override { told.push_back(index); }
};

// Member order matters here: the panel is created as a child of the frame inside `shown`, so
// `shown` has to be declared, and thus constructed, first. The strips are children of the panel
// and are deleted with their parent, unless a test destroys them earlier to make room for the next
// one.
struct strip_fixture : ::testing::Test {
    shown_frame shown{wxSize(420, 360)};
    wxPanel* panel = new wxPanel(shown.frame);
    pointer mouse;

    strip_fixture() { panel->SetSize(shown.frame->GetClientSize()); }

    // The strip comes back with its layout options set but without a count from here. Callers go
    // on to set_count, which places the squares for these options. Tests that make several strips
    // in a loop destroy each one, because by default they would all sit at the same position.
    kel_color_palette* make_strip(int width, int height, bool vertical, bool first_on_top = false,
                                  wxPoint at = wxPoint(10, 10)) {
        auto* strip = new kel_color_palette(panel, wxID_ANY, static_cast<std::uint16_t>(width),
                                            static_cast<std::uint16_t>(height));
        strip->Move(at);
        strip->set_vertical(vertical);
        strip->set_first_on_top(first_on_top);
        return strip;
    }

    // "none" covers two cases: an entry for which get_fill returns nothing (null fill, index out
    // of range) and a fill without a colour.
    std::string colour_of(kel_color_palette* strip, int i) {
        auto fill = strip->get_fill(static_cast<std::uint16_t>(i));
        return fill ? rgb_of(fill->color) : "none";
    }

    // Entry i's box in the strip's client pixels.
    static wxRect device_box(kel_color_palette* strip, int i) {
        // The entry's world bounds are converted to pixels and each value is rounded on its own.
        // The right edge can therefore be one pixel off the true one: x 10.4 and width 20.4 give
        // 10 and 20, an edge at 30, while 30.8 would round to 31. An entry that does not exist
        // gives an empty rectangle.
        const kel_vrect* e = strip->entry(static_cast<std::uint16_t>(i));
        if (!e) return wxRect();
        kel_bounds d;
        strip->world_to_device_rect(e->bounds, d);
        return wxRect(static_cast<int>(std::lround(d.min.x)), static_cast<int>(std::lround(d.min.y)),
                      static_cast<int>(std::lround(d.width())), static_cast<int>(std::lround(d.height())));
    }
    static wxPoint middle(const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }

    // Entries 1..n in distinct colours (manual mode, no regrading).
    static std::vector<wxColour> paint_entries(kel_color_palette* strip) {
        // Neighbouring colours differ, so a square drawn in the wrong slot is noticed on the
        // screen. The table repeats after seven entries: entry 8 would get entry 1's colour again.
        static const wxColour palette[] = {{200, 30, 30}, {30, 160, 30}, {30, 30, 200}, {220, 200, 0},
                                           {0, 180, 180}, {160, 0, 160}, {240, 120, 0}};
        std::vector<wxColour> used;
        // Automatic mode has to be off before the loop. Otherwise setting the last entry would
        // regrade the middle ones and overwrite the colours just given to them.
        strip->set_automatic(false);
        for (int i = 1; i <= strip->get_count(); ++i) {
            const wxColour c = palette[(i - 1) % 7];
            auto fill = fill_of(kel_color_pool_get_rgb(c.Red(), c.Green(), c.Blue()));
            strip->set_fill(fill.get(), static_cast<std::uint16_t>(i));
            used.push_back(c);
        }
        // set_fill does not repaint the strip, so the new colours reach the screen only through
        // this refresh.
        strip->Refresh();
        return used;
    }
};

}  // namespace

// ==================================================================== layout

TEST_F(strip_fixture, set_count_lays_out_at_least_five_slots_in_both_layouts) {
    // The slot each entry occupies, counted from the left (horizontal) or
    // from the bottom (vertical), and the slots of the map extent.
    struct {
        // The slots follow from the extent, which is the count but at least 5. Horizontal entries
        // fill from slot 0. Vertical ones end at the top slot: with 3 entries in 5 slots, entry 1
        // is at 5 - 3 = 2 and entry 3 at 4. With the first on top, entry i is at extent - i, so
        // entry 1 is at 4.
        const char* what;
        bool vertical, first_on_top;
        std::uint32_t n;
        std::vector<int> slots;
        int extent_slots;
    } cases[] = {
        {"horizontal 3: two empty slots at the right", false, false, 3, {0, 1, 2}, 5},
        {"horizontal 7", false, false, 7, {0, 1, 2, 3, 4, 5, 6}, 7},
        {"vertical 3: two empty slots at the bottom, entry 1 lowest", true, false, 3, {2, 3, 4}, 5},
        {"vertical 3 first on top: entry 1 at the top", true, true, 3, {4, 3, 2}, 5},
        {"vertical 7 first on top", true, true, 7, {6, 5, 4, 3, 2, 1, 0}, 7},
        {"vertical 6", true, false, 6, {0, 1, 2, 3, 4, 5}, 6},
        {"one entry: five slots", false, false, 1, {0}, 5},
        {"16,385 counts as 1", true, false, 16385, {4}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kel_color_palette* strip = make_strip(c.vertical ? 40 : 300, c.vertical ? 300 : 60, c.vertical, c.first_on_top);
        strip->set_count(c.n);
        // This stops the test when the counts differ, since the loop below asks for one entry per
        // listed slot. It is also the check that 16,385 ends up as a single entry.
        ASSERT_EQ(strip->get_count(), c.slots.size());
        // The side is the available width (vertical) or height (horizontal)
        // in world units.
        const double side_pixels = c.vertical ? 40.0 : 60.0 - wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, strip);
        // The horizontal strip gives up the height of its scroll bar, the vertical one loses
        // nothing. With a bar of 15 pixels the horizontal side is 60 - 15 = 45 pixels, and slot 2
        // starts at 90.
        const double side = strip->device_to_world_length(side_pixels);
        for (std::size_t i = 0; i < c.slots.size(); ++i) {
            const kel_vrect* e = strip->entry(static_cast<std::uint16_t>(i + 1));
            ASSERT_NE(e, nullptr);
            // "Along" is the direction in which the entries follow each other and "across" the
            // other one, so a single set of checks serves both layouts.
            const double along = c.vertical ? e->bounds.min.y : e->bounds.min.x;
            const double across = c.vertical ? e->bounds.min.x : e->bounds.min.y;
            EXPECT_NEAR(along, side * c.slots[i], 1e-9) << "entry " << i + 1;
            EXPECT_NEAR(across, 0.0, 1e-9);
            EXPECT_NEAR(e->bounds.width(), side, 1e-9);
            EXPECT_NEAR(e->bounds.height(), side, 1e-9);
            // White, black outline of thickness 0, no rectangle flag.
            EXPECT_EQ(rgb_of(e->get_fill_color()->color), "255,255,255");
            // Pointers are compared, not colour values: the outline has to use the shared black
            // itself.
            EXPECT_EQ(e->get_stroke_color()->color, kel_color_black);
            ASSERT_NE(e->get_thickness(), nullptr);
            EXPECT_EQ(e->get_thickness()->width, 0.0);
            EXPECT_EQ(e->flag, 0);
        }
        // The extent includes the empty slots. Three entries still give a map five sides long.
        EXPECT_NEAR(c.vertical ? strip->map_extent.height() : strip->map_extent.width(), side * c.extent_slots, 1e-9);
        if (c.first_on_top) {
            shown.show();
            // World y grows upwards and pixel y downwards, so the entry in the highest slot has to
            // come out at pixel row 0.
            EXPECT_EQ(device_box(strip, 1).y, 0) << "the top of the strip shows";
        }
        strip->Destroy();
    }
}

TEST_F(strip_fixture, the_layout_switches_its_scroll_bars_with_the_system_metrics) {
    // The strip is made directly, not with make_strip, so that its bars and defaults can be read
    // before any layout has been chosen. At this point both bars have the system's size.
    auto* strip = new kel_color_palette(panel, wxID_ANY, 200, 80);
    const int bar_height = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, strip);
    const int bar_width = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, strip);
    EXPECT_EQ(strip->horizontal_bar_height(), bar_height);
    EXPECT_EQ(strip->vertical_bar_width(), bar_width);
    EXPECT_EQ(strip->GetMinSize(), wxSize(200, 80));
    EXPECT_EQ(strip->tooltip_mode, 5);
    EXPECT_FALSE(strip->wheel_zoom_enabled);
    EXPECT_FALSE(strip->search_enabled);
    struct {
        bool vertical;
        int bar_height, bar_width;
        // The order of the cases matters, as both run on the same strip. The vertical layout first
        // sets both bars to 0, and the horizontal one then has to bring its lower bar back to the
        // system's height while the side bar stays at 0.
        bool fixed_horizontal;
    } cases[] = {{true, 0, 0, true}, {false, bar_height, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertical ? "vertical" : "horizontal");
        strip->set_vertical(c.vertical);
        strip->set_count(8);
        EXPECT_EQ(strip->horizontal_bar_height(), c.bar_height);
        EXPECT_EQ(strip->vertical_bar_width(), c.bar_width);
        EXPECT_EQ(strip->fixed_horizontal_scroll, c.fixed_horizontal);
        EXPECT_TRUE(strip->fixed_vertical_scroll);
        // A switched-off scroll bar's thumb covers its range.
        EXPECT_EQ(strip->vscroll_thumb, strip->vscroll_range);
        // The horizontal layout keeps its lower bar in use, so nothing is required of that bar's
        // thumb there.
        if (c.fixed_horizontal) {
            EXPECT_EQ(strip->hscroll_thumb, strip->hscroll_range);
        }
        // The side of the squares: the width, or the height less the bar.
        EXPECT_NEAR(strip->world_to_device_length(strip->entry(1)->bounds.width()),
                    c.vertical ? 200.0 : 80.0 - bar_height, 1e-9);
    }
}

TEST_F(strip_fixture, labels_number_new_entries_only) {
    kel_color_palette* strip = make_strip(300, 60, false);
    // The texts are read when the lambda is called, for as many entries as the strip has then. The
    // comparison therefore also fails when the count itself is wrong.
    auto labels = [&] {
        std::vector<std::string> out;
        for (int i = 1; i <= strip->get_count(); ++i)
            out.push_back(text_of(strip->label(static_cast<std::uint16_t>(i))->get_text()));
        return out;
    };
    // All steps run on one strip and each starts from the labels the previous one left, so they
    // cannot be reordered. The two empty labels made while numbering is off must survive the step
    // that turns it on. Going from one entry to two is the case where an existing label changes:
    // entry 1 gets its "1" then, and loses it again when the strip shrinks to one.
    struct {
        const char* what;
        int numbered;  // -1: left as it is
        std::uint32_t n;
        std::vector<std::string> texts;
    } steps[] = {
        {"one entry has no number", -1, 1, {""}},
        {"a second entry numbers both", -1, 2, {"1", "2"}},
        {"numbering off leaves the labels", 0, 2, {"1", "2"}},
        {"new entries unnumbered", 0, 4, {"1", "2", "", ""}},
        {"numbering on: only new entries", 1, 5, {"1", "2", "", "", "5"}},
        {"down to one: its label emptied", -1, 1, {""}},
        {"none", -1, 0, {}},
        {"three at once", -1, 3, {"1", "2", "3"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.numbered >= 0) strip->set_numbered(s.numbered == 1);
        strip->set_count(s.n);
        EXPECT_EQ(labels(), s.texts);
    }
    // Each label sits a quarter of the side in and an eighth up, 8 pixels
    // high, on its baseline's left end.
    const kel_vrect* e = strip->entry(2);
    const kel_vtext* l = strip->label(2);
    // The offsets are fractions of the side while the text height is fixed in pixels. For a side
    // of 40 the label starts 10 to the right of and 5 above the lower left corner of its square.
    const double side = e->bounds.width();
    EXPECT_NEAR(l->get_position().x, e->bounds.min.x + side / 4, 1e-9);
    EXPECT_NEAR(l->get_position().y, e->bounds.min.y + side / 8, 1e-9);
    EXPECT_EQ(l->get_anchor(), kel_anchor_baseline_left);
    EXPECT_NEAR(strip->world_to_device_length(l->get_size()), 8.0, 1e-9);
}

TEST_F(strip_fixture, the_reference_bounds_set_the_scale_and_the_rectangle_flag) {
    kel_color_palette* strip = make_strip(40, 300, true);
    strip->set_count(3);
    // Measured before any reference bounds are given, this is the side at scale 1, and the cases
    // multiply it by their own scale.
    const double side_at_1 = strip->entry(1)->bounds.width();
    // The scale is the larger side over 400, so 40 x 10 gives 40 / 400 = 0.1. The cases share a
    // strip and their order has a use: the bounds without size follow scale 0.1, so 1 has to be
    // set and not merely left over, and the last case has to clear a flag that was 1.
    struct {
        const char* what;
        bool given;
        kel_bounds bounds;
        double scale;
        int flag;
    } cases[] = {
        {"800 x 300: the larger side over 400", true, kel_bounds({100, 50, 0}, {900, 350, 0}), 2.0, 1},
        {"300 x 800", true, kel_bounds({0, 0, 0}, {300, 800, 0}), 2.0, 1},
        {"40 x 10", true, kel_bounds({0, 0, 0}, {40, 10, 0}), 0.1, 1},
        {"no size: scale 1", true, kel_bounds({5, 5, 0}, {5, 5, 0}), 1.0, 1},
        {"none", false, kel_bounds(), 1.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        strip->set_reference_bounds(c.given ? &c.bounds : nullptr);
        EXPECT_DOUBLE_EQ(strip->scale(), c.scale);
        // One strip pixel stands for `scale` map units.
        EXPECT_NEAR(strip->device_to_world_length(1.0), c.scale, 1e-12);
        // This is checked before the count changes: the new bounds alone must resize the squares
        // that already exist.
        EXPECT_NEAR(strip->entry(1)->bounds.width(), side_at_1 * c.scale, 1e-9);
        // Adding a fourth entry shows that old and new entries carry the same flag. Going back to
        // three at the end makes entry 4 a new one again in the next case.
        strip->set_count(4);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(strip->entry(static_cast<std::uint16_t>(i))->flag, c.flag) << i;
        strip->set_count(3);
    }
}

TEST_F(strip_fixture, the_screen_shows_each_entry_in_its_slot) {
    struct {
        const char* what;
        bool vertical, first_on_top;
        std::uint32_t n;
    } cases[] = {
        {"horizontal", false, false, 7},
        {"horizontal with empty slots", false, false, 3},
        {"vertical, entry 1 lowest", true, false, 4},
        {"vertical, entry 1 on top", true, true, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kel_color_palette* strip = make_strip(c.vertical ? 40 : 380, c.vertical ? 320 : 60, c.vertical, c.first_on_top);
        strip->set_count(c.n);
        const std::vector<wxColour> colours = paint_entries(strip);
        shown.show();
        screenshot shot(std::string("strip_") + (c.vertical ? "vertical" : "horizontal") +
                        (c.first_on_top ? "_first_on_top" : "") + "_" + std::to_string(c.n));
        ASSERT_TRUE(shot.ok());
        // -1 means that no entry has been looked at yet. The first entry has no neighbour to be
        // compared with.
        int previous = -1;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const wxRect box = device_box(strip, static_cast<int>(i + 1));
            // Away from the number written in the square's lower left.
            const wxPoint p(box.x + box.width * 3 / 4, box.y + box.height / 4);
            EXPECT_EQ(rgb(shot.at(strip, p)), rgb(colours[i])) << "entry " << i + 1;
            // Order on the screen: left to right, bottom up, or top down.
            const int place = c.vertical ? box.y : box.x;
            // The colour check alone would not notice entries placed in the wrong order, because
            // each colour is looked up at the position the strip itself reports. Comparing
            // successive positions pins the order down.
            if (previous >= 0) {
                if (!c.vertical) {
                    EXPECT_GT(place, previous);
                } else if (c.first_on_top) {
                    EXPECT_GT(place, previous);
                } else {
                    EXPECT_LT(place, previous);
                }
            }
            previous = place;
        }
        if (c.n < 5) {
            // The empty slots lie beyond the last entry at the right, or
            // below the lowest entry.
            const wxRect beside = device_box(strip, c.vertical && !c.first_on_top ? 1 : static_cast<int>(c.n));
            // Half a side past the edge is the middle of the first empty slot. With three squares
            // of 45 pixels the last one ends at pixel 134, and 134 + 22 = 156 lies within the slot
            // from 135 to 179.
            const wxPoint empty = c.vertical
                                      ? wxPoint(beside.x + beside.width / 2, beside.GetBottom() + beside.height / 2)
                                      : wxPoint(beside.GetRight() + beside.width / 2, beside.y + beside.height / 2);
            EXPECT_EQ(rgb(shot.at(strip, empty)), "255,255,255");
        }
        strip->Destroy();
        settle(50);
    }
}

// ==================================================================== fills

TEST_F(strip_fixture, fills_are_read_and_written_with_their_hatch) {
    kel_color_palette* strip = make_strip(300, 60, false);
    // In automatic mode setting entry 3, the last one here, would regrade entry 2 and spoil the
    // values read back below.
    strip->set_automatic(false);
    strip->set_count(3);
    auto hatched = fill_of(kel_color_pool_get_rgb(10, 20, 30));
    hatched->set_angles(30, 120);
    hatched->add_line1(2.0f);
    hatched->add_line1(3.0f);
    hatched->add_line2(4.0f);
    hatched->add_line2(5.0f);
    hatched->set_is_weft(0);
    // Without this check the comparisons further down could succeed on a fill that never had a
    // hatch.
    ASSERT_TRUE(hatched->has_hatch);
    strip->set_fill(hatched.get(), 2);
    auto back = strip->get_fill(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(rgb_of(back->color), "10,20,30");
    EXPECT_TRUE(back->has_hatch);
    EXPECT_TRUE(back->equals(hatched.get(), 1.0));
    // A fill without hatch takes the entry's hatch away.
    auto plain = fill_of(kel_color_pool_get_rgb(1, 2, 3));
    strip->set_fill(plain.get(), 2);
    back = strip->get_fill(2);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->has_hatch);
    EXPECT_EQ(strip->entry(2)->get_hatch(), nullptr);
    // A null fill removes colour and hatch: nothing to read.
    strip->set_fill(hatched.get(), 2);
    // The hatched fill was put back just before, since the plain one had already removed the
    // hatch. The null fill thus has both a colour and a hatch to take away.
    strip->set_fill(nullptr, 2);
    EXPECT_EQ(strip->get_fill(2), nullptr);
    EXPECT_EQ(strip->entry(2)->get_hatch(), nullptr);
    // Beyond the entries.
    EXPECT_EQ(strip->get_fill(0), nullptr);
    // Entries count from 1, so with three of them both 0 and 4 are out of range. Reading gives
    // null, and writing is ignored instead of adding an entry.
    EXPECT_EQ(strip->get_fill(4), nullptr);
    strip->set_fill(plain.get(), 4);
    EXPECT_EQ(strip->get_count(), 3);
    // Existing entries keep their fills when the count changes; new ones
    // are white.
    strip->set_fill(plain.get(), 3);
    strip->set_count(6);
    EXPECT_EQ(colour_of(strip, 3), "1,2,3");
    EXPECT_EQ(colour_of(strip, 6), "255,255,255");
    // Shrinking takes entries off the end, so entry 3 keeps its fill both when the strip grows to
    // six and when it returns to three.
    strip->set_count(3);
    EXPECT_EQ(colour_of(strip, 3), "1,2,3");
}

TEST_F(strip_fixture, automatic_mode_regrades_the_middle_entries_without_a_repaint) {
    kel_color_palette* strip = make_strip(300, 60, false);
    strip->set_count(5);
    shown.show();
    // The drawing caused by showing the strip has to be finished before the redraws are counted. A
    // late one would otherwise be blamed on set_fill.
    ASSERT_TRUE(strip->update_back_buffer(true));
    settle(100);
    const std::uint64_t redraws = strip->buffer_redraws();
    auto red = fill_of(kel_color_pool_get_rgb(255, 0, 0));    // hue 0, lightness 127, saturation 255
    auto blue = fill_of(kel_color_pool_get_rgb(0, 0, 255));   // hue 240
    auto green = fill_of(kel_color_pool_get_rgb(0, 255, 0));  // a middle entry's colour
    // Each end that is set regrades the strip, so the result after both calls depends on the two
    // ends and not on the order. Hue runs from 0 to 240 over four steps, which gives 60 per entry.
    // The ends are also compared as converted colours, because regrading writes them back through
    // hue, lightness and saturation.
    strip->set_fill(blue.get(), 5);
    strip->set_fill(red.get(), 1);
    std::vector<std::string> expected;
    for (int hue : {0, 60, 120, 180, 240}) expected.push_back(rgb_of_hsl(hue, 127, 255));
    std::vector<std::string> got;
    for (int i = 1; i <= 5; ++i) got.push_back(colour_of(strip, i));
    EXPECT_EQ(got, expected);
    // A middle entry changes alone; the ends regrade over it.
    strip->set_fill(green.get(), 3);
    EXPECT_EQ(colour_of(strip, 3), "0,255,0");
    // Setting an end again, even to the colour it had, is enough to replace the green given to the
    // middle entry.
    strip->set_fill(red.get(), 1);
    EXPECT_EQ(colour_of(strip, 3), expected[2]);
    settle(150);
    // The count covers all set_fill calls so far, on ends and on a middle entry. The pause before
    // it gives a delayed repaint time to show up.
    EXPECT_EQ(strip->buffer_redraws(), redraws) << "set_fill repaints nothing";

    // Manual mode: the ends alone.
    strip->set_automatic(false);
    strip->set_fill(green.get(), 3);
    strip->set_fill(blue.get(), 1);
    EXPECT_EQ(colour_of(strip, 3), "0,255,0");
    // Switching automatic mode on regrades at once.
    strip->set_automatic(true);
    // Both ends are blue by now, entry 1 from manual mode and entry 5 from before, so the gradient
    // has hue 240 throughout and the green in the middle has to give way.
    EXPECT_EQ(colour_of(strip, 3), rgb_of_hsl(240, 127, 255));
    // Without a colour at an end nothing is regraded.
    strip->set_fill(green.get(), 3);
    // The green was set first so that a regrade would be visible. With no colour at entry 5 there
    // is nothing to grade towards, and the middle stays as it is.
    strip->set_fill(nullptr, 5);
    EXPECT_EQ(colour_of(strip, 3), "0,255,0");
}

TEST_F(strip_fixture, the_double_gradient_matches_hand_worked_hue_lightness_and_saturation) {
    kel_color_palette* strip = make_strip(380, 60, false);
    strip->set_automatic(false);
    // a (0, 128, 255), b (60, 200, 100), c (180, 100, 200), d (240, 51, 255).
    auto a = fill_of(hsl_colour(0, 128, 255));
    auto b = fill_of(hsl_colour(60, 200, 100));
    auto c = fill_of(hsl_colour(180, 100, 200));
    auto d = fill_of(hsl_colour(240, 51, 255));
    struct hsl {
        int h, l, s;
    };
    // These are the same numbers as in the four fills above, kept as plain values for working out
    // the expectations. A change to one set has to be made in the other too.
    const hsl A{0, 128, 255}, B{60, 200, 100}, C{180, 100, 200}, D{240, 51, 255};
    // The light middle: hue (60 + 180) / 2, lightness 250, saturation
    // (100 + 200) / 2.
    const hsl M{120, 250, 150};
    // Half-way from a to b: 0 + 30, 128 + 36, 255 - 77.5 -> 177 (truncated).
    const hsl AB{30, 164, 177};
    // Half-way from c to d: 180 + 30, 100 - 24.5 -> 75, 200 + 27.5 -> 227.
    const hsl CD{210, 75, 227};
    // Up to four entries the given colours fill the strip from the outside in, with the light
    // middle added at three. An odd count puts that middle between b and c, and from six on each
    // half gets its own half-way colour. The middle is not an average in lightness: between 200
    // and 100 that would be 150, not 250.
    struct {
        std::uint32_t n;
        std::vector<hsl> expected;
    } cases[] = {
        {1, {A}},
        {2, {A, D}},
        {3, {A, M, D}},
        {4, {A, B, C, D}},
        {5, {A, B, M, C, D}},
        {6, {A, AB, B, C, CD, D}},
        {7, {A, AB, B, M, C, CD, D}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("n = " + std::to_string(k.n));
        // The cases share one strip and the count grows, so each call also has to overwrite the
        // colours that the previous case left on the first entries.
        strip->set_count(k.n);
        strip->set_double_gradient(a.get(), b.get(), c.get(), d.get());
        for (std::uint32_t i = 0; i < k.n; ++i) {
            const hsl& e = k.expected[i];
            const kel_color* got = strip->entry(static_cast<std::uint16_t>(i + 1))->get_fill_color()->color;
            EXPECT_EQ(rgb_of(got), rgb_of_hsl(e.h, e.l, e.s)) << "entry " << i + 1;
            // Looking the same red, green and blue up in the pool has to return the identical
            // pointer. This shows that the entry holds a shared colour and not one of its own.
            EXPECT_EQ(got, kel_color_pool_get_rgb(got->red, got->green, got->blue));
        }
    }
    // Hatches: none of the four hatched removes every entry's hatch; one
    // hatched leaves them.
    auto hatched = fill_of(kel_color_pool_get_rgb(9, 9, 9));
    hatched->set_angles(45, 45);
    hatched->add_line1(2.0f);
    hatched->add_line1(2.0f);
    strip->set_count(3);
    // The strip is in manual mode, so these calls give each of the three entries its own hatch
    // without a regrade in between.
    for (std::uint16_t i = 1; i <= 3; ++i) strip->set_fill(hatched.get(), i);
    // Only the flag of b is switched on; b has no lines of its own. The flag on one of the four
    // fills is enough to keep the hatches of the entries.
    b->set_has_hatch(1);
    strip->set_double_gradient(a.get(), b.get(), c.get(), d.get());
    EXPECT_NE(strip->entry(2)->get_hatch(), nullptr);
    b->set_has_hatch(0);
    strip->set_double_gradient(a.get(), b.get(), c.get(), d.get());
    for (std::uint16_t i = 1; i <= 3; ++i) EXPECT_EQ(strip->entry(i)->get_hatch(), nullptr) << i;
    // A missing fill changes nothing.
    strip->set_fill(hatched.get(), 1);
    // Entry 1 would take its colour from a, which is given. That it keeps 9,9,9 shows that one
    // missing fill cancels the whole call and not just the entries depending on it.
    strip->set_double_gradient(a.get(), nullptr, c.get(), d.get());
    EXPECT_EQ(colour_of(strip, 1), "9,9,9");
}

// ==================================================================== tooltips

TEST_F(strip_fixture, tooltips_follow_the_mode_at_the_next_layout) {
    const std::string both = "left click = color chooser, right click = hatch chooser";
    const std::string colour_only = "left click = color chooser";
    const std::string automatic =
        "The palette is in automatic mode, so you can only modify the first and the last color";
    struct {
        bool automatic, hatches;
        std::string ends, middle;
    } cases[] = {
        {true, true, both, automatic},
        {true, false, colour_only, automatic},
        {false, true, both, both},
        {false, false, colour_only, colour_only},
    };
    kel_color_palette* strip = make_strip(300, 60, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.automatic ? "automatic" : "manual") + (c.hatches ? ", hatches" : ""));
        strip->set_automatic(c.automatic);
        strip->set_hatch_enabled(c.hatches);
        // From the second case on the count is already 4. A call with an unchanged count must
        // still lay the strip out, as this is what takes the new mode over into the names.
        strip->set_count(4);
        const std::vector<std::string> expected{c.ends, c.middle, c.middle, c.ends};
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(name_of(strip->entry(static_cast<std::uint16_t>(i))), expected[i - 1]) << i;
            // The label lies on top of the square, so it needs the same name for the tooltip to be
            // right when the pointer is over the number.
            EXPECT_EQ(name_of(strip->label(static_cast<std::uint16_t>(i))), expected[i - 1]) << i;
        }
    }
    // Hovering shows the name under the pointer (tooltip mode 5).
    strip->set_automatic(true);
    // The loop ended in manual mode without hatches. Both settings are switched back on, and the
    // set_count after them renames the entries before the pointer arrives.
    strip->set_hatch_enabled(true);
    strip->set_count(4);
    shown.show();
    const wxRect third = device_box(strip, 3);
    mouse.move_to(strip, wxPoint(third.x + third.width * 3 / 4, third.y + 3));
    mouse.move_to(strip, wxPoint(third.x + third.width * 3 / 4 + 1, third.y + 4));
    EXPECT_EQ(text_of(&strip->tooltip_text), automatic);
    const wxRect first = device_box(strip, 1);
    mouse.move_to(strip, wxPoint(first.x + first.width * 3 / 4, first.y + 3));
    EXPECT_EQ(text_of(&strip->tooltip_text), both);
}

// ==================================================================== clicks

namespace {

// The members are destroyed in reverse order, which closes things from the inside out: the
// preferences go before the database they were made from, and the database before the folder that
// holds its file.
struct click_fixture : strip_fixture {
    scratch_folder folder;
    std::string prefdb = folder.file("prefdb");
    kel_owned<kel_db> db = kel_make<kel_db>();
    kel_owned<kel_prefman> prefs;
    kel_color_palette* strip = nullptr;
    counting_observer observer;

    void SetUp() override {
        ASSERT_TRUE(db && db->open_file(prefdb.c_str(), 1));
        prefs = kel_make<kel_prefman>(db.get());
        ASSERT_TRUE(prefs);
        kel_color_dialog::set_preferences(prefs.get());
        strip = make_strip(380, 60, false);
        strip->set_count(5);
        // The observer is attached before the fills are set, and the tests expect an empty list
        // until a dialog is confirmed. They therefore also rely on set_fill not telling the
        // observer.
        strip->observer = &observer;
        auto red = fill_of(kel_color_pool_get_rgb(255, 0, 0));
        auto blue = fill_of(kel_color_pool_get_rgb(0, 0, 255));
        strip->set_fill(red.get(), 1);
        strip->set_fill(blue.get(), 5);
        shown.show();
    }
    // The dialog class holds the preferences for the whole program, not per dialog. The pointer
    // has to be withdrawn here, because the fixture's members are destroyed after TearDown and it
    // would then outlive its object.
    void TearDown() override { kel_color_dialog::set_preferences(nullptr); }

    void click_entry(int i, bool right = false) {
        const wxRect box = device_box(strip, i);
        // Three quarters across keeps clear of the next square, which already reacts from five
        // pixels away. In a square of 45 pixels this is pixel 33, 12 short of the neighbour.
        mouse.move_to(strip, wxPoint(box.x + box.width * 3 / 4, box.y + box.height / 2));
        mouse.sim.MouseDown(right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT);
        settle(40);
        mouse.sim.MouseUp(right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT);
        settle(450);
    }
    void click_control(wxWindow* dialog, int id) {
        wxWindow* w = dialog->FindWindow(id);
        // A failed assertion here leaves just this helper, not the test that called it, so the
        // test continues and reports its own failures as well.
        ASSERT_NE(w, nullptr) << id;
        mouse.click(w, wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2));
    }
    void click_cell(wxWindow* dialog, int cell) {
        wxWindow* grid = dialog->FindWindow(kel_color_dialog::id_basic_cells);
        ASSERT_NE(grid, nullptr);
        // The rectangle comes from the dialog class itself, so the click follows the grid's layout
        // should it change.
        const wxRect r = kel_color_dialog::cell_rect(cell);
        mouse.click(grid, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    }
    std::vector<std::string> colours() {
        std::vector<std::string> out;
        for (int i = 1; i <= strip->get_count(); ++i) out.push_back(colour_of(strip, i));
        return out;
    }
};

}  // namespace

TEST_F(click_fixture, a_left_click_on_an_end_sets_its_colour_tells_the_observer_once_and_regrades) {
    const wxColour chosen = kel_color_dialog::basic_colour(9);
    // Red as the gradient's end gives it back (254, 0, 0).
    const std::string first = colour_of(strip, 1);
    wxColour offered;
    dialog_answerer answer([&](wxDialog* d) {
        // The colour is read before the cell is clicked. Afterwards the dialog would hold the new
        // choice and not what the strip offered.
        offered = static_cast<kel_color_dialog*>(d)->colour_data().GetColour();
        click_cell(d, 9);
        click_control(d, wxID_OK);
    });
    // The answerer has to exist before this click, since the dialog is modal and something must
    // end it.
    click_entry(1);
    ASSERT_TRUE(settle_until([&] { return answer.shown == 1; }));
    settle(300);
    EXPECT_EQ(rgb(offered), first) << "the dialog starts from the entry's colour";
    EXPECT_EQ(colour_of(strip, 1), rgb(chosen));
    EXPECT_EQ(observer.told, std::vector<int>{1});
    EXPECT_EQ(strip->clicked_index(), 1);
    EXPECT_FALSE(strip->HasCapture());
    // The middle entries are the gradient from the new colour to blue.
    std::vector<kel_owned<kel_gfill>> fills;
    kel_list list;
    for (int i = 1; i <= 5; ++i) {
        // The expected gradient is computed by the fill interpolation from the same two ends. The
        // middle fills start with the chosen colour merely as a placeholder and are regraded
        // below.
        fills.push_back(fill_of(i == 5 ? kel_color_pool_get_rgb(0, 0, 255)
                                       : kel_color_pool_get_rgb(chosen.Red(), chosen.Green(), chosen.Blue())));
        // The list gets plain pointers while the vector keeps the ownership. The vector may move
        // its owners when it grows, but the fills themselves stay where they are.
        ASSERT_TRUE(list.append(fills.back().get()));
    }
    kel_interpolate_fills(&list);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(colour_of(strip, i), rgb_of(fills[i - 1]->color)) << i;
    screenshot shot("strip_after_click");
    ASSERT_TRUE(shot.ok());
    const wxRect box = device_box(strip, 1);
    EXPECT_EQ(rgb(shot.at(strip, wxPoint(box.x + box.width * 3 / 4, box.y + box.height / 4))), colour_of(strip, 1));
}

TEST_F(click_fixture, middle_entries_in_automatic_mode_empty_slots_and_cancel_change_nothing) {
    int colour_dialogs = 0;
    dialog_answerer answer([&](wxDialog* d) {
        if (dynamic_cast<kel_color_dialog*>(d)) ++colour_dialogs;
        // A colour is picked before cancelling, so that there really is a choice for the strip to
        // discard.
        click_cell(d, 3);
        click_control(d, wxID_CANCEL);
    });
    const std::vector<std::string> before = colours();
    click_entry(3);
    EXPECT_EQ(answer.shown, 0) << "a middle entry in automatic mode opens nothing";
    // A left click records the entry even when it is refused. The right button behaves
    // differently: a refused click there leaves the index alone.
    EXPECT_EQ(strip->clicked_index(), 3);
    EXPECT_FALSE(strip->HasCapture());
    // A click beside every entry.
    mouse.click(strip, wxPoint(strip->GetClientSize().x - 3, 3));
    // The click was made 3 pixels from the right edge of a strip 380 wide. The five squares, each
    // less than 60 pixels, end before 300, so no entry is within reach.
    EXPECT_EQ(answer.shown, 0);
    click_entry(5);
    ASSERT_TRUE(settle_until([&] { return answer.shown == 1; }));
    settle(300);
    EXPECT_EQ(colour_dialogs, 1);
    EXPECT_EQ(colours(), before);
    EXPECT_TRUE(observer.told.empty());
    // Cancelled or not, the 16 preferred colours are stored.
    for (int slot = 0; slot < kel_color_dialog::custom_count; ++slot)
        EXPECT_EQ(stored_preference(prefdb, kel_color_dialog::preference_tag(slot).data()),
                  colour_cell_hex(*wxWHITE) + "\n")
            << slot;
    // Outside automatic mode a middle entry is the user's.
    strip->set_automatic(false);
    strip->set_count(5);
    click_entry(3);
    // The answerer counts over the whole test, hence 2: one dialog for entry 5 and now one for the
    // middle entry.
    ASSERT_TRUE(settle_until([&] { return answer.shown == 2; }));
    settle(200);
    EXPECT_EQ(colour_dialogs, 2);
}

TEST_F(click_fixture, entries_are_hit_from_the_last_within_five_pixels) {
    dialog_answerer answer([&](wxDialog* d) { d->EndModal(wxID_CANCEL); });
    const wxRect first = device_box(strip, 1), last = device_box(strip, 5);
    // The second case tells the search order by its missing dialog. With squares of 45 pixels the
    // point is pixel 42, inside entry 1 but 3 from entry 2. Searching from the last entry finds 2
    // first, and as a middle entry in automatic mode it opens nothing. Entry 1 would have opened
    // the dialog.
    struct {
        const char* what;
        wxPoint at;
        int clicked;  // 0: no entry hit
        bool dialog;
    } cases[] = {
        {"inside entry 1, clear of entry 2", wxPoint(first.x + first.width / 2, first.y + 10), 1, true},
        {"inside entry 1 near entry 2: the later entry wins", wxPoint(first.GetRight() - 2, first.y + 10), 2, false},
        {"3 pixels right of the last entry", wxPoint(last.GetRight() + 4, last.y + 10), 5, true},
        {"8 pixels right of the last entry", wxPoint(last.GetRight() + 9, last.y + 10), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int shown_before = answer.shown;
        mouse.click(strip, c.at);
        settle(200);
        // For a click that hits nothing, just the absence of a dialog is required. What the index
        // holds then is left open.
        if (c.clicked) {
            EXPECT_EQ(strip->clicked_index(), c.clicked);
        }
        EXPECT_EQ(answer.shown - shown_before, c.dialog ? 1 : 0);
    }
}

TEST_F(click_fixture, the_right_button_and_a_lost_capture_open_nothing) {
    dialog_answerer answer([&](wxDialog* d) { d->EndModal(wxID_CANCEL); });
    const std::vector<std::string> before = colours();
    struct {
        const char* what;
        bool hatches;
        int entry;
        int clicked;
    } cases[] = {
        // In this order: the clicked entry stays 0 until the last case.
        {"hatches disabled", false, 1, 0},
        {"a middle entry in automatic mode", true, 3, 0},
        // The hatch chooser opens and is cancelled: nothing changes.
        {"an end: the hatch chooser's entry", true, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        strip->set_hatch_enabled(c.hatches);
        const int shown_before = answer.shown;
        click_entry(c.entry, true);
        settle(200);
        EXPECT_FALSE(strip->HasCapture());
        // The expected index also tells whether a dialog is due: 0 stands for a refused click, any
        // other value for an entry whose chooser opens.
        EXPECT_EQ(answer.shown, shown_before + (c.clicked ? 1 : 0));
        EXPECT_EQ(strip->clicked_index(), c.clicked);
    }
    // Held while a dialog takes the mouse, released on entry 1.
    const int shown_before = answer.shown;
    const wxRect box = device_box(strip, 1);
    mouse.move_to(strip, middle(box));
    // Entry 1 is an end, so an undisturbed press and release here would open the colour dialog.
    // This is what gives the check after the release its meaning.
    mouse.press();
    EXPECT_TRUE(strip->HasCapture());
    wxDialog interrupting(shown.frame, wxID_ANY, "interrupting");
    // The same answerer ends this dialog too, so the call returns by itself and the number of
    // dialogs shown rises by exactly one.
    interrupting.ShowModal();
    EXPECT_FALSE(strip->HasCapture());
    mouse.release();
    settle(300);
    EXPECT_EQ(answer.shown, shown_before + 1) << "only the interrupting dialog";
    EXPECT_EQ(colours(), before);
    EXPECT_TRUE(observer.told.empty());
}

TEST_F(click_fixture, a_right_click_on_an_end_chooses_its_hatch) {
    const kel_bounds map({0, 0, 0}, {800, 400, 0});
    strip->set_reference_bounds(&map);
    const double scale = strip->scale();
    // The larger side, 800, over 400 gives 2 map units per strip pixel. The hatch lengths below
    // depend on it: 5 strip pixels become 10.
    ASSERT_DOUBLE_EQ(scale, 2.0);
    const std::string red = colour_of(strip, 1);
    // The starting values are the opposite of what the first chooser is expected to show. If the
    // answerer never reaches the editor, the checks fail instead of passing on defaults.
    struct seen_editor {
        int id = 0;
        bool use_hatch = true;
        bool use_hatch_shown = false;
        bool apply_shown = true;
        std::string bar;
    };
    // Opens the chooser on entry 1 and ends it with OK, "Use hatches"
    // ticked or not, or with Cancel.
    auto right_click = [&](bool ok, bool tick) {
        seen_editor seen;
        dialog_answerer answer([&](wxDialog* d) {
            auto* editor = dynamic_cast<kel_hatch_panel*>(d);
            // Any other dialog is cancelled at once, so an unexpected one makes the checks fail
            // and does not leave the test waiting.
            if (!editor) {
                d->EndModal(wxID_CANCEL);
                return;
            }
            seen.id = editor->GetId();
            seen.use_hatch = editor->use_hatch();
            seen.use_hatch_shown = editor->use_hatch_box()->IsShown();
            seen.apply_shown = editor->apply_button()->IsShown();
            const std::vector<float> bar = kel_hatch_lengths(&editor->line_page()->bar[0]->description());
            // Each length is cut to a whole number and followed by a space, which is why the
            // expected text "10 10 " ends in one.
            for (float v : bar) seen.bar += std::to_string(int(v)) + " ";
            // A click toggles the box, so it ticks it only when the chooser opened with hatching
            // off, as it does in the one call that asks for it. The state was read above, before
            // this click.
            if (tick) mouse.click(editor->use_hatch_box(), wxPoint(8, 8));
            click_control(d, ok ? wxID_OK : wxID_CANCEL);
        });
        click_entry(1, true);
        // Each call makes its own answerer, whose count starts again from 0, so the wait is for
        // one dialog however often the lambda has run.
        EXPECT_TRUE(settle_until([&] { return answer.shown == 1; }));
        settle(300);
        return seen;
    };

    // Entry 1 has no hatch: the default one, 5 strip pixels of gap and of
    // line, with hatching off; Cancel leaves the entry.
    seen_editor seen = right_click(false, false);
    EXPECT_EQ(seen.id, kel_hatch_panel::id_dialog);
    EXPECT_FALSE(seen.use_hatch);
    EXPECT_TRUE(seen.use_hatch_shown);
    EXPECT_FALSE(seen.apply_shown);
    EXPECT_EQ(seen.bar, "10 10 ");
    EXPECT_TRUE(observer.told.empty());
    EXPECT_FALSE(strip->get_fill(1)->has_hatch);

    // OK without "Use hatches": the preview colour and still no hatch; the
    // observer is told.
    right_click(true, false);
    EXPECT_EQ(observer.told, std::vector<int>{1});
    EXPECT_EQ(colour_of(strip, 1), red);
    EXPECT_FALSE(strip->get_fill(1)->has_hatch);

    // OK with "Use hatches" ticked: the entry keeps its colour and takes
    // the hatch; the next chooser opens on it with hatching on.
    right_click(true, true);
    // The observer's list is not cleared between the steps: the first 1 is from the OK without
    // hatches, the second from this one. The cancelled chooser added nothing.
    EXPECT_EQ(observer.told, (std::vector<int>{1, 1}));
    auto fill = strip->get_fill(1);
    ASSERT_TRUE(fill);
    EXPECT_TRUE(fill->has_hatch);
    EXPECT_EQ(kel_hatch_lengths(fill->desc_list1), (std::vector<float>{10, 10}));
    EXPECT_EQ(colour_of(strip, 1), red);
    screenshot("palette_entry_hatched");
    // The chooser is opened once more and cancelled, simply to see what it starts with now that
    // the entry has a hatch of its own.
    seen = right_click(false, false);
    EXPECT_TRUE(seen.use_hatch);
    EXPECT_EQ(seen.bar, "10 10 ");
}

// ==================================================================== disabled and partner

TEST_F(strip_fixture, a_disabled_strip_shows_light_grey_lines_over_its_squares) {
    kel_color_palette* strip = make_strip(380, 60, false);
    strip->set_count(5);
    paint_entries(strip);
    shown.show();
    const wxRect client(wxPoint(0, 0), strip->GetClientSize());
    const wxColour grey(191, 191, 191);
    // The third case enables the strip again, which checks that the lines disappear and do not
    // stay behind in the drawing.
    struct {
        bool enabled;
        const char* name;
    } cases[] = {{true, "strip_enabled"}, {false, "strip_disabled"}, {true, "strip_enabled_again"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        strip->Enable(c.enabled);
        screenshot shot(c.name);
        ASSERT_TRUE(shot.ok());
        const int grey_pixels = shot.count(strip, client, grey);
        const wxRect box = device_box(strip, 1);
        // The lines (0, y)-(w + h, y - (w + h)) for y = 0, 10, 20 ... pass
        // through every pixel whose x + y is a multiple of 10; the other
        // family keeps x - y at -h modulo 10. (12, 11) is on neither when
        // the client height h is 54.
        if (c.enabled) {
            // None of the colours painted above is this grey, so any such pixel would have to come
            // from the lines.
            EXPECT_EQ(grey_pixels, 0);
            EXPECT_EQ(rgb(shot.at(strip, wxPoint(10, 10))), "200,30,30");
        } else {
            // Each family covers one pixel in ten, so together, less the crossings, they cover
            // about 18 to 20 in a hundred. One twelfth, about 8 in a hundred, is more than one
            // family's worth of missing lines could be blamed for, yet leaves room for uneven
            // drawing.
            EXPECT_GT(grey_pixels, client.width * client.height / 12);
            EXPECT_EQ(rgb(shot.at(strip, wxPoint(10, 10))), rgb(grey));
            EXPECT_EQ(rgb(shot.at(strip, wxPoint(box.x + 30, box.y + 20))), rgb(grey));
            if (client.height == 54) {
                // For (12, 11) the sum is 23, not a multiple of 10, and the difference is 1, while
                // the other family needs -54 modulo 10, which is 6. The square's own colour must
                // therefore show through between the lines.
                EXPECT_EQ(rgb(shot.at(strip, wxPoint(12, 11))), "200,30,30");
            }
        }
    }
}

TEST_F(strip_fixture, scroll_to_offset_moves_a_vertical_strip_with_entry_1_on_top_only) {
    struct {
        const char* what;
        bool vertical, first_on_top;
        bool moves;
    } cases[] = {
        {"vertical, first on top", true, true, true},
        {"vertical, entry 1 lowest", true, false, false},
        {"horizontal", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kel_color_palette* strip = make_strip(c.vertical ? 30 : 300, c.vertical ? 150 : 60, c.vertical, c.first_on_top);
        strip->set_reference_bounds(nullptr);
        strip->set_count(20);
        const kel_bounds before = strip->visible_rect;
        // The offsets are absolute and not added up, although they are applied to the same strip
        // one after the other. At scale 1 the lower edge of the view goes to 600 - 150 = 450, then
        // 405, then 150.
        for (int pixels : {0, 45, 300}) {
            strip->scroll_to_offset(pixels);
            if (!c.moves) {
                EXPECT_EQ(strip->visible_rect.min.y, before.min.y);
                continue;
            }
            // y0 = (count (width - bar) + bar - height - pixels) scale.
            const double y0 = (20.0 * 30 - 150 - pixels) * strip->scale();
            EXPECT_DOUBLE_EQ(strip->visible_rect.min.y, y0) << pixels;
            EXPECT_DOUBLE_EQ(strip->visible_rect.height(), before.height());
            EXPECT_DOUBLE_EQ(strip->visible_rect.min.x, before.min.x);
            // The top of the view lies `pixels` below the top of entry 1.
            kel_vector top;
            // Entry 1 ends at 20 x 30 = 600 at the top. With an offset of 45 the view spans 405 to
            // 555, so that edge lies 45 pixels above it, at pixel row -45.
            strip->world_to_device_point(kel_vector(0, strip->entry(1)->bounds.max.y, 0), top);
            EXPECT_NEAR(top.y, -pixels, 1e-6);
        }
        strip->Destroy();
    }
}

// The area-fill panel in its parameter window on the virtual display,
// driven by the events its controls raise: its page list, its checks, and
// the counties of North Carolina (births of 1974, five Jenks classes)
// recomputed on the diagram's worker after "Blue palette", no stroke and a
// legend title, their page shown in a map view and compared with the
// page's raster export.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <set>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/containers/table.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "engine/group/diagram_thread.h"
#include "engine/gui/param_window.h"
#include "geometry/screen/wx_text.h"
#include "mapfiles/export/page_export.h"
#include "modules/area/fill/param_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/area/fill/fill_test_support.h"
#include "view/map_view/wxdom.h"
#include "widgets/colour/color_select.h"
#include "widgets/colour/palette_grid.h"

namespace param_fill_gui_test {

namespace {

using namespace widgets_test;

// The parameter window of the module, shown over the frame.
tq_paramh_fill* open_panel(wxWindow* parent, dg_mod_gen* module, dg_param*& frame) {
    return area_screens::open_panel<tq_param_fill, tq_paramh_fill>(parent, module, frame);
}

template <class T>
T* control(tq_paramh_fill* h, int id) {
    return dynamic_cast<T*>(wxWindow::FindWindowById(id, h->panel));
}

using area_screens::tick;

void choose(tq_paramh_fill* h, int id, int index) {
    auto* combo = control<wxComboBox>(h, id);
    ASSERT_NE(combo, nullptr) << id;
    combo->SetSelection(index);
    wxCommandEvent chosen(wxEVT_COMBOBOX, id);
    chosen.SetEventObject(combo);
    chosen.SetInt(index);
    combo->GetEventHandler()->ProcessEvent(chosen);
}

void select_page(tq_paramh_fill* h, int index) {
    wxListBox* list = h->page_list();
    list->SetSelection(index);
    wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
    selected.SetEventObject(list);
    selected.SetInt(index);
    list->GetEventHandler()->ProcessEvent(selected);
}

TEST(FillPanelWindow, PagesChecksAndTheQualitiesCount) {
    shown_frame shown(wxSize(300, 200));
    shown.show();
    fill_setup s;
    s.parent->ids = {"a", "b", "c"};
    s.parent->classes = {1, 2, 3};
    s.parent->thresholds = {0, 1, 2, 3};
    s.parent->flags = {0, 0, 0};
    ASSERT_TRUE(s.run());
    dg_param* frame = nullptr;
    tq_paramh_fill* h = open_panel(shown.frame, s.fill, frame);
    ASSERT_NE(h, nullptr);

    wxListBox* list = h->page_list();
    ASSERT_EQ(list->GetCount(), 8u);
    EXPECT_EQ(list->GetString(0), kel_wx_catalogue_text("uid_tqfil_color_pan"));
    EXPECT_EQ(list->GetString(1), "Qualities");
    EXPECT_EQ(list->GetString(3), "    Texts");
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_TRUE(h->page(0)->IsShown());
    EXPECT_FALSE(h->page(1)->IsShown());
    select_page(h, 1);
    EXPECT_FALSE(h->page(0)->IsShown());
    EXPECT_TRUE(h->page(1)->IsShown());
    // Quantified input: the qualities page is off, the palettes on.
    EXPECT_FALSE(control<wxWindow>(h, tq_fill_count)->IsEnabled());
    EXPECT_FALSE(control<wxWindow>(h, tq_fill_quality_grid)->IsEnabled());
    EXPECT_TRUE(control<wxWindow>(h, tq_fill_ramps)->IsEnabled());
    EXPECT_EQ(h->colour_strip->get_count(), 3);
    EXPECT_EQ(h->quality_strip->get_count(), 3);
    EXPECT_EQ(h->quality_grid->GetNumberRows(), 3);
    EXPECT_GE(h->quality_grid->GetColSize(1), 1);

    // The caption's controls follow its check box.
    select_page(h, 2);
    tick(h, 10023, false);
    EXPECT_FALSE(control<wxWindow>(h, 10027)->IsEnabled());
    tick(h, 10023, true);
    EXPECT_TRUE(control<wxWindow>(h, 10027)->IsEnabled());

    // Every failed check shows its own box; nothing is applied.
    control<wxTextCtrl>(h, tq_fill_thickness)->ChangeValue("");
    control<wxTextCtrl>(h, 10030)->ChangeValue("2.5");
    {
        message_answerer answers(wxID_OK);
        EXPECT_FALSE(h->validate());
        EXPECT_EQ(answers.messages,
                  (std::vector<std::string>{"Stroke thickness should be a number",
                                            "Precision before the decimal point should be between 1 and 10"}));
        EXPECT_EQ(answers.captions, (std::vector<std::string>{"Message", "Message"}));
    }
    frame->Destroy();
    settle(50);

    // Without classified input the count reshapes the list at once, as
    // GTK's missing spin event is made up for.
    fill_setup none;
    for (const kel_color* c : {kel_color_red, kel_color_green}) none.add_fill(c);
    h = open_panel(shown.frame, none.fill, frame);
    ASSERT_NE(h, nullptr);
    h->set_quality_count(4);
    EXPECT_EQ(h->quality_grid->GetNumberRows(), 4);
    EXPECT_EQ(h->colour_strip->get_count(), 4);
    EXPECT_EQ(h->quality_strip->get_count(), 4);
    EXPECT_EQ(h->working_tree->find_child_named("fill_list")->child_count(), 4u);
    frame->Destroy();
    settle(50);
}

// With the automatic palette on, the colour strip shows the module's fills
// as they stand (a middle class a step off the blue ramp's grading), not a
// regrade of them.
TEST(FillPanelWindow, TheAutomaticStripShowsTheLoadedFillsAsTheyStand) {
    shown_frame shown(wxSize(300, 200));
    shown.show();
    fill_setup s;
    s.parent->ids = {"a", "b", "c"};
    s.parent->classes = {1, 2, 3};
    s.parent->thresholds = {0, 1, 2, 3};
    s.parent->flags = {0, 0, 0};
    s.fill->auto_palette = true;
    ASSERT_TRUE(s.run());
    tq_strip_model blues;
    blues.set_count(3);
    tq_make_colour_palette(1, blues);
    const kel_color* middle = blues.entry(2)->color;
    const std::vector<const kel_color*> loaded = {blues.entry(1)->color,
                                                  kel_color_pool_get_rgb(middle->red, middle->green + 1, middle->blue),
                                                  blues.entry(3)->color};
    s.fill->clear_fills();
    for (const kel_color* c : loaded) ASSERT_NO_FATAL_FAILURE(s.add_fill(c));
    dg_param* frame = nullptr;
    tq_paramh_fill* h = open_panel(shown.frame, s.fill, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(control<wxCheckBox>(h, tq_fill_auto_palette)->GetValue());
    ASSERT_EQ(h->colour_strip->get_count(), 3);
    for (std::uint16_t i = 1; i <= 3; ++i) EXPECT_EQ(h->colour_strip->get_fill(i)->color, loaded[i - 1]) << i;
    frame->Destroy();
    settle(50);
}

// Births of 1974 -> Jenks, 5 classes -> filling -> Displaying, on a worker.
struct county_page_diagram : area_screens::worker_diagram {
    tq_mod_fill* fill = nullptr;
    tq_mod_export* page = nullptr;

    county_page_diagram() {
        dg_mod_group* g = thread->group();
        auto* quant = county_births_in_jenks_classes(g);
        fill = make_in<tq_mod_fill>(g);
        page = make_in<tq_mod_export>(g);
        EXPECT_TRUE(quant && quant->link_child(fill) && fill->link_child(page));
    }
};

TEST(FillPanelWindow, BluePaletteWithoutStrokeAndATitleRecomputeTheCountiesPage) {
    shown_frame shown(wxSize(720, 460), "page");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    county_page_diagram d;
    d.page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    // A dashed outline the panel must keep.
    d.fill->has_stroke = true;
    d.fill->stroke()->add_length(3.0f);
    d.fill->stroke()->add_length(1.0f);
    d.run_all();
    ASSERT_TRUE(d.fill->is_done() && d.page->is_done());

    ASSERT_TRUE(d.idle());
    dg_param* frame = nullptr;
    tq_paramh_fill* h = open_panel(shown.frame, d.fill, frame);
    ASSERT_NE(h, nullptr);
    // The module's default blues: the ramps' choice names them, the other
    // choices stay empty.
    EXPECT_EQ(control<wxComboBox>(h, tq_fill_ramps)->GetStringSelection(), "Blue palette");
    for (int id : {tq_fill_hatch_lines, tq_fill_hatch_points, tq_fill_multicolours}) {
        EXPECT_EQ(control<wxComboBox>(h, id)->GetSelection(), wxNOT_FOUND) << id;
        EXPECT_EQ(control<wxComboBox>(h, id)->GetValue(), "") << id;
    }
    choose(h, tq_fill_ramps, 0);  // "Gray palette"
    EXPECT_EQ(control<wxComboBox>(h, tq_fill_ramps)->GetStringSelection(), "Gray palette");
    choose(h, tq_fill_hatch_lines, 1);
    EXPECT_EQ(control<wxComboBox>(h, tq_fill_ramps)->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(control<wxComboBox>(h, tq_fill_ramps)->GetValue(), "");
    EXPECT_EQ(control<wxComboBox>(h, tq_fill_hatch_lines)->GetSelection(), 1);
    choose(h, tq_fill_ramps, 1);  // "Blue palette"
    EXPECT_EQ(control<wxComboBox>(h, tq_fill_hatch_lines)->GetValue(), "");
    EXPECT_EQ(control<wxComboBox>(h, tq_fill_ramps)->GetStringSelection(), "Blue palette");
    tick(h, tq_fill_has_stroke, false);
    EXPECT_FALSE(control<wxWindow>(h, tq_fill_thickness)->IsEnabled());
    tick(h, 10023, true);
    control<wxTextCtrl>(h, 10027)->ChangeValue("Births 1974, blues");
    select_page(h, 0);
    {
        // The colour strip shows the ramp's lightest and darkest blues.
        screenshot shot("fill_panel_window");
        ASSERT_TRUE(shot.ok());
        const wxSize strip = h->colour_strip->GetClientSize();
        const wxRect all(0, 0, strip.x, strip.y);
        for (const kel_color* c : {tq_hsl_colour(240, 247, 255), tq_hsl_colour(240, 25, 255)})
            EXPECT_GT(shot.count(h->colour_strip, all, wxColour(c->red, c->green, c->blue)), 100);
    }
    h->on_ok();  // no diagram icon: validates, applies and closes
    settle(100);
    d.new_parameters(d.fill);
    ASSERT_TRUE(d.fill->is_done() && d.page->is_done());

    // Five blues from light to dark, no outline, the title, the dash kept.
    tq_strip_model blues;
    blues.set_count(5);
    tq_make_colour_palette(1, blues);
    std::vector<const kel_color*> wanted, got;
    for (std::uint16_t i = 1; i <= 5; ++i) wanted.push_back(blues.entry(i)->color);
    for (const kel_gfill* f : kel_list_view<kel_gfill>(d.fill->fill_list())) got.push_back(f->color);
    EXPECT_EQ(got, wanted);
    EXPECT_EQ(wanted.front(), tq_hsl_colour(240, 247, 255));
    EXPECT_EQ(wanted.back(), tq_hsl_colour(240, 25, 255));
    EXPECT_FALSE(d.fill->has_stroke);
    EXPECT_TRUE(d.fill->show_caption);
    EXPECT_EQ(utf8(d.fill->title()), "Births 1974, blues");
    EXPECT_TRUE(d.fill->stroke()->has_dash);
    EXPECT_EQ(d.fill->stroke()->length_count(), 2u);
    std::set<const kel_color*> drawn;
    for (kel_vect_object* o : *d.fill->map_drawing()) drawn.insert(o->get_fill_color()->color);
    EXPECT_EQ(drawn.size(), 5u);
    for (const kel_gfill* f : kel_list_view<kel_gfill>(d.fill->fill_list())) EXPECT_TRUE(drawn.count(f->color));

    // The page on the screen against its raster export.
    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, "fill_panel_counties"));

    // Reopened, the window shows the choices made.
    ASSERT_TRUE(d.idle());
    h = open_panel(shown.frame, d.fill, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(control<wxCheckBox>(h, tq_fill_auto_palette)->GetValue());
    EXPECT_FALSE(control<wxCheckBox>(h, tq_fill_has_stroke)->GetValue());
    EXPECT_TRUE(control<wxCheckBox>(h, 10023)->GetValue());
    EXPECT_EQ(control<wxTextCtrl>(h, 10027)->GetValue(), "Births 1974, blues");
    ASSERT_EQ(h->colour_strip->get_count(), 5);
    EXPECT_EQ(h->colour_strip->get_fill(1)->color, wanted.front());
    EXPECT_EQ(h->colour_strip->get_fill(5)->color, wanted.back());
    EXPECT_EQ(control<wxComboBox>(h, tq_fill_ramps)->GetStringSelection(), "Blue palette");
    frame->Destroy();
    settle(50);
    d.page->set_view(nullptr);
}

}  // namespace

}  // namespace param_fill_gui_test

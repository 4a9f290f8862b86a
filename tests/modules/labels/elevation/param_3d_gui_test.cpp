// The 3D elevation panel in its parameter window on the virtual display,
// driven by the events its controls raise: its eleven pages (each id once,
// the sub-page titles indented, every label translated), the label font
// dialog (OK writes at once, Cancel nothing), and the counties' births of
// 1974 raised as prisms in five Jenks classes, turned to teta 45 and phi
// 30 by OK, recomputed on the diagram's worker, whose page shown in a map
// view matches its raster export; reopened, the window shows the new view
// and the automatic ray the module computed.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/graphics/font_catalogue.h"
#include "base/tree/data_tree.h"
#include "engine/gui/param_window.h"
#include "geometry/screen/window_fit.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/tree_values.h"
#include "modules/labels/elevation/mod_3d.h"
#include "modules/labels/elevation/param_3d.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/area_screens.h"
#include "tests/support/window_faults.h"
#include "tests/widgets/fonts/test_fonts.h"
#include "view/map_view/wxdom.h"
#include "widgets/fonts/font_chooser.h"

namespace param_3d_gui_test {

namespace {

using namespace widgets_test;

tq_paramh_3d* open_panel(wxWindow* parent, dg_mod_gen* module, dg_param*& frame) {
    return area_screens::open_panel<tq_param_3d, tq_paramh_3d>(parent, module, frame);
}

using area_screens::select_page;

// Every window under w, w included.
void walk(wxWindow* w, const std::function<void(wxWindow*)>& visit) {
    visit(w);
    for (wxWindow* child : w->GetChildren()) walk(child, visit);
}

int windows_with_id(wxWindow* top, int id) {
    int n = 0;
    walk(top, [&](wxWindow* w) { n += w->GetId() == id; });
    return n;
}

// The labels still showing a message key.
std::vector<std::string> untranslated(wxWindow* top) {
    std::vector<std::string> keys;
    walk(top, [&](wxWindow* w) {
        std::vector<wxString> labels = {w->GetLabel()};
        if (auto* box = dynamic_cast<wxRadioBox*>(w))
            for (unsigned i = 0; i < box->GetCount(); ++i) labels.push_back(box->GetString(i));
        for (const wxString& label : labels)
            if (label.StartsWith("uid_")) keys.push_back(label.utf8_string());
    });
    return keys;
}

// counties -> births -> Jenks classes, births and classes -> elevation ->
// Displaying, on a worker.
struct county_prisms : area_screens::worker_diagram {
    tq_mod_3d* scene = nullptr;
    tq_mod_export* page = nullptr;
    county_prisms() {
        dg_mod_group* g = thread->group();
        auto* counties = make_in<county_map>(g);
        auto* births = make_in<county_indicator>(g, "BIR74");
        auto* quant = make_in<tq_mod_quant>(g);
        scene = make_in<tq_mod_3d>(g);
        page = make_in<tq_mod_export>(g);
        EXPECT_TRUE(counties && births && quant && scene && page);
        quant->set_quant_type(tq_quant_method::jenks);
        quant->set_class_nb(5);
        EXPECT_TRUE(counties->link_child(births) && births->link_child(quant) && births->link_child(scene) &&
                    quant->link_child(scene) && scene->link_child(page));
    }
};

// The corners of the scene's polygons, in drawing order.
std::vector<double> drawn_corners(const tq_mod_3d& m) {
    std::vector<double> out;
    for (const kel_vect_object* o : *m.map_drawing()) {
        const kel_bounds& b = o->bounds;
        out.insert(out.end(), {b.min.x, b.min.y, b.max.x, b.max.y});
    }
    return out;
}

}  // namespace

TEST(ElevationPanelWindow, PagesLabelFontAndOkTurnsThePrisms) {
    // First: the faces the panel remembers belong to this catalogue.
    test_font_catalogue fonts;
    shown_frame shown(wxSize(900, 560), "prisms");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    county_prisms d;
    d.page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    d.run_all();
    ASSERT_TRUE(d.scene->is_done() && d.page->is_done());
    ASSERT_TRUE(d.scene->has_quant());
    ASSERT_FALSE(d.scene->has_square());
    const std::vector<double> before = drawn_corners(*d.scene);
    ASSERT_GT(before.size(), 300u);
    ASSERT_TRUE(d.idle());

    dg_param* frame = nullptr;
    tq_paramh_3d* h = open_panel(shown.frame, d.scene, frame);
    ASSERT_NE(h, nullptr);
    kel_wxwin_fit_window(frame);

    // Pages: each id once, titles in order, sub-pages indented.
    wxListBox* list = h->page_list();
    const std::vector<std::string> titles = {"Parameters", "    Sizes",   "    Values",      "Colors",
                                             "    Values", "Caption",     "    Texts",       "    Font",
                                             "    Sizes",  "    Classes", "    Presentation"};
    ASSERT_EQ(list->GetCount(), titles.size());
    const int page_ids[] = {10002, 10007, 10017, 10024, 10033, 10039, 10042, 10056, 10058, 10063, 10067};
    for (unsigned i = 0; i < list->GetCount(); ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(list->GetString(i).utf8_string(), titles[i]);
        EXPECT_EQ(windows_with_id(frame, page_ids[i]), 1);
        select_page(h, int(i));
        std::string faults;
        for (const std::string& fault : test_gui::window_faults(frame, kel_wxwin_work_area(frame)))
            faults += fault + "\n";
        EXPECT_EQ(faults, "");
    }
    for (int id = 10003; id <= 10068; ++id) {
        if (id >= 10014 && id <= 10016) continue;  // ids no control takes
        EXPECT_LE(windows_with_id(frame, id), 1) << id;
    }
    EXPECT_EQ(untranslated(frame), std::vector<std::string>{});
    // Without a square grid the labels are off and disabled; the caption
    // is there.
    EXPECT_FALSE(h->has_label->GetValue());
    EXPECT_FALSE(h->has_label->IsEnabled());
    EXPECT_FALSE(h->label_font->IsEnabled());
    EXPECT_TRUE(h->legend.show_caption->IsEnabled());
    EXPECT_EQ(h->legend.strings_grid->GetNumberRows(), 5);
    EXPECT_EQ(h->legend.strings_grid->GetCellValue(4, 0), "Class Nb 5");
    EXPECT_EQ(h->label_sample->GetValue(), "Value");

    // The label font dialog: Cancel leaves the tree, OK writes at once.
    if (fonts.ready()) {
        kel_font_info* bold = kel_font_find("family:DejaVu Sans-face:Bold");
        ASSERT_NE(bold, nullptr);
        std::string stored;
        ASSERT_TRUE(tq_read_text(h->working_tree.get(), "label_font", stored));
        {
            dialog_answerer cancel([&](wxDialog* dialog) {
                if (auto* dial = dynamic_cast<kel_fontsel_dial*>(dialog)) dial->panel()->select_font(bold);
                dialog->EndModal(wxID_CANCEL);
            });
            h->choose_label_font();
            EXPECT_EQ(cancel.shown, 1);
        }
        std::string font;
        ASSERT_TRUE(tq_read_text(h->working_tree.get(), "label_font", font));
        EXPECT_EQ(font, stored);
        {
            dialog_answerer ok([&](wxDialog* dialog) {
                auto* dial = dynamic_cast<kel_fontsel_dial*>(dialog);
                ASSERT_NE(dial, nullptr);
                EXPECT_EQ(dialog->GetTitle(), "Choose the font");
                dial->panel()->select_font(bold);
                dialog->EndModal(wxID_OK);
            });
            h->choose_label_font();
            EXPECT_EQ(ok.shown, 1);
        }
        ASSERT_TRUE(tq_read_text(h->working_tree.get(), "label_font", font));
        EXPECT_EQ(font, bold->descriptor.to_utf8()) << "written before any apply";
    }

    // A teta out of range is refused with its message.
    select_page(h, 0);
    h->teta->ChangeValue("95");
    {
        message_answerer answers(wxID_OK);
        EXPECT_FALSE(h->validate());
        EXPECT_EQ(answers.messages, (std::vector<std::string>{"Angle theta should be between -90 and 90 degrees"}));
        EXPECT_EQ(answers.captions, (std::vector<std::string>{"Message"}));
    }
    h->teta->ChangeValue("45");
    h->phi->ChangeValue("30");
    { screenshot shot("elevation_panel_view"); }

    h->on_ok();
    settle(100);
    d.new_parameters(d.scene);
    ASSERT_TRUE(d.scene->is_done() && d.page->is_done());
    EXPECT_DOUBLE_EQ(d.scene->space()->teta, 45);
    EXPECT_DOUBLE_EQ(d.scene->space()->phi, 30);
    EXPECT_NE(drawn_corners(*d.scene), before) << "the scene did not turn";
    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, "elevation_panel_prisms"));

    // Reopened: the view as typed and the ray the module computed.
    ASSERT_TRUE(d.idle());
    h = open_panel(shown.frame, d.scene, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->teta->GetValue(), "45");
    EXPECT_EQ(h->phi->GetValue(), "30");
    EXPECT_TRUE(h->auto_ray->GetValue());
    EXPECT_EQ(h->ray->GetValue().utf8_string(), tq_short_number(d.scene->space()->ray));
    EXPECT_FALSE(h->ray->IsEnabled());
    frame->Destroy();
    settle(50);
    d.page->set_view(nullptr);
}

}  // namespace param_3d_gui_test

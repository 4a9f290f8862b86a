// The page-composition panel in its parameter window on the virtual
// display, over the counties of North Carolina classified (Jenks, 5
// classes) and drawn by two fillings, blues and reds, on one Displaying
// module composed by the diagram's worker. With the pointer: the top row of
// the layers list dragged to the bottom and applied makes its module the
// first input, the page shows the other filling on top and the reload
// lists the rows as the user left them; a row unticked and applied hides
// its filling's layers. The four pages are shot for the eye, and the
// rules follow the display boxes as they are clicked.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/containers/table.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "engine/group/diagram_thread.h"
#include "engine/gui/param_window.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/page/param_draw.h"
#include "modules/area/prj/tree_values.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/widgets/fonts/test_fonts.h"
#include "view/map_view/wxdom.h"
#include "widgets/fonts/font_chooser.h"

namespace param_draw_gui_test {

namespace {

using namespace widgets_test;

// Counties -> births -> Jenks -> blues and reds -> page.
struct two_fillings_page : area_screens::worker_diagram {
    tq_mod_fill* blues = nullptr;
    tq_mod_fill* reds = nullptr;
    tq_mod_export* page = nullptr;

    two_fillings_page() {
        dg_mod_group* g = thread->group();
        auto* quant = county_births_in_jenks_classes(g);
        blues = make_in<tq_mod_fill>(g);
        reds = make_in<tq_mod_fill>(g);
        page = make_in<tq_mod_export>(g);
        kel_string blue_name("Blues"), red_name("Reds");
        EXPECT_TRUE(blues->set_name(&blue_name) && reds->set_name(&red_name));
        EXPECT_TRUE(quant && quant->link_child(blues) && quant->link_child(reds) && blues->link_child(page) &&
                    reds->link_child(page));
        reds->auto_palette = false;
    }
    std::vector<const dg_mod_gen*> inputs() const {
        std::vector<const dg_mod_gen*> out;
        for (dg_mod_gen* parent : page->parent_modules()) out.push_back(parent);
        return out;
    }
};

std::vector<wxColour> colours_of(tq_mod_fill* fill) {
    std::vector<wxColour> out;
    for (const kel_gfill* f : kel_list_view<kel_gfill>(fill->fill_list()))
        out.emplace_back(f->color->red, f->color->green, f->color->blue);
    return out;
}

// Pixels of the colours over the map, left of the legends.
int pixels_of(const screenshot& shot, const wxWindow* window, const std::vector<wxColour>& colours) {
    const wxSize size = window->GetClientSize();
    int n = 0;
    for (const wxColour& c : colours) n += shot.count(window, wxRect(0, 0, size.x * 6 / 10, size.y), c);
    return n;
}

std::vector<std::string> row_texts(const kel_listdrop* list) {
    std::vector<std::string> out;
    for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i).ToStdString());
    return out;
}

wxPoint row_point(const kel_listdrop* list, long row, int dy = 0) {
    wxRect r;
    EXPECT_TRUE(list->GetItemRect(row - 1, r));
    return wxPoint(40, r.y + r.height / 2 + dy);
}

void drag_row(kel_listdrop* list, const wxPoint& from, const wxPoint& to) {
    drag_in_steps(list->rows_window(), from, to);
}

void click_row(kel_listdrop* list, long row) {
    pointer mouse;
    mouse.move_to(list->rows_window(), row_point(list, row));
    mouse.press();
    mouse.release();
    settle(450);
}

bool enabled(wxWindow* panel, int id) {
    wxWindow* w = wxWindow::FindWindowById(id, panel);
    return w && w->IsThisEnabled();
}

TEST(DrawPanelWindow, LayerOrderAndShownFlagsFromTheListReachThePage) {
    shown_frame shown(wxSize(640, 420), "page");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    two_fillings_page d;
    d.page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    d.run_all();
    ASSERT_TRUE(d.reds->is_done());
    // The reds: five shades of red from light to dark.
    std::uint8_t shade = 230;
    for (kel_gfill* f : kel_list_view<kel_gfill>(d.reds->fill_list())) {
        f->color = kel_color_pool_get_rgb(255, shade, shade);
        shade = static_cast<std::uint8_t>(shade - 50);
    }
    d.new_parameters(d.reds);
    ASSERT_TRUE(d.blues->is_done() && d.reds->is_done() && d.page->is_done());
    const std::vector<wxColour> blue = colours_of(d.blues), red = colours_of(d.reds);
    ASSERT_EQ(blue.size(), 5u);
    ASSERT_EQ(red.size(), 5u);
    canvas->zoom_to_fit_window();
    canvas->Refresh();
    {
        // The last input is drawn on top: reds.
        screenshot shot("draw_panel_page_reds_on_top");
        ASSERT_TRUE(shot.ok());
        EXPECT_GT(pixels_of(shot, canvas, red), 5000);
    }

    ASSERT_TRUE(d.idle());
    auto* frame = new dg_param(nullptr, shown.frame);
    dg_panel* panel = dg_make_panel<tq_param_draw>(frame, d.page, nullptr);
    ASSERT_NE(panel, nullptr);
    frame->SetPosition(wxPoint(660, 10));
    frame->Show();
    settle(200);
    auto* h = dynamic_cast<tq_paramh_draw*>(panel->handler.get());
    ASSERT_NE(h, nullptr);
    auto* book = dynamic_cast<wxNotebook*>(wxWindow::FindWindowById(tq_draw_notebook, panel));
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->GetPageCount(), 4u);
    EXPECT_EQ(book->GetPageText(0), "Values");
    EXPECT_EQ(book->GetPageText(3), "Layers");
    // Only the title is displayed in a new page: its controls alone.
    EXPECT_TRUE(enabled(panel, tq_draw_map_title));
    EXPECT_FALSE(enabled(panel, tq_draw_scale_value));
    EXPECT_FALSE(enabled(panel, tq_draw_form2));
    area_screens::tick_box(panel, tq_draw_display_scale, true);
    EXPECT_TRUE(enabled(panel, tq_draw_scale_value));
    EXPECT_TRUE(enabled(panel, tq_draw_form2));
    EXPECT_FALSE(enabled(panel, tq_draw_invert)) << "form 1 has no colours to invert";
    area_screens::tick_box(panel, tq_draw_display_scale, false);
    for (int page = 0; page < 4; ++page) {
        book->SetSelection(static_cast<size_t>(page));
        settle(150);
        screenshot("draw_panel_page_" + std::to_string(page + 1));
    }

    // The records last to first: reds on top of the list.
    kel_listdrop* list = h->layers();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(row_texts(list), (std::vector<std::string>{"Reds", "Blues"}));
    EXPECT_TRUE(list->is_checked(1) && list->is_checked(2));
    drag_row(list, row_point(list, 1), row_point(list, 2, 3));
    EXPECT_EQ(row_texts(list), (std::vector<std::string>{"Blues", "Reds"}));
    screenshot("draw_panel_layers_dragged");

    ASSERT_TRUE(h->validate());
    h->apply_parameters();
    EXPECT_TRUE(h->changed);
    d.new_parameters(d.page);
    ASSERT_TRUE(d.page->is_done());
    EXPECT_EQ(d.inputs(), (std::vector<const dg_mod_gen*>{d.reds, d.blues}));
    h->load_parameters();
    EXPECT_EQ(row_texts(list), (std::vector<std::string>{"Blues", "Reds"}));
    canvas->Refresh();
    {
        screenshot shot("draw_panel_page_blues_on_top");
        ASSERT_TRUE(shot.ok());
        EXPECT_GT(pixels_of(shot, canvas, blue), 5000);
        EXPECT_LT(pixels_of(shot, canvas, red), 50);
    }

    // The blues unticked: their layers hidden, the reds show again.
    click_row(list, 1);
    EXPECT_FALSE(list->is_checked(1));
    ASSERT_TRUE(h->validate());
    h->apply_parameters();
    d.new_parameters(d.page);
    ASSERT_TRUE(d.page->is_done());
    const tq_layer* hidden = d.page->find_record(d.blues);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->visible);
    h->load_parameters();
    EXPECT_EQ(row_texts(list), (std::vector<std::string>{"Blues", "Reds"}));
    EXPECT_FALSE(list->is_checked(1));
    EXPECT_TRUE(list->is_checked(2));
    canvas->Refresh();
    {
        screenshot shot("draw_panel_page_blues_hidden");
        ASSERT_TRUE(shot.ok());
        EXPECT_LT(pixels_of(shot, canvas, blue), 50);
        EXPECT_GT(pixels_of(shot, canvas, red), 5000);
    }
    // Every font button names the font its key holds.
    for (const int id : {tq_draw_title_font, tq_draw_scale_font, tq_draw_comment_font, tq_draw_orientation_font})
        EXPECT_FALSE(wxWindow::FindWindowById(id, panel)->GetLabel().empty()) << id;
    frame->Close(true);
    settle(100);
}

// The font choice: the title's button opens the font dialog over the
// parameter window; Cancel changes nothing; OK with a face and a colour
// shows the face on the button and writes the title's font key at once,
// the colour reaching the module at apply.
TEST(DrawPanelWindow, TheFontDialogWritesTheFontKeyAtOnce) {
    test_font_catalogue fonts;
    if (!fonts.ready()) GTEST_SKIP() << "fonts-liberation or fonts-dejavu missing";
    kel_font_info* sans = kel_font_find("family:Arial-face:medium-size:12");
    kel_font_info* serif = kel_font_find("family:DejaVu Sans-face:Bold");
    ASSERT_TRUE(sans && serif);

    owned_group g;
    auto* page = make_in<tq_mod_export>(g.get());
    shown_frame shown(wxSize(200, 100), "fonts");
    shown.show();
    auto* frame = new dg_param(nullptr, shown.frame);
    dg_panel* panel = dg_make_panel<tq_param_draw>(frame, page, nullptr);
    ASSERT_NE(panel, nullptr);
    frame->Show();
    settle(200);
    auto* h = dynamic_cast<tq_paramh_draw*>(panel->handler.get());
    ASSERT_NE(h, nullptr);
    auto* button = dynamic_cast<wxButton*>(wxWindow::FindWindowById(tq_draw_title_font, panel));
    ASSERT_NE(button, nullptr);
    // "Arial" is shown as the face that stands for it here.
    EXPECT_EQ(button->GetLabel(), kel_fontsel_face_label(sans));
    const auto title_font = [&] {
        std::string value;
        EXPECT_TRUE(tq_read_text(h->working_tree.get(), "drw_title_font", value));
        return value;
    };
    const std::string stored = title_font();

    {
        dialog_answerer cancel([](wxDialog* d) { d->EndModal(wxID_CANCEL); });
        h->choose_title_font();
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_EQ(title_font(), stored);
    EXPECT_EQ(button->GetLabel(), kel_fontsel_face_label(sans));

    const kel_color* red = kel_color_pool_get_rgb(200, 0, 0);
    {
        dialog_answerer ok([&](wxDialog* d) {
            auto* dial = dynamic_cast<kel_fontsel_dial*>(d);
            ASSERT_NE(dial, nullptr);
            EXPECT_EQ(dial->panel()->current_face(), sans);
            dial->panel()->select_font(serif);
            dial->panel()->set_text_colour(red);
            EXPECT_EQ(d->GetTitle(), "Choose the font");
            screenshot("draw_panel_font_dialog");
            d->EndModal(wxID_OK);
        });
        h->choose_title_font();
        EXPECT_EQ(ok.shown, 1);
    }
    EXPECT_EQ(title_font(), serif->descriptor.to_utf8()) << "written before any apply";
    EXPECT_EQ(button->GetLabel(), kel_fontsel_face_label(serif));
    EXPECT_EQ(button->GetForegroundColour(), wxColour(200, 0, 0));
    if (auto* book = dynamic_cast<wxNotebook*>(wxWindow::FindWindowById(tq_draw_notebook, panel)))
        book->SetSelection(2);
    screenshot("draw_panel_font_chosen");
    h->apply_parameters();
    EXPECT_EQ(page->title_color.color, red);
    EXPECT_EQ(page->title_font.to_utf8(), serif->descriptor.to_utf8());
    frame->Close(true);
    settle(100);
}

}  // namespace

}  // namespace param_draw_gui_test

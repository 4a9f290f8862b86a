// The qualitative-symbol panel in its parameter window on the virtual
// display, driven by the events its controls raise: the world's countries
// with their continent joined as qualitative data, the continents imported
// into the class table, a text symbol with its font and a library picture
// chosen, recomputed on the diagram's worker and shown on the page beside
// its raster export; the class strip kept level with the rows when the
// table scrolls.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <filesystem>

// First: its view helpers call utf8 before the tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "engine/factory/module_factory.h"
#include "engine/group/diagram_thread.h"
#include "engine/group/mod_group.h"
#include "engine/gui/param_window.h"
#include "geometry/screen/wx_text.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/symbols/mod_symbqual.h"
#include "modules/symbols/param_symbqual.h"
#include "tests/modules/area/area_screens.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"
#include "view/map_view/wxdom.h"
#include "widgets/colour/palette_grid.h"

namespace param_symbqual_gui_test {

namespace {

using namespace widgets_test;

tq_paramh_symbqual* open_panel(wxWindow* parent, dg_mod_gen* module, dg_param*& frame) {
    return area_screens::open_panel<tq_param_symbqual, tq_paramh_symbqual>(parent, module, frame);
}

// The user folder points at a scratch folder holding the test library
// ("symbols": a.png, B.JPG, c.gif) while it lives.
struct library_folder {
    scratch_folder folder;
    kel_owned<kel_path> previous{kel_get_user_folder()};
    library_folder() {
        kel_path user;
        EXPECT_TRUE(user.set_native_text(folder.path().c_str()));
        kel_set_user_folder(&user);
        std::filesystem::create_directories(folder.file("symbols"));
        for (const char* name : {"a.png", "B.JPG", "c.gif"})
            std::filesystem::copy_file(ostrel_test::fixture_file(std::string("modules/symbols/library/") + name),
                                       folder.file(std::string("symbols/") + name));
    }
    ~library_folder() { kel_set_user_folder(previous.get()); }
    // The cell text of a library picture.
    std::string cell(const std::string& name) const {
        kel_path p;
        EXPECT_TRUE(p.set_native_text(folder.file("symbols/" + name).c_str()));
        return p.get_utf8_text();
    }
};

kel_owned<kel_path> native(const std::string& file) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(file.c_str())) p.reset();
    return p;
}

// world110 -> continent (qualitative) -> qualitative symbols -> Displaying,
// on a worker.
struct continent_page_diagram : area_screens::worker_diagram {
    tq_mod_symbqual* symb = nullptr;
    tq_mod_export* page = nullptr;

    continent_page_diagram() {
        dg_mod_group* g = thread->group();
        tq_mod_builder& builder = ostrel_test::factory();
        g->set_builder(&builder);
        auto* map = dynamic_cast<tq_mod_map*>(builder.create_module(dg_family::map, dg_module_type::none, g, nullptr));
        symb = dynamic_cast<tq_mod_symbqual*>(
            builder.create_module(dg_family::representation, dg_module_type::qualitative_symbols, g, nullptr));
        auto* dat = dynamic_cast<tq_mod_dat*>(builder.create_module(dg_family::data, dg_module_type::none, g, nullptr));
        page = make_in<tq_mod_export>(g);
        if (!(map && symb && dat && page)) {
            ADD_FAILURE();
            return;
        }
        map->set_path(native(ostrel_test::fixture_file("world110/world110.shp")).get(), true, nullptr);
        EXPECT_TRUE(map->can_feed(dat) && map->link_child(dat));
        dat->set_output_type(dg_data_type::qualitative);
        dat->set_file_path(native(ostrel_test::fixture_file("world110/world110_indicators.txt")).get(), true, nullptr);
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = 2;
        EXPECT_TRUE(dat->can_feed(symb) && dat->link_child(symb));
        EXPECT_TRUE(symb->link_child(page));
    }
};

// A cell of the class table set as its editor would, and the change the
// grid then announces.
void edit_cell(tq_paramh_symbqual* h, int row, tq_symbqual_column column, const std::string& text) {
    const int c = static_cast<int>(column);
    h->table->SetCellValue(row, c, wxString::FromUTF8(text));
    wxGridEvent changed(h->table->GetId(), wxEVT_GRID_CELL_CHANGED, h->table, row, c);
    h->table->GetEventHandler()->ProcessEvent(changed);
}

// The strip's colour level with the middle of a table row, as the screen
// shows both.
wxColour strip_colour_beside(tq_paramh_symbqual* h, const screenshot& shot, int row) {
    wxGrid* g = h->table;
    const wxRect cell = g->CellToRect(row, 0);
    // Above the middle and near the left edge: the entry's number is
    // drawn in its lower part.
    const wxPoint in_grid = g->CalcScrolledPosition(wxPoint(1, cell.y + cell.height / 3));
    const wxPoint on_screen = g->GetGridWindow()->ClientToScreen(in_grid);
    wxPoint in_strip = h->strip->ScreenToClient(on_screen);
    in_strip.x = 3;
    return shot.at(h->strip, in_strip);
}

wxColour entry_colour(tq_paramh_symbqual* h, std::uint16_t entry) {
    kel_owned<kel_gfill> fill = h->strip->get_fill(entry);
    return fill && fill->color ? wxColour(fill->color->red, fill->color->green, fill->color->blue) : wxNullColour;
}

TEST(SymbqualPanelWindow, ContinentsWithATextAndAPictureRecomputeTheWorldPage) {
    library_folder library;
    shown_frame shown(wxSize(720, 460), "page");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    continent_page_diagram d;
    ASSERT_NE(d.symb, nullptr);
    d.page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    d.run_all();
    ASSERT_TRUE(d.symb->is_done() && d.page->is_done());
    const tq_symbqual_run& run = d.symb->last_run();
    ASSERT_GE(run.class_name_count, 6u);
    std::vector<std::string> continents;
    for (std::uint32_t i = 0; i < run.class_name_count; ++i) continents.push_back(run.class_names[i]->to_utf8());

    ASSERT_TRUE(d.idle());
    dg_param* frame = nullptr;
    tq_paramh_symbqual* h = open_panel(shown.frame, d.symb, frame);
    ASSERT_NE(h, nullptr);
    wxListBox* list = h->page_list();
    std::vector<std::string> titles;
    for (unsigned i = 0; i < list->GetCount(); ++i) titles.push_back(kel_utf8_of(list->GetString(i)));
    EXPECT_EQ(titles, (std::vector<std::string>{"Parameters", "    Sizes", "    Colors", "Caption", "    Texts",
                                                "    Font", "    Sizes", "    Classes", "    Presentation"}));
    // A qualitative input: the count and the import are on.
    EXPECT_TRUE(h->count->IsEnabled());
    EXPECT_TRUE(h->import->IsEnabled());
    ASSERT_EQ(h->table->GetNumberCols(), 6);
    EXPECT_EQ(h->table->GetColLabelValue(2), "Symbols");

    // The import: one row per continent, in the module's order, also when
    // pressed again.
    for (int press = 0; press < 2; ++press) {
        wxCommandEvent clicked(wxEVT_BUTTON, tq_symbqual_import);
        clicked.SetEventObject(h->import);
        h->import->GetEventHandler()->ProcessEvent(clicked);
        ASSERT_EQ(h->table->GetNumberRows(), static_cast<int>(continents.size()));
        for (std::size_t r = 0; r < continents.size(); ++r)
            EXPECT_EQ(kel_utf8_of(h->table->GetCellValue(static_cast<int>(r), 1)), continents[r]) << r;
        EXPECT_EQ(h->strip->get_count(), continents.size());
        EXPECT_EQ(h->count->GetValue(), static_cast<int>(continents.size()));
    }
    // The caps hold where the labels leave room for them.
    for (int c : {1, 4, 5})
        EXPECT_LE(h->table->GetColSize(c), tq_symbqual_width_caps[static_cast<std::size_t>(c)]) << c;

    // Row 2 a text with its font, row 3 a library picture.
    edit_cell(h, 1, tq_symbqual_column::symbol, "Text");
    EXPECT_FALSE(h->table->IsReadOnly(1, 4));
    EXPECT_FALSE(h->table->IsReadOnly(1, 5));
    EXPECT_TRUE(h->table->IsReadOnly(1, 3));
    edit_cell(h, 1, tq_symbqual_column::text, "Ab");
    edit_cell(h, 1, tq_symbqual_column::font, "family:Liberation Serif-face:Bold-size:14");
    edit_cell(h, 2, tq_symbqual_column::symbol, "Image");
    EXPECT_FALSE(h->table->IsReadOnly(2, 3));
    EXPECT_TRUE(h->table->IsReadOnly(2, 4));
    edit_cell(h, 2, tq_symbqual_column::picture, library.cell("B.JPG"));

    h->on_ok();  // no diagram icon: validates, applies and closes
    settle(100);
    d.new_parameters(d.symb);
    ASSERT_TRUE(d.symb->is_done() && d.page->is_done());

    // The per-class lists as the table had them.
    ASSERT_EQ(d.symb->symbols.size(), continents.size());
    EXPECT_EQ(static_cast<std::int32_t>(d.symb->symbols[1]), -2);
    EXPECT_EQ(static_cast<std::int32_t>(d.symb->symbols[2]), -1);
    EXPECT_EQ(static_cast<std::int32_t>(d.symb->symbols[0]), 0);
    EXPECT_EQ(utf8(d.symb->symb_texts[1].get()), "Ab");
    if (kel_font_info* bold = kel_font_find("family:Liberation Serif-face:Bold")) {
        EXPECT_EQ(utf8(d.symb->symb_text_fonts[1].get()), bold->descriptor.to_utf8());
    }
    EXPECT_EQ(utf8(d.symb->name_symbols[2].get()), "B.JPG");
    ASSERT_EQ(d.symb->user_qual.size(), continents.size());
    for (std::size_t r = 0; r < continents.size(); ++r) EXPECT_EQ(utf8(d.symb->user_qual[r].get()), continents[r]);
    EXPECT_GT(d.symb->map_drawing()->count(), 0u);

    // The page on the screen against its raster export.
    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, "symbqual_panel_world"));
    d.page->set_view(nullptr);
}

TEST(SymbqualPanelWindow, CountScrollAndChecks) {
    library_folder library;
    shown_frame shown(wxSize(300, 200));
    shown.show();
    owned_group g;
    auto* symb = make_in<tq_mod_symbqual>(g.get());
    ASSERT_NE(symb, nullptr);
    dg_param* frame = nullptr;
    tq_paramh_symbqual* h = open_panel(shown.frame, symb, frame);
    ASSERT_NE(h, nullptr);
    // No input: the count is on, the import off.
    EXPECT_TRUE(h->count->IsEnabled());
    EXPECT_FALSE(h->import->IsEnabled());
    h->set_quality_count(3);
    ASSERT_EQ(h->table->GetNumberRows(), 3);
    EXPECT_EQ(h->strip->get_count(), 3);
    EXPECT_EQ(kel_utf8_of(h->table->GetCellValue(2, 0)), "Class Nb 3");
    EXPECT_EQ(kel_utf8_of(h->table->GetCellValue(2, 2)), "Circle");
    EXPECT_EQ(kel_utf8_of(h->table->GetCellValue(2, 3)), library.cell("a.png"));
    EXPECT_EQ(h->working_tree->find_child_named("fill_list")->child_count(), 3u);
    // Mend: every column's label and the class texts are whole, with room
    // on both sides (5 pixels, as the grid sizes its columns), so that no
    // text runs into the next.
    {
        constexpr int room = 2 * 5;
        wxClientDC dc(h->table->GetGridColLabelWindow());
        dc.SetFont(h->table->GetLabelFont());
        for (int c = 0; c < h->table->GetNumberCols(); ++c)
            EXPECT_GE(h->table->GetColSize(c), dc.GetTextExtent(h->table->GetColLabelValue(c)).GetWidth() + room) << c;
        dc.SetFont(h->table->GetDefaultCellFont());
        EXPECT_GE(h->table->GetColSize(0), dc.GetTextExtent(h->table->GetCellValue(2, 0)).GetWidth() + room);
    }
    // More rows than the table shows, scrolled by the user: the strip
    // stays level with the rows.
    h->set_quality_count(30);
    settle(100);
    h->table->SetFocus();
    for (int step = 0; step < 3; ++step) {
        wxScrollWinEvent down(wxEVT_SCROLLWIN_LINEDOWN, 0, wxVERTICAL);
        down.SetEventObject(h->table);
        h->table->GetEventHandler()->ProcessEvent(down);
    }
    settle(100);
    EXPECT_GT(h->table->scroll_position(), 0);
    {
        screenshot shot("symbqual_panel_scrolled");
        ASSERT_TRUE(shot.ok());
        const int first = h->table->GetFirstFullyVisibleRow();
        EXPECT_GT(first, 0);
        for (int r : {first, first + 1, first + 4}) {
            const auto entry = static_cast<std::uint16_t>(r + 1);
            EXPECT_EQ(strip_colour_beside(h, shot, r).GetAsString(), entry_colour(h, entry).GetAsString()) << r;
        }
    }
    h->set_quality_count(1);
    EXPECT_EQ(h->table->GetNumberRows(), 1);
    EXPECT_EQ(h->working_tree->find_child_named("lib_symbols")->child_count(), 1u);

    // Letters in the offset and the size: their messages, in order.
    h->offset_x->ChangeValue("1,5");
    h->offset_y->ChangeValue("y");
    h->size->ChangeValue("big");
    {
        message_answerer answers(wxID_OK);
        EXPECT_FALSE(h->validate());
        EXPECT_EQ(answers.messages,
                  (std::vector<std::string>{"Symbol offset should be a number", "Size should be a number"}));
    }
    frame->Destroy();
    settle(50);
}

}  // namespace

}  // namespace param_symbqual_gui_test

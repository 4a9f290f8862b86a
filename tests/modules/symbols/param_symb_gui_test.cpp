// The proportional-symbol panel in its parameter window on the virtual
// display, driven by the events its controls raise: its twelve pages, the
// library picture on its button, the checks of typed fields, and the
// world's countries (population, with the classes of their GDP) recomputed
// on the diagram's worker after "Square", size 2, four legend values and a
// blue palette, their page compared with its raster export.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <set>

// First: its view helpers call utf8 before the tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/containers/list_view.h"
#include "base/graphics/graphic_attributes.h"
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
#include "modules/operations/quant/mod_quant.h"
#include "modules/symbols/mod_symb.h"
#include "modules/symbols/param_symb.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"
#include "view/map_view/wxdom.h"
#include "widgets/colour/palette_grid.h"

namespace param_symb_gui_test {

namespace {

using namespace widgets_test;

// Fixes the window and handler types for this panel. The window comes back through frame, and the
// test has to close it, by Destroy or by on_ok.
tq_paramh_symb* open_panel(wxWindow* parent, dg_mod_gen* module, dg_param*& frame) {
    return area_screens::open_panel<tq_param_symb, tq_paramh_symb>(parent, module, frame);
}

// Searches only below this panel, so equal ids in other windows do not interfere. The result is
// null both for an unknown id and for a control of another class.
template <class T>
T* control(tq_paramh_symb* h, int id) {
    return dynamic_cast<T*>(wxWindow::FindWindowById(id, h->panel));
}

// Setting a wx control from code does not tell the panel about it, so the tests send the event
// themselves. It is handled before this returns, and value stands for what a click would report:
// the index chosen or the box's state. The ASSERT leaves only this helper, not the calling test.
void raise(tq_paramh_symb* h, int id, wxEventType type, int value = 0) {
    wxWindow* window = wxWindow::FindWindowById(id, h->panel);
    ASSERT_NE(window, nullptr) << id;
    wxCommandEvent event(type, id);
    event.SetEventObject(window);
    event.SetInt(value);
    window->GetEventHandler()->ProcessEvent(event);
}

// The index is a place in the combo box, not a symbol code; for the kinds the tests translate the
// code with selection_of first.
void choose(tq_paramh_symb* h, int id, int index) {
    auto* combo = control<wxComboBox>(h, id);
    ASSERT_NE(combo, nullptr) << id;
    combo->SetSelection(index);
    raise(h, id, wxEVT_COMBOBOX, index);
}

// ChangeValue sends no text event, so the panel sees the new text only when it next reads the
// field, as validate and on_ok do.
void type(tq_paramh_symb* h, int id, const char* text) {
    auto* field = control<wxTextCtrl>(h, id);
    ASSERT_NE(field, nullptr) << id;
    field->ChangeValue(text);
}

// The user folder points at a scratch folder while it lives.
struct user_folder {
    scratch_folder folder;
    // Initialised before the constructor body runs, so it holds the folder in force before the
    // switch. The destructor puts it back while the scratch folder still exists, since members are
    // destroyed after the body.
    kel_owned<kel_path> previous{kel_get_user_folder()};
    user_folder() {
        kel_path user;
        EXPECT_TRUE(user.set_native_text(folder.path().c_str()));
        kel_set_user_folder(&user);
        std::filesystem::create_directories(folder.file("symbols"));
    }
    ~user_folder() { kel_set_user_folder(previous.get()); }
    // The format follows type and not the file name, so a file can carry a JPEG name and PNG
    // content.
    void picture(const std::string& name, wxBitmapType type) {
        wxImage red(32, 32);
        red.SetRGB(wxRect(0, 0, 32, 32), 255, 0, 0);
        EXPECT_TRUE(red.SaveFile(folder.file("symbols/" + name), type)) << name;
    }
};

// Holds the ids of the legend's controls. The value fields have consecutive ids, so value_first +
// i is field i + 1.
const tq_legend_member& member = tq_legend_member_symb();

TEST(SymbPanelWindow, PagesLibraryPicturesAndEveryFieldChecked) {
    shown_frame shown(wxSize(300, 200));
    shown.show();
    // The user folder is switched before the module and the panel exist, so their library lookups
    // find these pictures.
    user_folder user;
    user.picture("a.png", wxBITMAP_TYPE_PNG);
    // PNG content under a JPEG name: when the panel later refuses to show it, the name is the only
    // difference from a.png.
    user.picture("B.JPG", wxBITMAP_TYPE_PNG);
    owned_group g;
    auto* symb = make_in<tq_mod_symb>(g.get());
    ASSERT_NE(symb, nullptr);
    kel_owned<kel_data_tree> tree(symb->save_parameters());
    // The code -1 selects a library symbol, which lib_symbol_name then identifies.
    ASSERT_TRUE(tree && tree->set_child_integer("symbol_nb", -1) &&
                tree->set_child_text("lib_symbol_name", "a.png", kel_charset_win) && symb->load_parameters(tree.get()));

    dg_param* frame = nullptr;
    tq_paramh_symb* h = open_panel(shown.frame, symb, frame);
    ASSERT_NE(h, nullptr);
    wxListBox* list = h->page_list();
    std::vector<std::string> titles;
    for (unsigned i = 0; i < list->GetCount(); ++i) titles.push_back(kel_utf8_of(list->GetString(i)));
    // The leading spaces are part of the titles and show the nesting, four for each level.
    EXPECT_EQ(titles, (std::vector<std::string>{"Parameters", "    Sizes", "    Colors", "Qualities", "Caption",
                                                "    Texts", "    Font", "    Sizes", "    Proportional",
                                                "        Elements", "    Classes", "    Presentation"}));
    // The PNG library picture shows on its button, red.
    EXPECT_TRUE(h->library_picture_shown());
    EXPECT_TRUE(control<wxWindow>(h, tq_symb_library_button)->IsEnabled());
    EXPECT_FALSE(control<wxWindow>(h, tq_symb_font_button)->IsEnabled());
    // The button's own bitmap is examined, so a flag that claims a picture while the button shows
    // another would be caught. The pixel lies inside the red area, away from the edge.
    const wxImage shown_picture = h->library_button->GetBitmap().ConvertToImage();
    ASSERT_TRUE(shown_picture.IsOk());
    EXPECT_EQ(shown_picture.GetRed(10, 10), 255);
    EXPECT_EQ(shown_picture.GetGreen(10, 10), 0);
    EXPECT_EQ(control<wxComboBox>(h, tq_symb_kinds)->GetSelection(), h->symbols().selection_of(-1));
    EXPECT_EQ(h->quality_grid->GetNumberRows(), 0);
    EXPECT_GE(h->quality_grid->GetColSize(1), 1);

    // The values page: fields 1 to 12 after their numbers; the classes
    // page in two columns.
    for (int page : {9, 10, 11}) {
        h->page_list()->SetSelection(page);
        // Called directly, because SetSelection moves the mark in the list without raising the
        // event that would change the page.
        h->show_selected_page();
        screenshot shot("symb_panel_page_" + std::to_string(page + 1));
        EXPECT_TRUE(shot.ok());
        EXPECT_TRUE(h->page(static_cast<std::size_t>(page))->IsShown());
    }

    // Every field with letters: one message per check, the value fields
    // once; nothing applied.
    for (int id : std::vector<int>{tq_symb_x_offset, tq_symb_y_offset, tq_symb_size, tq_symb_value, tq_symb_threshold,
                                   tq_symb_thickness, member.prec_before, member.prec_after})
        type(h, id, "abc");
    // The typed values count only when they are not automatic, so this comes before the check.
    control<wxCheckBox>(h, member.auto_values)->SetValue(false);
    control<wxSpinCtrl>(h, member.steps)->SetValue(3);
    for (int i = 0; i < tq_prop_value_count; ++i) type(h, member.value_first + i, "xyz");
    {
        // Answers each message box with OK while it lives; without it validate would wait for a
        // user. It also keeps the texts and captions for the checks.
        message_answerer answers(wxID_OK);
        EXPECT_FALSE(h->validate());
        EXPECT_EQ(answers.messages.size(), 9u);
        // The first and last messages pin the order: the fields come first and the caption values
        // at the end.
        EXPECT_EQ(answers.messages.front(), "Symbol offset should be a number");
        EXPECT_EQ(answers.messages.back(), "Caption values should be numbers");
        EXPECT_EQ(std::set<std::string>(answers.captions.begin(), answers.captions.end()),
                  std::set<std::string>{"Message"});
    }
    // wx puts off the deletion of a top-level window, so the event loop gets a moment to finish it
    // before the next panel opens.
    frame->Destroy();
    settle(50);
    // The letters typed into the size field did not reach the module.
    EXPECT_EQ(symb->max_size, 1.0);

    // A JPEG name: the library symbol, but no picture on the button.
    ASSERT_TRUE(tree->set_child_text("lib_symbol_name", "B.JPG", kel_charset_win) && symb->load_parameters(tree.get()));
    h = open_panel(shown.frame, symb, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->library_picture_shown());
    ASSERT_NE(h->library_path(), nullptr);
    // Components count from 1, so the one at the count is the file name. The path is found even
    // though the button shows no picture.
    EXPECT_EQ(h->library_path()->get_component(h->library_path()->get_component_count())->to_utf8(), "B.JPG");
    frame->Destroy();
    settle(50);
}

// Countries -> population (numeric) and GDP -> 5 equal classes -> symbols
// -> Displaying, on a worker.
struct world_page_diagram : area_screens::worker_diagram {
    // Both stay null if their creation fails, so a test has to check symb before using the
    // diagram.
    tq_mod_symb* symb = nullptr;
    tq_mod_export* page = nullptr;

    // Returns null when memory or the conversion fails, so the callers pass the result on without
    // a check of their own.
    static kel_owned<kel_path> native(const std::string& file) {
        kel_owned<kel_path> p = kel_make<kel_path>();
        if (p && !p->set_native_text(file.c_str())) p.reset();
        return p;
    }

    world_page_diagram() {
        dg_mod_group* g = thread->group();
        tq_mod_builder& builder = ostrel_test::factory();
        // The group gets its builder before any module is created in it.
        g->set_builder(&builder);
        auto* map = dynamic_cast<tq_mod_map*>(builder.create_module(dg_family::map, dg_module_type::none, g, nullptr));
        symb = dynamic_cast<tq_mod_symb*>(
            builder.create_module(dg_family::representation, dg_module_type::symbols, g, nullptr));
        page = make_in<tq_mod_export>(g);
        if (!(map && symb && page)) {
            // A constructor cannot use ASSERT, which returns a value expression, so a failure is
            // recorded and the rest of the setup is left out.
            ADD_FAILURE();
            return;
        }
        map->set_path(native(ostrel_test::fixture_file("world110/world110.shp")).get(), true, nullptr);
        const std::string indicators = ostrel_test::fixture_file("world110/world110_indicators.txt");
        // Builds one data module under the map. Both calls read the same file and differ only in
        // the column: 3 for the population, 4 for the GDP.
        const auto data = [&](std::int16_t column) {
            auto* dat =
                dynamic_cast<tq_mod_dat*>(builder.create_module(dg_family::data, dg_module_type::none, g, nullptr));
            EXPECT_TRUE(dat && map->can_feed(dat) && map->link_child(dat));
            dat->set_output_type(dg_data_type::numeric);
            dat->set_file_path(native(indicators).get(), true, nullptr);
            dat->link_to_file(true);
            // The first line of the file holds titles and must not be read as a country.
            dat->has_header = true;
            dat->column_nb = column;
            return dat;
        };
        tq_mod_dat* population = data(3);
        tq_mod_dat* gdp = data(4);
        auto* quant = dynamic_cast<tq_mod_quant*>(
            builder.create_module(dg_family::processing, dg_module_type::quantization, g, nullptr));
        if (!(quant && gdp->link_child(quant))) {
            ADD_FAILURE();
            return;
        }
        quant->set_quant_type(tq_quant_method::equal_widths);
        // Five classes fix the length of the palette; the test expects five blues for this reason.
        quant->set_class_nb(5);
        // The population is linked first and the classes second: numbers for the sizes, classes
        // for the colours. The page comes last, under the finished symbols, and the first link
        // that fails stops the rest.
        if (!(population->link_child(symb) && quant->link_child(symb) && symb->link_child(page))) {
            ADD_FAILURE();
            return;
        }
    }
};

TEST(SymbPanelWindow, SquareSizeValuesAndABluePaletteRecomputeTheWorldPage) {
    shown_frame shown(wxSize(720, 460), "page");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    world_page_diagram d;
    ASSERT_NE(d.symb, nullptr);
    // The request to redraw may come from the worker, and wx windows may only be touched on the
    // main thread. CallAfter passes the refresh over to it.
    d.page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    d.run_all();
    ASSERT_TRUE(d.symb->is_done() && d.page->is_done());
    // The panel reads the module's fields, so it is opened only once the worker has nothing left
    // to do.
    ASSERT_TRUE(d.idle());

    dg_param* frame = nullptr;
    tq_paramh_symb* h = open_panel(shown.frame, d.symb, frame);
    ASSERT_NE(h, nullptr);
    choose(h, tq_symb_kinds, h->symbols().selection_of(3));  // "Square"
    EXPECT_EQ(control<wxComboBox>(h, tq_symb_kinds)->GetStringSelection(), "Square");
    control<wxCheckBox>(h, tq_symb_auto_size)->SetValue(false);
    // Without this event the panel would not learn that the box was cleared, and the size field
    // would stay disabled.
    raise(h, tq_symb_auto_size, wxEVT_CHECKBOX, 0);
    EXPECT_TRUE(control<wxWindow>(h, tq_symb_size)->IsEnabled());
    type(h, tq_symb_size, "2");
    // Four values of the proportional legend.
    control<wxCheckBox>(h, tq_legend_member_symb().show_caption)->SetValue(true);
    raise(h, member.show_caption, wxEVT_CHECKBOX, 1);
    control<wxCheckBox>(h, member.auto_values)->SetValue(false);
    raise(h, member.auto_values, wxEVT_CHECKBOX, 0);
    control<wxSpinCtrl>(h, member.steps)->SetValue(4);
    // Four steps open the fields at offsets 0 to 3; the next one, at offset 4, must stay closed,
    // which the two checks below confirm at the border.
    raise(h, member.steps, wxEVT_SPINCTRL, 4);
    EXPECT_TRUE(control<wxWindow>(h, member.value_first + 3)->IsEnabled());
    EXPECT_FALSE(control<wxWindow>(h, member.value_first + 4)->IsEnabled());
    const char* values[] = {"1000000000", "300000000", "100000000", "10000000"};
    for (int i = 0; i < 4; ++i) type(h, member.value_first + i, values[i]);
    choose(h, tq_symb_ramps, 1);  // "Blue palette"
    EXPECT_TRUE(control<wxCheckBox>(h, tq_symb_auto_palette)->GetValue());
    h->page_list()->SetSelection(2);
    h->show_selected_page();
    {
        screenshot shot("symb_panel_colours");
        ASSERT_TRUE(shot.ok());
    }
    // on_ok writes the fields into the module and closes the window; new_parameters then has the
    // diagram recompute the symbols and the page below them.
    h->on_ok();
    settle(100);
    d.new_parameters(d.symb);
    ASSERT_TRUE(d.symb->is_done() && d.page->is_done());

    // The module: square, size 2, four values, five blues.
    EXPECT_EQ(d.symb->symbol_nb, tq_symb_kind::square);
    EXPECT_FALSE(d.symb->is_auto_size);
    EXPECT_DOUBLE_EQ(d.symb->max_size, 2.0);
    EXPECT_EQ(d.symb->prj_steps, 4);
    EXPECT_FALSE(d.symb->is_auto_values);
    EXPECT_EQ(d.symb->user_values, (std::vector<double>{1e9, 3e8, 1e8, 1e7}));
    tq_strip_model blues;
    // The count is set before the colours are made, because the palette is spread over the entries
    // present.
    blues.set_count(5);
    tq_make_colour_palette(1, blues);
    std::vector<const kel_color*> wanted, got;
    // Entries count from 1. Colours are collected as pointers, so the comparison relies on equal
    // colours being one shared object.
    for (std::uint16_t i = 1; i <= 5; ++i) wanted.push_back(blues.entry(i)->color);
    for (const kel_gfill* f : kel_list_view<kel_gfill>(d.symb->fill_list())) got.push_back(f->color);
    EXPECT_EQ(got, wanted);
    // The drawing: squares no larger than 2 in the blues.
    std::set<const kel_color*> drawn;
    std::size_t symbols = 0;
    for (kel_vect_object* o : *d.symb->map_drawing()) {
        // Objects without a fill colour are passed over and do not count as symbols.
        if (!o->get_fill_color()) continue;
        ++symbols;
        drawn.insert(o->get_fill_color()->color);
        // The half unit is slack over the size of 2, as the test asks only that no symbol is
        // clearly larger.
        EXPECT_LE(std::max(o->bounds.width(), o->bounds.height()), 2.0 + 0.5);
    }
    EXPECT_GT(symbols, 100u);
    // Each drawn colour must be one of the five blues, but a class may go undrawn without failing
    // the test.
    for (const kel_color* c : drawn) EXPECT_NE(std::find(wanted.begin(), wanted.end(), c), wanted.end());

    // A fatal failure inside the helper would otherwise return only from the helper and let the
    // test go on.
    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, "symb_panel_world"));

    // Reopened, the window shows the choices made.
    ASSERT_TRUE(d.idle());
    // The first window is gone after on_ok, so both h and frame are replaced here and what the
    // controls show must come from the module.
    h = open_panel(shown.frame, d.symb, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(control<wxComboBox>(h, tq_symb_kinds)->GetStringSelection(), "Square");
    EXPECT_FALSE(control<wxCheckBox>(h, tq_symb_auto_size)->GetValue());
    EXPECT_EQ(control<wxTextCtrl>(h, tq_symb_size)->GetValue(), "2");
    EXPECT_EQ(control<wxSpinCtrl>(h, member.steps)->GetValue(), 4);
    EXPECT_EQ(control<wxTextCtrl>(h, member.value_first + 1)->GetValue(), "300000000");
    EXPECT_EQ(control<wxComboBox>(h, tq_symb_ramps)->GetStringSelection(), "Blue palette");
    // Fatal, because the next check reads the fifth entry of the strip.
    ASSERT_EQ(h->colour_strip->get_count(), 5);
    EXPECT_EQ(h->colour_strip->get_fill(5)->color, wanted.back());
    frame->Destroy();
    settle(50);
    // The view's callback holds a plain pointer to the canvas, which belongs to the frame.
    // Detaching it here ends the link before either the diagram or the frame is destroyed.
    d.page->set_view(nullptr);
}

}  // namespace

}  // namespace param_symb_gui_test

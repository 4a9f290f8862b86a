// The document pane: its buttons, menu and palette, what the diagram's
// flags do to the buttons, copying, printing the diagram, the result panes
// its icons open and the map panes it finds.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <algorithm>
#include <filesystem>

#include "app/diagram/result_panes.h"
#include "geometry/screen/wx_text.h"
#include "tests/app/frame/frame_test_support.h"
#include "tests/engine/gui/module_diagram_support.h"
#include "widgets/messages/alert.h"

using namespace frame_test;

namespace {

// The ids of the pane's bitmap buttons, sorted by their x position, so the result tells the order
// on screen and not the order of creation. Buttons at the same x would be ordered by id.
std::vector<int> button_ids_left_to_right(tq_doc* doc) {
    std::vector<std::pair<int, int>> found;
    for (wxWindow* child : doc->GetChildren())
        if (dynamic_cast<wxBitmapButton*>(child)) found.emplace_back(child->GetPosition().x, child->GetId());
    std::sort(found.begin(), found.end());
    std::vector<int> ids;
    for (const auto& [x, id] : found) ids.push_back(id);
    return ids;
}

// Result panes made by the test: plain panels, noted with their kind.
struct pane_maker {
    // The installed maker captures this object, so the destructor puts the previous one back
    // before the list of made panes goes away. A test must declare it before the frame, so that
    // the frame is destroyed while the maker is still in place.
    pane_maker() {
        previous = tq_set_result_pane_maker([this](tq_result_pane_kind kind, wxWindow* book, tq_diagicon* icon) {
            made.emplace_back(kind, icon);
            // The panel is only made as a child of the notebook here; adding it as a page is left
            // to the caller.
            return new wxPanel(book, wxID_ANY);
        });
    }
    ~pane_maker() { tq_set_result_pane_maker(previous); }
    tq_result_pane_maker previous;
    std::vector<std::pair<tq_result_pane_kind, tq_diagicon*>> made;
};

// Gives wxNOT_FOUND for a null pane as well as for one that is not in the notebook.
int page_of(wxAuiNotebook* book, wxWindow* pane) { return pane ? book->GetPageIndex(pane) : wxNOT_FOUND; }

}  // namespace

TEST(DocPane, ButtonsMenuAndPaletteAreLaidOutAsTheirTableSays) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    tq_doc* doc = f.doc();

    // The ids are not in numeric order: the expected list is the left to right order, so moving a
    // button changes it even when its id stays.
    EXPECT_EQ(button_ids_left_to_right(doc), (std::vector<int>{108, 106, 110, 111, 102, 103, 104, 107, 109, 101, 113}));
    struct tip {
        int id;
        const char* key;
        wxSize size;
    };
    for (const tip& t : {tip{108, "tqdoc_openordrag", {24, 24}}, tip{106, "tqdoc_save", {24, 24}},
                         tip{103, "tqdoc_recalc", {40, 24}}, tip{109, "tqdoc_yourmapexport", {24, 24}}}) {
        wxWindow* b = doc->FindWindow(t.id);
        ASSERT_NE(b, nullptr) << t.id;
        EXPECT_EQ(b->GetToolTipText(), kel_wx_catalogue_text(t.key));
        EXPECT_EQ(b->GetSize(), t.size) << t.id;
        EXPECT_EQ(b->GetName(), "button");
    }
    EXPECT_FALSE(doc->FindWindow(tq_doc_error)->IsEnabled());
    EXPECT_FALSE(doc->FindWindow(tq_doc_save)->IsEnabled());  // a new document is saved
    EXPECT_EQ(doc->diagram->GetId(), tq_doc_diagram);
    EXPECT_EQ(doc->alert->GetId(), tq_doc_alert);

    // The menu is not attached to a menu bar or window here, so the test owns it and has to free
    // it.
    std::unique_ptr<wxMenu> menu(doc->make_menu());
    std::vector<int> items;
    // Separators are written as 0, so the expected list checks the grouping along with the order.
    for (const wxMenuItem* item : menu->GetMenuItems()) items.push_back(item->IsSeparator() ? 0 : item->GetId());
    // The menu has nine of the eleven button commands: 101 and 113 are buttons only. Command 102
    // also comes earlier here than in the row of buttons.
    EXPECT_EQ(items, (std::vector<int>{108, 106, 102, 0, 110, 111, 0, 103, 104, 0, 107, 109}));
    EXPECT_EQ(menu->GetLabel(108), kel_wx_catalogue_text("tqdoc_open"));

    tq_diagram_handler* palette = doc->palette_handler();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(doc->palette->GetId(), tq_doc_palette);
    EXPECT_EQ(doc->palette->GetSize(), wxSize(tq_doc::palette_width, tq_doc::palette_height));
    // The palette's icons are read in list order and named by the numeric code of their module's
    // family, so this checks both which modules are offered and their order.
    std::vector<int> families;
    for (kel_list_node* n = palette->icons.first_node(); n; n = palette->icons.next_node(n))
        families.push_back(dg_code(dg_module_of(kel_icon_of(n))->family()));
    EXPECT_EQ(families, (std::vector<int>{101, 112, 102, 105}));
    // The joined condition is false only if each of these flags is off. When it fails, the message
    // does not tell which flag was on.
    EXPECT_FALSE(palette->icons_movable || palette->links_enabled || palette->paste_enabled ||
                 palette->delete_enabled || palette->open_on_double_click || palette->show_names ||
                 palette->rename_enabled);
    EXPECT_TRUE(palette->range_from_content);
    EXPECT_TRUE(doc->handler()->rename_enabled);
    // The palette's map defines entities but opens no sheet: its icons do
    // not move.
    EXPECT_EQ(f.frame->sheet_book->GetPageCount(), 0u);
}

// The steps build on one another: the same relay is made to succeed, to leave notes and then to
// fail, and the alert strip keeps its last text between steps. Moving a step changes what the
// later ones start from.
TEST(DocPane, TheButtonsFollowTheDiagramsFlagsAndTheMenuRunsTheirCommands) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    tq_doc* doc = f.doc();
    tq_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    tq_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 40, 120);
    ASSERT_TRUE(map && relay);
    // Adding the icons has changed the document, so the save button that is disabled on a new
    // document is now enabled.
    EXPECT_TRUE(doc->FindWindow(tq_doc_save)->IsEnabled());
    ASSERT_TRUE(map->link_to(relay));
    // The flag is set on the module directly, so the icon is refreshed by hand before the button
    // is checked.
    relay->module()->set_needs_recompute(true);
    relay->refresh_state();
    EXPECT_TRUE(doc->FindWindow(tq_doc_recalc)->IsEnabled());

    // The menu's recompute entry is the button's command.
    wxCommandEvent menu_pick(wxEVT_MENU, tq_doc_recalc);
    // ProcessEvent runs the handler before it returns, so the results can be checked at once
    // without waiting for the event loop.
    doc->GetEventHandler()->ProcessEvent(menu_pick);
    EXPECT_FALSE(relay->module()->needs_recompute());
    EXPECT_FALSE(doc->FindWindow(tq_doc_recalc)->IsEnabled());
    // The count is taken after the menu's run and only has a lower bound, as linking may already
    // have computed the module. The button press below must then add exactly one.
    const int runs = static_cast<test_module*>(relay->module())->computes;
    EXPECT_GE(runs, 1);
    relay->module()->set_needs_recompute(true);
    relay->refresh_state();
    auto* b = doc->FindWindow(tq_doc_recalc);
    wxCommandEvent press(wxEVT_BUTTON, tq_doc_recalc);
    // An event built by hand has no source, so the button is set as it would be for a real click.
    // As a command event it travels from the button up to the pane if the button does not handle
    // it.
    press.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(static_cast<test_module*>(relay->module())->computes, runs + 1);
    EXPECT_FALSE(doc->FindWindow(tq_doc_recalc)->IsEnabled());
    EXPECT_FALSE(doc->FindWindow(tq_doc_error)->IsEnabled());

    // A clean compute that leaves notes lights it too, and is said.
    static_cast<test_module*>(relay->module())->notes_written = {"1 row matches no object: ZZZ>ATL"};
    // The module has just been computed; without the flag on_recalc would have no reason to run it
    // again and write the notes.
    relay->module()->set_needs_recompute(true);
    doc->on_recalc();
    EXPECT_TRUE(doc->FindWindow(tq_doc_error)->IsEnabled());
    EXPECT_TRUE(relay->noted);
    wxString noted = doc->alert->message_text()->GetLabel();
    // The strip may break a long message over several lines, so line breaks become spaces before
    // the text is compared.
    noted.Replace("\n", " ");
    EXPECT_TRUE(noted.StartsWith("'" + kel_wx_text(relay->label.get()) + "' computed with notes: ")) << noted;
    // The notes are removed so that the next run reports the failure alone.
    static_cast<test_module*>(relay->module())->notes_written.clear();

    // A module that fails lights the error report button.
    static_cast<test_module*>(relay->module())->mode = test_module::behaviour::fail;
    relay->module()->set_needs_recompute(true);
    doc->on_recalc();
    EXPECT_TRUE(doc->FindWindow(tq_doc_error)->IsEnabled());
    // ... and is said at once in the alert strip, its icon marked.
    wxString failure = doc->alert->message_text()->GetLabel();
    failure.Replace("\n", " ");
    EXPECT_TRUE(failure.StartsWith("'" + kel_wx_text(relay->label.get()) + "' failed: ")) << failure;
    EXPECT_TRUE(relay->failed);
    // The error report opens over the pane.
    doc->on_error_log();
    wxDialog* report = nullptr;
    // The report is not handed back to the test, so it is looked for among the top-level windows:
    // a shown dialog whose parent is this pane.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && d->GetParent() == doc) report = d;
    ASSERT_NE(report, nullptr);
    // Destroying a top-level window is put off until the event loop is idle, hence the short wait
    // before going on.
    report->Destroy();
    settle(20);

    // A sheet's committed edit refreshes the icons: a module it ran marks
    // the document modified.
    f.handler()->mark_saved();
    // The run is announced by hand. Since mark_saved has just cleared the modified flag, finding
    // it set below can only come from these two calls.
    relay->on_run(relay->module());
    f.handler()->on_sheet_changed();
    EXPECT_TRUE(f.handler()->modified);

    // Copying nothing says nothing; copying two icons says so.
    const wxString before = doc->alert->message_text()->GetLabel();
    // The strip still holds the failure message at this point, so an unchanged text proves that
    // copying without a selection wrote nothing.
    doc->on_copy_modules();
    EXPECT_EQ(doc->alert->message_text()->GetLabel(), before);
    map->set_selected(true);
    relay->set_selected(true);
    doc->on_copy_modules();
    wxString said = doc->alert->message_text()->GetLabel();
    said.Replace("\n", " ");
    EXPECT_EQ(said, kel_wx_catalogue_text("tqdoc_copiedmodules"));
}

TEST(DocPane, PrintsTheDiagramCutToItsIconsAndAnEmptyDiagramWithoutPicture) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    tq_doc* doc = f.doc();
    std::vector<wxString> printed;
    // The page is collected as HTML instead of being printed, so no printer is needed.
    doc->print_page = [&](const wxString& html) { printed.push_back(html); };

    // An empty diagram: the page with the frame's title and no picture.
    doc->on_print();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "<html><body><p>" + f.frame->GetTitle() + "</p></body></html>");
    // A picture that could not be made is told by the made flag, and no image file is left in the
    // folder.
    const tq_diagram_picture none = doc->make_diagram_picture(wxString::FromUTF8(context.folder.path()));
    EXPECT_FALSE(none.made);
    EXPECT_FALSE(std::filesystem::exists(context.folder / "diagimage.png"));

    // Icons far apart: the picture is cut to them and shown at most 500
    // pixels on its longer side.
    ASSERT_NE(f.add(dg_family::map, dg_module_type::none, -20, 10), nullptr);
    // The second icon lies far enough right to make the picture wider than 500 pixels, which
    // forces the scaling checked below.
    ASSERT_NE(f.add(dg_family::processing, dg_module_type::calculator, 900, 400), nullptr);
    const kel_bounds box = f.handler()->get_icons_bounds();
    const tq_diagram_picture picture = doc->make_diagram_picture(wxString::FromUTF8(context.folder.path()));
    ASSERT_TRUE(picture.made);
    wxImage image(picture.file, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk());
    // The cut starts at 0 although the icons start left of it.
    EXPECT_EQ(image.GetWidth(), int(box.max.x - box.min.x) - int(0 - box.min.x));
    EXPECT_EQ(image.GetHeight(), int(box.max.y - box.min.y));
    EXPECT_EQ(picture.shown_width, 500);
    // Width is the longer side, so the height is scaled by the same factor and truncated: an image
    // of 1000 by 455 would be shown as 500 by 227.
    EXPECT_EQ(picture.shown_height, int(image.GetHeight() * (500.0 / image.GetWidth())));
    // The path is only set, nothing is saved. It replaces the frame's title in the heading, and
    // its angle brackets show that the name is escaped for HTML.
    doc->set_path(path_of(context.folder / "a <b>.tq").get());
    const wxString html = doc->diagram_page_html(picture);
    EXPECT_TRUE(html.StartsWith("<html><body><p>" + wxString::FromUTF8(context.folder.path()) +
                                "/a &lt;b&gt;.tq</p><p><img src='"));
    EXPECT_TRUE(html.EndsWith(wxString::Format("' width='500' height='%d'></p></body></html>", picture.shown_height)));

    // A small diagram is shown unscaled.
    f.handler()->delete_all_icons();
    ASSERT_NE(f.add(dg_family::map, dg_module_type::none, 20, 20), nullptr);
    const tq_diagram_picture small = doc->make_diagram_picture(wxString::FromUTF8(context.folder.path()));
    ASSERT_TRUE(small.made);
    wxImage small_image(small.file, wxBITMAP_TYPE_PNG);
    // The shown size equals the image's own size, so a picture below the limit is not enlarged to
    // 500 either.
    EXPECT_EQ(small.shown_width, small_image.GetWidth());
    EXPECT_EQ(small.shown_height, small_image.GetHeight());
}

// Follows the panes from their making through renaming, refreshing and closing. The counts depend
// on the order of the steps, since panes closed in one step are missing in the next.
TEST(DiagramIcons, OpenResultPanesThatFollowTheirModules) {
    app_context_for_test context;
    pane_maker maker;
    kel_path folder;
    ASSERT_TRUE(folder.set_native_text(context.folder.path().c_str()));
    // The working folder is stored before any module is made; the modules are checked for it
    // further down.
    ASSERT_TRUE(context.prefs->set_path("tq_prefpath", &folder));
    tq_auimain_handler controller;
    shown_frame f(controller);
    wxAuiNotebook* sheets = f.frame->sheet_book;
    wxAuiNotebook* views = f.frame->view_book;

    tq_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    tq_diagicon* first_page = f.add(dg_family::page, dg_module_type::none, 40, 200);
    tq_diagicon* second_page = f.add(dg_family::page, dg_module_type::none, 140, 200);
    tq_diagicon* data = f.add(dg_family::data, dg_module_type::none, 140, 40);
    ASSERT_TRUE(map && first_page && second_page && data);
    // Four icons give three panes: a sheet for the map and a map pane for each of the two page
    // modules. The data module gets none as long as it holds no matrix.
    ASSERT_EQ(maker.made.size(), 3u);
    EXPECT_EQ(maker.made[0], std::make_pair(tq_result_pane_kind::data_sheet, map));
    EXPECT_EQ(maker.made[1], std::make_pair(tq_result_pane_kind::map, first_page));

    wxWindow* sheet = map->result_pane(tq_result_pane_kind::data_sheet);
    ASSERT_EQ(sheets->GetPageCount(), 1u);
    EXPECT_EQ(sheets->GetPage(0), sheet);
    EXPECT_EQ(sheets->GetPageText(0), "Map");
    ASSERT_EQ(views->GetPageCount(), 2u);
    EXPECT_EQ(views->GetPageText(1), "Displaying 2");
    EXPECT_EQ(map->windows->count(), 1u);

    // The working folder reaches the modules that keep files.
    EXPECT_EQ(static_cast<map_module*>(map->module())->base_folder, context.folder.path());
    EXPECT_EQ(static_cast<data_module*>(data->module())->base_folder, context.folder.path());

    // Renaming a module retitles its page.
    kel_string name("World");
    map->set_label(&name, false);
    EXPECT_EQ(sheets->GetPageText(0), "World");

    // A module that becomes a key holder (a data module whose type became a
    // matrix) gets its sheet at the next refresh, and loses it when it
    // stops being one.
    auto* data_mod = static_cast<data_module*>(data->module());
    data_mod->show_matrix_in_sheet(true, true);
    f.handler()->refresh_icons();
    ASSERT_EQ(maker.made.size(), 4u);
    EXPECT_EQ(maker.made[3], std::make_pair(tq_result_pane_kind::data_sheet, data));
    ASSERT_NE(data->result_pane(tq_result_pane_kind::data_sheet), nullptr);
    EXPECT_EQ(sheets->GetPageCount(), 2u);
    EXPECT_EQ(sheets->GetPageText(1), "Datas");
    // A second refresh without any change must find the existing pane and not make another.
    f.handler()->refresh_icons();
    EXPECT_EQ(maker.made.size(), 4u) << "one pane";
    data_mod->show_matrix_in_sheet(false, true);
    f.handler()->refresh_icons();
    // The pane has to go from three places: the icon's lookup, the notebook and the icon's own
    // list of windows.
    EXPECT_EQ(data->result_pane(tq_result_pane_kind::data_sheet), nullptr);
    EXPECT_EQ(sheets->GetPageCount(), 1u);
    EXPECT_EQ(data->windows->count(), 0u);

    // The map panes of the diagram's page-composition modules.
    wxWindow* pane = nullptr;
    dg_mod_gen* module = nullptr;
    // Panes are numbered from 1, so 2 means the second page module.
    EXPECT_TRUE(f.doc()->find_map_pane(2, &pane, &module));
    EXPECT_EQ(module, second_page->module());
    EXPECT_EQ(pane, second_page->result_pane(tq_result_pane_kind::map));
    // With two page modules there is no third: the call returns false and sets the module to null,
    // clearing what the previous call left there.
    EXPECT_FALSE(f.doc()->find_map_pane(3, &pane, &module));
    EXPECT_EQ(module, nullptr);
    views->SetSelection(static_cast<size_t>(page_of(views, first_page->result_pane(tq_result_pane_kind::map))));
    // Number 0 matches no pane, so the result is false, yet both outputs are filled from the page
    // selected just above. A caller must therefore look at the outputs and not only at the result.
    EXPECT_FALSE(f.doc()->find_map_pane(0, &pane, &module));
    EXPECT_EQ(module, first_page->module());
    EXPECT_EQ(pane, first_page->result_pane(tq_result_pane_kind::map));

    // A page closed by its notebook leaves the icon; deleting an icon
    // closes its pages.
    views->DeletePage(static_cast<size_t>(page_of(views, second_page->result_pane(tq_result_pane_kind::map))));
    EXPECT_EQ(second_page->result_pane(tq_result_pane_kind::map), nullptr);
    EXPECT_EQ(second_page->windows->count(), 0u);
    EXPECT_TRUE(f.handler()->delete_icon(map));
    EXPECT_EQ(sheets->GetPageCount(), 0u);
    // One of the two map panes was closed above and the map's deletion touches only its sheet, so
    // the first page's pane is left.
    EXPECT_EQ(views->GetPageCount(), 1u);
}

TEST(DiagramIcons, ParameterWindowsOpenWhereTheUserLeftThem) {
    app_context_for_test context;
    // The panel is registered for the map family so that a double click on the map icon has a
    // parameters window to open.
    ASSERT_TRUE(context.builder.register_panel(dg_family::map, dg_module_type::none,
                                               dg_make_panel<module_diagram_test::test_panel>));
    // The key is built from the module's label and the axis: true gives the #px key, false the #py
    // key. A null label counts as an empty name.
    EXPECT_EQ(tq_diagicon::position_tag(nullptr, true), "tq_para:#px");
    kel_string label("Map", kel_charset_win);
    EXPECT_EQ(tq_diagicon::position_tag(&label, false), "tq_para:Map#py");

    tq_auimain_handler controller;
    shown_frame f(controller);
    tq_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    ASSERT_NE(map, nullptr);

    // Nothing stored: the window stays where it opened, nothing is written.
    map->on_double_click();
    ASSERT_NE(map->parameters, nullptr);
    (void)context.prefs->get_int("tq_para:Map#px");
    // The value read is ignored; the found flag tells whether the key was stored, which a returned
    // number alone could not.
    EXPECT_FALSE(context.prefs->found);
    map->close_parameters();
    settle(30);

    // The keys carry the label "Map", the name the new icon is given, so they must match it for
    // the window to find its place.
    ASSERT_TRUE(context.prefs->set_int("tq_para:Map#px", 120));
    ASSERT_TRUE(context.prefs->set_int("tq_para:Map#py", 90));
    map->on_double_click();
    ASSERT_NE(map->parameters, nullptr);
    // A window may reach its place only after further events have been handled, so the test waits
    // for the position before checking it.
    settle_until([&] { return map->parameters->GetPosition() == wxPoint(120, 90); }, 1000);
    EXPECT_EQ(map->parameters->GetPosition(), wxPoint(120, 90));
    // Moved away, the window's place is kept under the module's name.
    map->parameters->Move(200, 150);
    map->remember_parameters_position();
    // The stored values are compared with the window's actual position and not with 200 and 150,
    // as the window manager may place it elsewhere.
    EXPECT_EQ(context.prefs->get_int("tq_para:Map#px"), map->parameters->GetPosition().x);
    EXPECT_EQ(context.prefs->get_int("tq_para:Map#py"), map->parameters->GetPosition().y);
    map->close_parameters();
    settle(30);
}

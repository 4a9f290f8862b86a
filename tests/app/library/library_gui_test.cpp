// The module libraries of a frame: the standard libraries' contents, menus
// and refusals; a module dragged out of a library; user libraries made,
// filled, reordered, renamed and deleted, their file read back after each
// change; the panes a frame makes from the libraries folder; the names
// toggle kept for the next frame; a library scrolled by the wheel and its
// bar, and every row in sight once the names are hidden again.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <sys/stat.h>

#include <functional>

#include "engine/gui/module_data.h"
#include "geometry/screen/wx_text.h"
#include "tests/app/library/library_test_support.h"
#include "widgets/buttons/bitmap_button.h"

using namespace library_test;

namespace {

std::vector<int> menu_ids(const wxMenu& menu) {
    std::vector<int> ids;
    for (const wxMenuItem* item : menu.GetMenuItems()) ids.push_back(item->IsSeparator() ? 0 : item->GetId());
    return ids;
}

// The library icon's module dragged onto the target diagram at (x, y), as
// the drop target receives it.
void drag(kel_wxdiagram_handler* from, kel_wxdiagicon* icon, dg_diagram_handler* to, int x, int y) {
    std::unique_ptr<wxDataObject> data = from->make_drag_data(icon);
    auto* module = dynamic_cast<dg_moddrop_data*>(data.get());
    ASSERT_NE(module, nullptr);
    std::string bytes(module->GetDataSize(), '\0');
    ASSERT_TRUE(module->GetDataHere(bytes.data()));
    dg_modorfiledrop_data received;
    ASSERT_TRUE(received.SetData(wxDataFormat("kel_dg_moddrop_data"), bytes.size(), bytes.data()));
    to->drop(received, x, y);
    settle(20);
}

void drop_files(dg_diagram_handler* to, const std::string& file) {
    wxFileDataObject names;
    names.AddFile(wxString::FromUTF8(file));
    std::string bytes(names.GetDataSize(), '\0');
    ASSERT_TRUE(names.GetDataHere(bytes.data()));
    dg_modorfiledrop_data received;
    ASSERT_TRUE(received.SetData(wxDataFormat(wxDF_FILENAME), bytes.size(), bytes.data()));
    to->drop(received, 30, 30);
    settle(20);
}

kel_owned<kel_data_tree> parameters_of(dg_diagicon* icon) {
    return kel_owned<kel_data_tree>(icon->module()->save_parameters());
}

dg_diagicon* icon_at(tq_stdlib* library, std::uint32_t position) {
    return dynamic_cast<dg_diagicon*>(kel_icon_of(library->handler()->icons.node_at(position)));
}

void select_only(tq_stdlib* library, std::initializer_list<std::uint32_t> positions) {
    library->handler()->deselect_all();
    for (std::uint32_t p : positions) icon_at(library, p)->set_selected(true);
}

}  // namespace

TEST(ModuleLibraries, StandardLibrariesHoldTheFactorysModulesInOrderAndRefuseChanges) {
    library_context context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    ASSERT_NE(f.frame, nullptr);
    tq_stdlib* operators = f.frame->operators_library;
    tq_stdlib* displayers = f.frame->displayers_library;
    ASSERT_NE(operators, nullptr);
    ASSERT_NE(displayers, nullptr);
    // Quantification (502) comes before Operations (501); Outlines (603)
    // before Filling (602): the order of the libraries, not of the codes.
    EXPECT_EQ(icon_labels(operators), "Quant;Relay;");
    EXPECT_EQ(icon_labels(displayers), "Outlines;Fill;");

    const struct {
        tq_stdlib* library;
        const char* name;
        const char* caption_key;
        int position;
        wxSize best;
    } panes[] = {{operators, "tq_stdlib_ope", "oper_lib_title", 0, wxSize(400, 100)},
                 {displayers, "tq_stdlib_rep", "proj_lib_title", 1, wxSize(400, 50)}};
    for (const auto& p : panes) {
        SCOPED_TRACE(p.name);
        wxAuiPaneInfo& pane = pane_of(f.frame, p.library);
        EXPECT_EQ(pane.name, p.name);
        EXPECT_EQ(pane.caption, kel_wx_catalogue_text(p.caption_key));
        EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_LEFT);
        EXPECT_EQ(pane.dock_layer, 1);
        EXPECT_EQ(pane.dock_row, 0);
        EXPECT_EQ(pane.dock_pos, p.position);
        EXPECT_EQ(pane.best_size, p.best);
        EXPECT_EQ(pane.min_size, wxSize(28, 28));
        EXPECT_FALSE(pane.IsFloating());
        EXPECT_FALSE(pane.HasCloseButton());
        EXPECT_TRUE(pane.IsShown());
        EXPECT_EQ(diagram_test::text_of(p.library->library_name()), p.name);
        tq_diagram_handler* h = p.library->handler();
        EXPECT_FALSE(h->icons_movable || h->links_enabled || h->paste_enabled || h->delete_enabled ||
                     h->rename_enabled || h->open_on_double_click);
        EXPECT_FALSE(h->show_names);
        EXPECT_TRUE(h->range_from_content);
        EXPECT_EQ(p.library->diagram->GetId(), tq_stdlib::id_diagram);
        EXPECT_EQ(p.library->menu_button->GetId(), tq_stdlib::id_menu_button);
        // Names toggle, copy and new library only.
        EXPECT_EQ(menu_ids(*p.library->make_menu()),
                  (std::vector<int>{tq_stdlib::id_names, 0, tq_stdlib::id_copy, 0, tq_stdlib::id_new_library}));
    }
    EXPECT_EQ(pane_of(f.frame, f.doc()).dock_pos, 2);
    EXPECT_EQ(pane_of(f.frame, f.doc()).dock_proportion, 800000);
    EXPECT_TRUE(f.frame->saved_layout && f.frame->saved_layout->length() == 0);

    // A module dragged into the document arrives with its parameters; the
    // library keeps its own.
    dg_diagicon* quant = icon_at(operators, 1);
    kel_owned<kel_data_tree> before = parameters_of(quant);
    drag(operators->handler(), quant, f.handler(), 100, 100);
    ASSERT_EQ(f.handler()->icons.count(), 1u);
    kel_owned<kel_data_tree> arrived = parameters_of(f.icon(1));
    EXPECT_TRUE(arrived->equals(before.get()));
    EXPECT_EQ(icon_labels(operators), "Quant;Relay;");

    // Drops and pastes on a standard library change nothing.
    drag(f.handler(), f.icon(1), operators->handler(), 20, 20);
    f.handler()->copy_icons(f.handler()->icons);
    wxKeyEvent paste_key(wxEVT_KEY_DOWN);
    paste_key.m_keyCode = 'V';
    paste_key.SetControlDown(true);
    operators->handler()->on_key_down(paste_key);
    run_menu(operators, tq_stdlib::id_paste);
    drop_files(operators->handler(), context.folder / "x.tq");
    EXPECT_EQ(icon_labels(operators), "Quant;Relay;");
    EXPECT_EQ(controller.frames().size(), 1u);
}

TEST(ModuleLibraries, AUserLibraryIsWrittenAfterEveryChangeInIconOrder) {
    library_context context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    ASSERT_NE(f.frame, nullptr);
    scripted_answers hook;
    hook.texts = {"Été 2010!", "Été 2010!", ""};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_new_library));
    settle(50);
    EXPECT_EQ(hook.asked.size(), 3u);
    std::vector<tq_stdlib*> made = user_libraries(f.frame);
    ASSERT_EQ(made.size(), 2u) << "an empty answer makes nothing";
    const std::string first = context.libraries() + "/ete_2010_";
    const std::string second = context.libraries() + "/ete_2010_1";
    EXPECT_EQ(file_content(first, &context.builder), "|tq_userlib_ete_2010_|Été 2010!");
    EXPECT_EQ(file_content(second, &context.builder), "|tq_userlib_ete_2010_1|Été 2010!");
    for (const auto& [library, name] :
         {std::pair{made[0], "tq_userlib_ete_2010_"}, {made[1], "tq_userlib_ete_2010_1"}}) {
        SCOPED_TRACE(name);
        wxAuiPaneInfo& pane = pane_of(f.frame, library);
        EXPECT_EQ(pane.name, name);
        EXPECT_EQ(pane.caption.utf8_string(), "Été 2010!");
        EXPECT_TRUE(pane.IsFloating());
        EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_TOP);
        EXPECT_EQ(pane.floating_size, wxSize(400, 90));
        EXPECT_FALSE(pane.HasCloseButton());
        tq_diagram_handler* h = library->handler();
        EXPECT_TRUE(h->paste_enabled && h->delete_enabled && h->rename_enabled && h->open_on_double_click);
        EXPECT_FALSE(h->icons_movable || h->links_enabled);
        EXPECT_TRUE(h->show_names);
    }
    tq_stdlib* lib = made[0];
    EXPECT_EQ(menu_ids(*lib->make_menu()),
              (std::vector<int>{tq_stdlib::id_names, 0, tq_stdlib::id_move_up, tq_stdlib::id_move_down, 0,
                                tq_stdlib::id_copy, tq_stdlib::id_paste, 0, tq_stdlib::id_rename,
                                tq_stdlib::id_delete_library, 0, tq_stdlib::id_new_library}));

    // Dragged in from the displayers library.
    drag(f.frame->displayers_library->handler(), icon_at(f.frame->displayers_library, 2), lib->handler(), 10, 10);
    EXPECT_EQ(icon_labels(lib), "Fill;");
    EXPECT_EQ(file_content(first, &context.builder), "Fill;|tq_userlib_ete_2010_|Été 2010!");

    // Three modules of the document pasted.
    for (const char* name : {"A", "B", "C"}) {
        tq_diagicon* icon = f.add(dg_family::processing, dg_module_type::calculator, 50, 50);
        ASSERT_NE(icon, nullptr);
        kel_string text(name);
        ASSERT_TRUE(icon->module()->set_name(&text));
        icon->set_label(&text, false);
    }
    f.handler()->copy_icons(f.handler()->icons);
    run_menu(lib, tq_stdlib::id_paste);
    EXPECT_EQ(icon_labels(lib), "Fill;A;B;C;");
    EXPECT_EQ(file_content(first, &context.builder), "Fill;A;B;C;|tq_userlib_ete_2010_|Été 2010!");

    // Move up: the first stays; two adjacent ones move together.
    const struct {
        std::initializer_list<std::uint32_t> selected;
        int command;
        const char* order;
    } moves[] = {
        {{1}, tq_stdlib::id_move_up, "Fill;A;B;C;"},
        {{3, 4}, tq_stdlib::id_move_up, "Fill;B;C;A;"},
        {{1}, tq_stdlib::id_move_down, "B;Fill;C;A;"},
        {{4}, tq_stdlib::id_move_down, "B;Fill;C;A;"},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.order);
        select_only(lib, m.selected);
        run_menu(lib, m.command);
        EXPECT_EQ(icon_labels(lib), m.order);
        EXPECT_EQ(file_content(first, &context.builder), std::string(m.order) + "|tq_userlib_ete_2010_|Été 2010!");
    }

    // Rename: the caption and the file follow; a cancel changes nothing.
    hook.texts = {"Mes modules"};
    run_menu(lib, tq_stdlib::id_rename);
    EXPECT_EQ(pane_of(f.frame, lib).caption.utf8_string(), "Mes modules");
    EXPECT_EQ(file_content(first, &context.builder), "B;Fill;C;A;|tq_userlib_ete_2010_|Mes modules");
    run_menu(lib, tq_stdlib::id_rename);
    EXPECT_EQ(file_content(first, &context.builder), "B;Fill;C;A;|tq_userlib_ete_2010_|Mes modules");

    // A module deleted from the library.
    select_only(lib, {2});
    wxKeyEvent del(wxEVT_KEY_DOWN);
    del.m_keyCode = WXK_DELETE;
    lib->handler()->on_key_down(del);
    settle(20);
    EXPECT_EQ(file_content(first, &context.builder), "B;C;A;|tq_userlib_ete_2010_|Mes modules");

    // Files dropped on a user library are refused.
    drop_files(lib->handler(), context.folder / "x.tq");
    EXPECT_EQ(icon_labels(lib), "B;C;A;");
    EXPECT_EQ(controller.frames().size(), 1u);

    // Delete the library: No keeps it, Yes removes file and pane.
    hook.answers = {wxID_NO};
    run_menu(made[1], tq_stdlib::id_delete_library);
    EXPECT_TRUE(std::filesystem::exists(second));
    hook.answers = {wxID_YES};
    run_menu(made[1], tq_stdlib::id_delete_library);
    settle(50);
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_EQ(user_libraries(f.frame).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(first));
}

TEST(ModuleLibraries, AWriteThatFailsIsSaidAndTheModulesStay) {
    library_context context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    ASSERT_NE(f.frame, nullptr);
    scripted_answers hook;
    hook.texts = {"lib"};
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_new_library));
    tq_stdlib* lib = user_libraries(f.frame).at(0);
    drag(f.frame->operators_library->handler(), icon_at(f.frame->operators_library, 1), lib->handler(), 10, 10);
    const std::string kept = context.folder / "kept";
    std::filesystem::rename(context.libraries(), kept);
    // The folder can no longer be written: read-only, and (for a test run
    // by root, whom no mode stops) a file where the folder was.
    (void)context.folder.write("user/libraries", "not a folder");
    ::chmod(context.user().c_str(), 0555);
    hook.shown.clear();
    drag(f.frame->operators_library->handler(), icon_at(f.frame->operators_library, 2), lib->handler(), 10, 10);
    ::chmod(context.user().c_str(), 0755);
    ASSERT_EQ(hook.shown.size(), 1u);
    EXPECT_NE(hook.shown[0].find("Cannot open"), std::string::npos) << hook.shown[0];
    EXPECT_NE(hook.shown[0].find("lib"), std::string::npos) << hook.shown[0];
    EXPECT_EQ(icon_labels(lib), "Quant;Relay;");
    EXPECT_EQ(file_content(kept + "/lib", &context.builder), "Quant;|tq_userlib_lib|lib");
}

TEST(ModuleLibraries, AFrameShowsTheLibraryFilesOfTheFolderAndRemembersHiddenNames) {
    library_context context;
    std::filesystem::create_directories(context.libraries() + "/a folder");
    (void)context.folder.write("user/libraries/.hidden", "");
    // A library of an older version: a "mac" file.
    {
        dg_mod_group group;
        group.set_builder(&context.builder);
        ASSERT_NE(context.builder.create_module(dg_family::processing, dg_module_type::calculator, &group), nullptr);
        const kel_string name("tq_userlib_old"), display("Carte é");
        kel_owned<kel_data_tree> root(tq_build_user_library_tree(&group, &name, &display));
        ASSERT_TRUE(root && root->set_child_text("charset", "mac", kel_charset_win));
        kel_owned<kel_path> file = path_of(context.libraries() + "/old");
        kel_error error;
        ASSERT_TRUE(root->write_file(file.get(), &error, kel_charset_mac));
    }
    tq_auimain_handler controller;
    {
        shown_frame f(controller);
        ASSERT_NE(f.frame, nullptr);
        std::vector<tq_stdlib*> found = user_libraries(f.frame);
        ASSERT_EQ(found.size(), 1u) << "folders and hidden files give no pane";
        wxAuiPaneInfo& pane = pane_of(f.frame, found[0]);
        EXPECT_EQ(pane.name, "tq_userlib_old");
        EXPECT_EQ(pane.caption.utf8_string(), "Carte é");
        EXPECT_EQ(icon_labels(found[0]), "Relay;");
        EXPECT_TRUE(found[0]->handler()->show_names);
        EXPECT_TRUE(pane.IsFloating());

        // Names toggled in the user library and shown in the operators.
        run_menu(found[0], tq_stdlib::id_names);
        run_menu(f.frame->operators_library, tq_stdlib::id_names);
        EXPECT_FALSE(found[0]->handler()->show_names);
        EXPECT_TRUE(f.frame->operators_library->handler()->show_names);
        EXPECT_FALSE(context.prefs->get_bool("tq_main_libwithnames_tq_userlib_old"));
        EXPECT_TRUE(context.prefs->found);
        EXPECT_EQ(menu_ids(*found[0]->make_menu()).front(), tq_stdlib::id_names);
        EXPECT_EQ(found[0]->make_menu()->FindItem(tq_stdlib::id_names)->GetItemLabelText(),
                  kel_wx_catalogue_text("tq_lib_nameon"));
    }
    shown_frame next(controller);
    ASSERT_NE(next.frame, nullptr);
    std::vector<tq_stdlib*> found = user_libraries(next.frame);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0]->handler()->show_names);
    EXPECT_TRUE(next.frame->operators_library->handler()->show_names);
    EXPECT_FALSE(next.frame->displayers_library->handler()->show_names);
}

// Mend: with names shown, a library's icons take more rows than its pane
// showed (one); the docked pane grows to show several, scrolls to the
// others, with a scroll bar the user sees, and the bar follows every toggle
// of the names.
TEST(ModuleLibraries, NamesThatTakeMoreRowsThanThePaneShowsGiveItAScrollBar) {
    library_context context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    ASSERT_NE(f.frame, nullptr);
    tq_stdlib* operators = f.frame->operators_library;
    ASSERT_NE(operators, nullptr);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(operators->add_module(dg_family::processing, dg_module_type::quantization, nullptr));
    wxWindow* diagram = operators->diagram;
    // The vertical bar as the icons need it: shown with their whole height
    // as its range when they go past the pane, hidden otherwise.
    const auto bar_follows_icons = [&]() -> std::string {
        const kel_bounds box = operators->handler()->get_icons_bounds();
        const bool past = box.height() > diagram->GetClientSize().y;
        const bool shown = diagram->GetScrollThumb(wxVERTICAL) < diagram->GetScrollRange(wxVERTICAL);
        if (past != shown || (past && diagram->GetScrollRange(wxVERTICAL) != static_cast<int>(box.height())))
            return "icons " + std::to_string(int(box.height())) + " tall in " +
                   std::to_string(diagram->GetClientSize().y) + ", bar range " +
                   std::to_string(diagram->GetScrollRange(wxVERTICAL)) + " thumb " +
                   std::to_string(diagram->GetScrollThumb(wxVERTICAL));
        return {};
    };
    for (int toggle = 0; toggle < 3; ++toggle) {
        run_menu(operators, tq_stdlib::id_names);
        settle(100);
        SCOPED_TRACE(operators->handler()->show_names ? "names shown" : "names hidden");
        if (operators->handler()->show_names) {
            ASSERT_GT(operators->handler()->get_icons_bounds().height(), diagram->GetClientSize().y)
                << "the named icons take more rows than the pane shows";
            // Several rows in sight: the pane grew to show at least three.
            double first_row = icon_at(operators, 1)->position.y, pitch = 0;
            for (std::uint32_t k = 2; k <= operators->handler()->icons.count() && pitch <= 0; ++k)
                pitch = icon_at(operators, k)->position.y - first_row;
            ASSERT_GT(pitch, 0);
            EXPECT_GE(diagram->GetClientSize().y, 3 * pitch)
                << "rows of " << pitch << " pixels in a pane " << diagram->GetClientSize().y << " tall";
        }
        EXPECT_EQ(bar_follows_icons(), "");
    }
}

namespace {

// The displayers library of the frame with 42 icons, names shown: more rows
// than its pane shows.
tq_stdlib* named_displayers(tq_auimain* frame) {
    tq_stdlib* displayers = frame->displayers_library;
    for (int i = 0; i < 40; ++i)
        if (!displayers->add_module(dg_family::representation, dg_module_type::fill, nullptr)) return nullptr;
    run_menu(displayers, tq_stdlib::id_names);
    settle(50);
    return displayers;
}

// The top of the first row of icons in sight: the highest icon not wholly
// above the view.
double first_row_in_sight(tq_stdlib* library) {
    const tq_diagram_handler* h = library->handler();
    double top = 1e9;
    for (std::uint32_t k = 1; k <= h->icons.count(); ++k) {
        const kel_wxdiagicon* icon = kel_icon_of(h->icons.node_at(k));
        if (icon->whole_box.max.y > h->scroll_y) top = std::min(top, icon->position.y);
    }
    return top;
}

}  // namespace

// Mends: a library scrolled by the wheel, the bar's thumb or its trough went
// back to its first row at once (GTK sizes the window again when its bar
// moves, and every size event arranged the icons from the top); hiding the
// names after showing them left the docked pane one row high, the second
// row cut off. The original aspect gives back the stored layout.
TEST(ModuleLibraries, ALibraryScrollsAndShowsEveryRowOnceNamesAreHidden) {
    library_context context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    ASSERT_NE(f.frame, nullptr);
    const int height_at_start = f.frame->aui.GetPane(tq_displayers_library_name).rect.height;
    tq_stdlib* displayers = named_displayers(f.frame);
    ASSERT_NE(displayers, nullptr);
    wxWindow* diagram = displayers->diagram;
    ASSERT_GT(displayers->handler()->get_icons_bounds().height(), diagram->GetClientSize().y);
    const double top = first_row_in_sight(displayers);

    const auto send = [&](wxEvent&& event) {
        event.SetEventObject(diagram);
        diagram->GetEventHandler()->ProcessEvent(event);
    };
    const auto bar = [&](wxEventType type, int position) { send(wxScrollWinEvent(type, position, wxVERTICAL)); };
    const int last = diagram->GetScrollRange(wxVERTICAL) - diagram->GetScrollThumb(wxVERTICAL);
    const struct {
        const char* how;
        std::function<void()> scroll;
        bool to_end;
    } cases[] = {
        {"three wheel notches down",
         [&] {
             wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
             wheel.SetPosition(wxPoint(40, 40));
             wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
             wheel.m_wheelDelta = 120;
             wheel.m_wheelRotation = -360;
             send(std::move(wheel));
         },
         false},
        {"the thumb dragged to the end",
         [&] {
             bar(wxEVT_SCROLLWIN_THUMBTRACK, diagram->GetScrollRange(wxVERTICAL));
             bar(wxEVT_SCROLLWIN_THUMBRELEASE, diagram->GetScrollRange(wxVERTICAL));
         },
         true},
        {"a page down from the trough", [&] { bar(wxEVT_SCROLLWIN_PAGEDOWN, 0); }, false},
        // The display's own click at the foot of the trough: the toolkit
        // glides the thumb there, which setting the bar again would stop.
        {"a click at the foot of the trough",
         [&] {
             const wxSize client = diagram->GetClientSize();
             wxUIActionSimulator mouse;
             mouse.MouseMove(diagram->ClientToScreen(wxPoint((client.x + diagram->GetSize().x) / 2, client.y - 4)));
             settle(30);
             mouse.MouseClick();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        bar(wxEVT_SCROLLWIN_THUMBTRACK, 0);
        settle(30);
        ASSERT_EQ(first_row_in_sight(displayers), top);
        c.scroll();
        if (c.to_end) EXPECT_TRUE(settle_until([&] { return displayers->handler()->scroll_y == last; }, 2000));
        // The toolkit's sizing after the bar moved, and one more of the same
        // size for certain.
        settle(50);
        send(wxSizeEvent(diagram->GetSize()));
        EXPECT_GT(first_row_in_sight(displayers), top);
        EXPECT_EQ(diagram->GetScrollPos(wxVERTICAL), displayers->handler()->scroll_y);
    }

    run_menu(displayers, tq_stdlib::id_names);
    settle(50);

    ASSERT_FALSE(displayers->handler()->show_names);
    const rows_in_sight sight = rows_of(displayers);
    EXPECT_GE(sight.rows, 2u);
    EXPECT_EQ(sight.cut, 0u) << sight.cut << " of " << sight.rows << " rows cut off in a pane "
                             << diagram->GetClientSize().y << " high";
    EXPECT_FALSE(sight.bar) << "no bar";

    scripted_answers hook;
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_layout_reset));
    settle(50);
    EXPECT_EQ(f.frame->aui.GetPane(tq_displayers_library_name).rect.height, height_at_start);
}

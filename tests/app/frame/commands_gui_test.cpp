// The frame's commands that act on its current map pane (print, undo all
// moves) and those of the Help menu (help, about), run from their menu
// items and, for help, from its key pressed on the frame.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/startup.h"
#include "app/panes/map_pane.h"
#include "geometry/screen/html_dialogs.h"
#include "geometry/screen/wx_text.h"
#include "mapfiles/pagesetup/page_setup.h"
#include "mapfiles/pagesetup/printing.h"
#include "tests/app/frame/frame_test_support.h"
#include "widgets/messages/about.h"

using namespace frame_test;

namespace {

// Notes every modal dialog, and what an about box shows, then ends it.
class dialog_notes : public wxModalDialogHook {
public:
    dialog_notes() { Register(); }
    ~dialog_notes() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        auto* about = dynamic_cast<kel_about*>(dialog);
        shown.push_back(about ? "kel_about" : wxString(dialog->GetClassInfo()->GetClassName()).utf8_string());
        if (about) {
            about_title = about->GetTitle();
            about_text = about->text_field()->GetValue();
            about_picture = about->picture()->GetBitmap().GetSize();
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

    std::vector<std::string> shown;
    wxString about_title;
    wxString about_text;
    wxSize about_picture;
};

void run(tq_auimain* frame, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(event);
    settle(50);
}

}  // namespace

TEST(FrameCommands, PrintAndUndoAllMovesActOnTheShownMapPaneOnly) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    {
        // No map pane: nothing happens, no dialog opens.
        dialog_notes notes;
        run(f.frame, tq_auimain_handler::cmd_print);
        run(f.frame, tq_auimain_handler::cmd_undo_all_moves);
        EXPECT_TRUE(notes.shown.empty());
    }

    tq_diagicon* map = f.add(dg_family::map, dg_module_type::none, 60, 60);
    tq_diagicon* page = f.add(dg_family::page, dg_module_type::none, 60, 160);
    ASSERT_TRUE(map && page);
    ASSERT_TRUE(map->link_to(page));
    auto* pane = dynamic_cast<tq_draw*>(page->result_pane(tq_result_pane_kind::map));
    ASSERT_NE(pane, nullptr);
    f.frame->view_book->SetSelection(0);
    EXPECT_EQ(tq_auimain_handler::current_map_pane(f.frame), pane);

    // Print opens that pane's page setup in print mode (the printer chosen
    // first, as no printer is known yet).
    int page_setups = 0;
    bool print_mode = false;
    pane->page_setup_hook = [&](kel_page_setup& dialog) {
        ++page_setups;
        print_mode = dialog.in_print_mode();
    };
    kel_printer_dialog previous =
        kel_set_printer_dialog([](wxWindow*, wxPrintDialogData&) { return kel_printer_answer{}; });
    {
        scripted_boxes boxes;
        boxes.answers = {wxID_OK, wxID_OK};
        run(f.frame, tq_auimain_handler::cmd_print);
    }
    (void)kel_set_printer_dialog(previous);
    EXPECT_EQ(page_setups, 1);
    EXPECT_TRUE(print_mode);

    // Undo all moves recomputes the pane's module after its parameters.
    auto* module = dynamic_cast<test_module*>(page->module());
    ASSERT_NE(module, nullptr);
    settle(150);
    const int before = module->computes;
    run(f.frame, tq_auimain_handler::cmd_undo_all_moves);
    settle_until([&] { return module->computes > before; });
    EXPECT_GT(module->computes, before);
}

TEST(FrameCommands, HelpOpensTheBeginnersPageAndAboutShowsTheProgram) {
    app_context_for_test context;
    kel_path program;
    ASSERT_TRUE(program.set_native_text(context.folder.path().c_str()));
    tq_help_map help(&program, "en");
    tq_app().help_topics = help.table();
    const std::string page = context.folder / "en/doc/tq/docuk/aide.htm";
    std::filesystem::create_directories(std::filesystem::path(page).parent_path());
    { std::ofstream(page) << "<html></html>"; }
    std::vector<std::string> opened;
    kel_browser_opener previous = kel_set_browser_opener([&](const wxString& url) {
        opened.push_back(url.utf8_string());
        return true;
    });
    tq_auimain_handler controller;
    shown_frame f(controller);

    run(f.frame, tq_auimain_handler::cmd_help);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], kel_file_url(page));

    // Ctrl+H pressed on the frame does the same.
    f.frame->Raise();
    f.doc()->diagram->SetFocus();
    settle(50);
    wxUIActionSimulator keys;
    keys.Char('h', wxMOD_CONTROL);
    settle_until([&] { return opened.size() == 2; });
    EXPECT_EQ(opened.size(), 2u);
    (void)kel_set_browser_opener(previous);

    dialog_notes notes;
    run(f.frame, tq_auimain_handler::cmd_about);
    ASSERT_EQ(notes.shown, std::vector<std::string>{"kel_about"});
    EXPECT_EQ(notes.about_title, kel_wx_catalogue_text("tq_title"));
    EXPECT_EQ(notes.about_text, kel_wx_catalogue_text("about_text"));
    EXPECT_EQ(notes.about_picture, wxSize(350, 100));
}

// The shortcut a menu label carries ("Save\tCtrl-S") works with the
// keyboard in the diagram, as the frame's own shortcuts do: the focused
// window gets the keys first and the toolkit's menu shortcuts came only
// after it.
TEST(FrameCommands, TheMenuLabelsShortcutsWorkFromTheDiagram) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    const std::string file = context.folder / "keys.tq";
    f.doc()->set_path(path_of(file).get());
    f.frame->Raise();
    f.doc()->diagram->SetFocus();
    settle(50);
    wxUIActionSimulator keys;
    keys.Char('s', wxMOD_CONTROL);
    settle_until([&] { return std::filesystem::exists(file); });
    EXPECT_TRUE(std::filesystem::exists(file)) << "Ctrl+S saves the document";
}

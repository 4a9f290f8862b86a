// Two documents open at once: each new one is named apart from the others
// in its frame and in the Windows menus, and every message about a document
// (its module's errors after OK, a refusal of its panel, its layout
// questions, an opening it asked for) stands over that document's frame,
// while the other document's frame is the one the toolkit would otherwise
// pick (the program's first frame, last focused).
#include <gtest/gtest.h>
#include <wx/html/htmlwin.h>

#include <string>
#include <vector>

#include "tests/app/frame/frame_test_support.h"
#include "tests/engine/gui/module_diagram_support.h"
#include "tests/support/button_press.h"

using namespace frame_test;

namespace {

// The frame's title without the program's name before it.
std::string title_of(const shown_frame& f) { return f.frame->GetTitle().utf8_string(); }

std::vector<std::string> window_menu_of(const shown_frame& f) {
    std::vector<std::string> labels;
    for (int id = 701; id <= 720; ++id)
        if (wxMenuItem* item = f.frame->window_menu->FindItem(id))
            labels.push_back(item->GetItemLabelText().utf8_string());
    return labels;
}

TEST(TwoDocuments, NewDocumentsAreNumberedInTheirFramesAndTheWindowsMenus) {
    app_context_for_test context;
    tq_auimain_handler controller;
    const std::string program = catalogue("tq_title") + " : ";
    const std::string untitled = catalogue("untitled_doc");
    shown_frame first(controller);
    {
        shown_frame second(controller);
        EXPECT_EQ(title_of(first), program + untitled);
        EXPECT_EQ(title_of(second), program + untitled + " 2");
        EXPECT_EQ(diagram_test::text_of(second.doc()->title()), untitled + " 2");
        EXPECT_EQ(second.frame->aui.GetPane(tq_pane_doc).caption.utf8_string(), untitled + " 2");
        const std::vector<std::string> both = {program + untitled, program + untitled + " 2"};
        EXPECT_EQ(window_menu_of(first), both);
        EXPECT_EQ(window_menu_of(second), both);

        // A document that gets a path frees its number; the next new
        // document takes the smallest number free.
        first.doc()->set_path(path_of(context.folder / "atlas.tq").get());
        shown_frame third(controller);
        EXPECT_EQ(title_of(third), program + untitled);
        // A document that loses its path again takes a free number too.
        first.doc()->set_path(nullptr);
        EXPECT_EQ(title_of(first), program + untitled + " 3");
        EXPECT_EQ(window_menu_of(second),
                  (std::vector<std::string>{program + untitled + " 3", program + untitled + " 2", program + untitled}));
    }
    settle(50);
    shown_frame fourth(controller);
    EXPECT_EQ(title_of(fourth), program + untitled);
}

// The message boxes shown meanwhile, with the window each stands over.
struct noted_box {
    std::string text;
    wxWindow* over = nullptr;
};

class noting_boxes : public wxModalDialogHook {
public:
    noting_boxes() { Register(); }
    ~noting_boxes() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box) return wxID_CANCEL;
        // The parent a message box stands over is decided when it is made.
        boxes.push_back({box->GetMessage().utf8_string(), box->GetParent()});
        return (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_NO : wxID_OK;
    }
    void Exit(wxDialog*) override {}
    std::vector<noted_box> boxes;
};

// The first frame made the program's main window and given the focus, as
// when the user last worked in it.
void work_in(tq_auimain* frame) {
    wxTheApp->SetTopWindow(frame);
    frame->Raise();
    frame->SetFocus();
    if (frame->doc && frame->doc->diagram) frame->doc->diagram->SetFocus();
    settle(50);
}

// Mend: a message about the second document stood over the first one's
// frame when its own window was hidden (a parameter window while its
// module computes) or when it was shown without a window.
TEST(TwoDocuments, EveryMessageAboutADocumentStandsOverItsFrame) {
    app_context_for_test context;
    ASSERT_TRUE(context.builder.register_panel(dg_family::map, dg_module_type::none,
                                               dg_make_panel<module_diagram_test::test_panel>));
    tq_auimain_handler controller;
    shown_frame first(controller);
    shown_frame second(controller, wxSize(900, 640));
    second.frame->Move(300, 150);
    // The first document, saved, and the second's map, which fails.
    const std::string atlas = context.folder / "atlas.tq";
    first.doc()->set_path(path_of(atlas).get());
    first.doc()->save();
    tq_diagicon* map = second.add(dg_family::map, dg_module_type::none, 40, 40);
    ASSERT_NE(map, nullptr);
    dynamic_cast<map_module*>(map->module())->mode = test_module::behaviour::fail;

    struct row {
        const char* what;
        std::function<void()> act;
        wxWindow* expected;
    };
    dg_param* window = nullptr;
    const std::vector<row> rows = {
        {"the module's errors after OK in its parameter window",
         [&] {
             window = map->open_parameters();
             ASSERT_NE(window, nullptr);
             settle(100);
             static_cast<module_diagram_test::test_panel*>(window->panel)->level->ChangeValue("7");
             work_in(first.frame);
             test_gui::press_button(window, dg_param_id_ok);
             settle(100);
         },
         second.frame},
        {"a question on its layout",
         [&] {
             work_in(first.frame);
             (void)controller.run_command(second.frame, tq_auimain_handler::cmd_layout_set_default);
         },
         second.frame},
        {"a document it asked for that is open already",
         [&] {
             work_in(first.frame);
             EXPECT_EQ(controller.open_document(path_of(atlas).get(), second.frame), nullptr);
         },
         second.frame},
        {"a map file it cannot open",
         [&] {
             const std::string bad = context.folder.write("bad.shp", "no shapes here");
             work_in(first.frame);
             EXPECT_FALSE(second.doc()->open_path(path_of(bad).get()));
         },
         second.frame},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        noting_boxes noted;
        r.act();
        settle(100);
        ASSERT_FALSE(noted.boxes.empty());
        for (const noted_box& box : noted.boxes) {
            EXPECT_EQ(box.over, r.expected)
                << box.text << "\nstands over " << (box.over ? box.over->GetLabel().utf8_string() : "nothing");
        }
    }
    if (window) window->Destroy();
    wxTheApp->SetTopWindow(nullptr);
    settle(50);
}

}  // namespace

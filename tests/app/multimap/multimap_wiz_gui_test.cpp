// The multi-map wizard on the virtual display, driven by its own buttons
// (button events on Next, Back and the page's buttons) from inside its
// modal loop; message boxes are answered by a dialog hook that notes them.
#include "tests/widgets/gui_support.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/multimap/multimap_wiz.h"
#include "base/io/path.h"
#include "engine/module/app_module.h"
#include "engine/module/module_codes.h"
#include "tests/support/button_press.h"
#include "tests/support/modal_script.h"
#include "tests/support/scratch_folder.h"

namespace multimap_wiz_gui_test {

namespace {

using widgets_test::message_answerer;
using widgets_test::settle;

// A module of a family, nothing more.
class family_module : public tq_mod_gen {
public:
    explicit family_module(dg_family family) : tq_mod_gen(nullptr) { set_codes(family, dg_module_type::none); }
};

// The icons point at modules that "owned" keeps alive. A growing vector moves the owners, not the
// modules, so the earlier pointers stay valid.
struct diagram_modules {
    std::vector<kel_owned<family_module>> owned;
    std::vector<tq_multimap_icon> icons;
    void add(dg_family family, const char* label) {
        owned.push_back(kel_make<family_module>(family));
        icons.push_back({owned.back().get(), label});
    }
};

using test_gui::press_button;

// A test adds its modules first, then calls make(), adjusts wizard->settings and hands its steps
// to run(). The modules and the scratch folder are members, so they outlive the wizard that
// TearDown() destroys.
struct wizard_test : ::testing::Test {
    wxFrame* frame = nullptr;
    tq_multimap_wiz* wizard = nullptr;
    scratch_folder dir;
    diagram_modules modules;

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "document", wxPoint(0, 0), wxSize(400, 300));
        frame->Show();
        settle();
    }
    // Kept apart from SetUp() because set_document() and count_modules() need the test's modules
    // in place. A failed ASSERT here leaves make() alone; the test itself goes on.
    void make() {
        wizard = new tq_multimap_wiz(frame);
        wizard->set_document(modules.icons);
        wizard->count_modules();
        kel_owned<kel_path> out = kel_make<kel_path>();
        ASSERT_TRUE(out->set_native_text(dir.path().c_str()));
        wizard->settings.output_folder = std::move(out);
    }
    void TearDown() override {
        // The wizard goes before the frame that is its parent, and settle() then lets the toolkit
        // finish with both. It is null if make() was not reached.
        if (wizard) wizard->Destroy();
        frame->Destroy();
        settle();
    }
    // Gives true when the wizard was finished and false when a step ended it with wxID_CANCEL.
    bool run(std::deque<std::function<void()>> steps) {
        const bool finished = test_gui::run_scripted(wizard, std::move(steps), 30);
        settle();
        return finished;
    }
    // The steps below press a button last and leave the look at the resulting page or message to
    // the step after.
    void next() { press_button(wizard, wxID_FORWARD); }
    void back() { press_button(wizard, wxID_BACKWARD); }
    wxWizardPage* page() const { return wizard->GetCurrentPage(); }
    // Puts the file straight into the settings, past the files page and its chooser.
    void add_file(const std::string& name) {
        kel_owned<kel_path> p = kel_make<kel_path>();
        ASSERT_TRUE(p->set_native_text((dir / name).c_str()));
        ASSERT_TRUE(wizard->settings.add_file(p.get()));
    }
};

}  // namespace

// Two base maps: the module page lists them and preselects the named one;
// with type "Data" and no data module Next is refused.
TEST_F(wizard_test, TypeAndModulePagesFollowTheDiagram) {
    modules.add(dg_family::map, "World");
    // A module of another family between the two maps: the list must skip it, which puts
    // "Counties" at index 1, not 2.
    modules.add(dg_family::page, "Displaying");
    modules.add(dg_family::map, "Counties");
    make();
    wizard->settings.module_name = "Counties";
    message_answerer answers(wxID_OK);
    std::vector<std::string> listed;
    int selected = -1;
    const bool finished = run({
        [&] {
            wizard->type_page->radio->SetSelection(1);
            // SetSelection() sends no event of its own, so the radio event is made by hand for the
            // wizard to hear of the choice.
            wxCommandEvent e(wxEVT_RADIOBOX, tq_mm_type_radio);
            e.SetInt(1);
            wizard->type_page->radio->GetEventHandler()->ProcessEvent(e);
            next();
        },
        [&] {
            EXPECT_EQ(page(), wizard->type_page) << "refused";
            wizard->type_page->radio->SetSelection(0);
            wxCommandEvent e(wxEVT_RADIOBOX, tq_mm_type_radio);
            e.SetInt(0);
            wizard->type_page->radio->GetEventHandler()->ProcessEvent(e);
            next();
        },
        [&] {
            EXPECT_EQ(page(), wizard->module_page);
            // The list is copied while the wizard is still open; the comparisons follow after the
            // loop.
            for (unsigned i = 0; i < wizard->module_page->list->GetCount(); ++i)
                listed.push_back(wizard->module_page->list->GetString(i).utf8_string());
            selected = wizard->module_page->list->GetSelection();
            wizard->EndModal(wxID_CANCEL);
        },
    });
    EXPECT_FALSE(finished);
    // Exactly one message: the refused Next gave it, and the second Next, with the map type, added
    // none.
    EXPECT_EQ(answers.messages, (std::vector<std::string>{"There's no Data module in the diagram"}));
    EXPECT_EQ(listed, (std::vector<std::string>{"World", "Counties"}));
    EXPECT_EQ(selected, 1);
}

// The export page's refusals as a table: each width typed, then Next;
// an accepted width leads to the output page, and Back returns.
TEST_F(wizard_test, ExportPageTakesTenToTenThousandPixels) {
    modules.add(dg_family::data, "Births");
    modules.add(dg_family::page, "Displaying");
    make();
    // Set before the wizard runs, so the first Next already goes by the data type. The file added
    // below keeps Next on the files page from being refused.
    wizard->settings.type_code = tq_multimap_data_type;
    add_file("births.txt");
    message_answerer answers(wxID_OK);
    struct width_case {
        const char* text;
        const char* message;  // null: accepted
        std::uint32_t stored;
    };
    // The cases build on each other, since a refused width leaves the stored one alone: 500 stays
    // through "abc" and "-5", "5" stores 10, " +600" stores 600, and "10001" leaves that 600.
    // Changing the order changes the expected values.
    const std::vector<width_case> cases = {
        {"abc", "The export width of the maps is invalid", 500},
        {"-5", "The export width of the maps is invalid", 500},
        {"5", nullptr, 10},
        {" +600", nullptr, 600},
        {"10001", "The export width of the maps is invalid", 600},
    };
    std::deque<std::function<void()>> steps = {[&] { next(); },
                                               [&] {
                                                   // With a single data module there is nothing to
                                                   // choose: the wizard skips the module page and takes
                                                   // the module's name itself.
                                                   EXPECT_EQ(page(), wizard->files_page) << "one data module";
                                                   EXPECT_EQ(wizard->settings.module_name, "Births");
                                                   next();
                                               }};
    for (const width_case& c : cases) {
        // The case is copied into the step because the steps run after this loop is over. A failed
        // ASSERT leaves this one step, not the test.
        steps.push_back([&, c] {
            ASSERT_EQ(page(), wizard->export_page) << c.text;
            answers.messages.clear();
            wizard->export_page->width->SetValue(c.text);
            next();
        });
        // Looks at the outcome of the Next above. After an accepted width it goes back, so that
        // the next case finds the export page again.
        steps.push_back([&, c] {
            if (c.message) {
                EXPECT_EQ(page(), wizard->export_page) << c.text;
                EXPECT_EQ(answers.messages, (std::vector<std::string>{c.message})) << c.text;
            } else {
                EXPECT_EQ(page(), wizard->outpath_page) << c.text;
                EXPECT_TRUE(answers.messages.empty()) << c.text;
                back();
            }
            EXPECT_EQ(wizard->settings.width, c.stored) << c.text;
        });
    }
    steps.push_back([&] {
        // Back with a width that does not parse keeps the stored one.
        wizard->export_page->width->SetValue("abc");
        wizard->export_page->height->SetValue("20000");
        // Unlike Next, Back is not refused over bad sides: it leaves the page and drops what it
        // cannot take.
        back();
    });
    steps.push_back([&] {
        EXPECT_EQ(page(), wizard->files_page);
        EXPECT_EQ(wizard->settings.width, 600u);
        EXPECT_EQ(wizard->settings.height, 500u) << "above 10,000 is not taken";
        next();
    });
    steps.push_back([&] {
        answers.messages.clear();
        // The width is valid here, so the one message expected must come from the height.
        wizard->export_page->width->SetValue("800");
        wizard->export_page->height->SetValue("10001");
        next();
    });
    steps.push_back([&] {
        EXPECT_EQ(answers.messages, (std::vector<std::string>{"The export height of the maps is invalid"}));
        answers.messages.clear();
        wizard->export_page->height->SetValue("600");
        for (wxCheckBox* box : wizard->export_page->formats) {
            // SetValue() sends no event either, so each box gets one by hand. With both sides
            // valid now, the missing formats are all that is left to refuse.
            box->SetValue(false);
            wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
            e.SetInt(0);
            box->GetEventHandler()->ProcessEvent(e);
        }
        next();
    });
    steps.push_back([&] {
        EXPECT_EQ(answers.messages, (std::vector<std::string>{"Select one or several export formats"}));
        wizard->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(run(std::move(steps)));
}

// The file list: files added through the chooser (the same name in two
// folders warns once), removing without a selection, removing all, and
// Next refused on an empty list; then the output folder: a removed folder
// refuses Finish until another is chosen.
TEST_F(wizard_test, FilesAndFolderPages) {
    modules.add(dg_family::map, "Counties");
    modules.add(dg_family::page, "Displaying");
    make();
    for (const char* f : {"a/x.vxf", "b/x.vxf", "B.vxf", "A.vxf"}) dir.write(f, "");
    // Stands in for the file dialog. It returns five paths, "A.vxf" twice, of which four are kept.
    wizard->choose_files = [&](const wxString& filter) {
        EXPECT_NE(filter.Find("*.vxf"), wxNOT_FOUND);
        return std::vector<std::string>{dir / "a/x.vxf", dir / "b/x.vxf", dir / "B.vxf", dir / "A.vxf", dir / "A.vxf"};
    };
    std::filesystem::create_directories(dir / "gone");
    kel_owned<kel_path> gone = kel_make<kel_path>();
    ASSERT_TRUE(gone->set_native_text((dir / "gone").c_str()));
    wizard->settings.output_folder = std::move(gone);
    // The settings now name a folder that no longer exists, replacing the good one from make().
    std::filesystem::remove(dir / "gone");
    // This folder exists because "a/x.vxf" was written into it above.
    wizard->choose_folder = [&] { return dir / "a"; };
    message_answerer answers(wxID_YES);
    std::vector<std::string> shown;
    const bool finished = run({
        [&] { next(); },
        [&] {
            ASSERT_EQ(page(), wizard->files_page);
            // The added files show by name in sorted order, A, B, x, x, which the indices selected
            // below rely on.
            press_button(wizard->files_page, tq_mm_files_add);
            for (unsigned i = 0; i < wizard->files_page->list->GetCount(); ++i)
                shown.push_back(wizard->files_page->list->GetString(i).utf8_string());
            EXPECT_EQ(answers.messages.size(), 1u) << "the doublet warning";
            answers.messages.clear();
            press_button(wizard->files_page, tq_mm_files_remove);
            EXPECT_EQ(answers.messages, (std::vector<std::string>{"No file selected"}));
            answers.messages.clear();
            wizard->files_page->list->SetSelection(0);  // A.vxf
            // The list allows several selections, so this one joins the first. Removing both
            // leaves the two x.vxf files.
            wizard->files_page->list->SetSelection(1);  // B.vxf
            press_button(wizard->files_page, tq_mm_files_remove);
            EXPECT_EQ(wizard->settings.files.size(), 2u);
            press_button(wizard->files_page, tq_mm_files_remove_all);
            EXPECT_TRUE(wizard->settings.files.empty());
            answers.messages.clear();
            next();
        },
        [&] {
            EXPECT_EQ(answers.messages.back(), "Select the files to use for the exports");
            // The chooser gives the same five paths again, so the list is back to four files and
            // Next can pass.
            press_button(wizard->files_page, tq_mm_files_add);
            answers.messages.clear();
            next();
        },
        [&] { next(); },
        [&] {
            ASSERT_EQ(page(), wizard->outpath_page);
            // On the last page Next means Finish; it is refused here because the output folder is
            // gone.
            next();  // finish
        },
        [&] {
            EXPECT_EQ(answers.messages, (std::vector<std::string>{"Choose an output directory for the maps"}));
            press_button(wizard->outpath_page, tq_mm_outpath_select);
            EXPECT_EQ(wizard->outpath_page->folder->GetValue().utf8_string(), dir / "a");
            // The folder chosen now exists, so this press ends the wizard and run() gives true.
            next();
        },
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(shown, (std::vector<std::string>{"A.vxf", "B.vxf", "x.vxf", "x.vxf"}));
    EXPECT_EQ(wizard->settings.files.size(), 4u);
    EXPECT_EQ(std::string(wizard->settings.output_folder->get_native_text()), dir / "a");
}

}  // namespace multimap_wiz_gui_test

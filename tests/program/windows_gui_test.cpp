// Every window a user opens, on a screen of 1280 x 800 without a window
// manager (the test runs itself again on an X server of that size): the
// counties' document with its frame and panes, each module's parameter
// window and every page of its panel, the page setup with the layer
// properties (stepped to every layer), the layer deletion and the graphic
// properties, the preferences on each page with the symbol library, the
// about and licences boxes, the new custom library's question and pane, the
// multi-map wizard on each page, the map's column wizard, the map search,
// and the dialogs the other windows open (colours, fonts, hatches and the
// predefined hatches, pictures, input matrix and its added data, graph,
// scale, point, map search results, sheet and data column choices, a report
// window, a text question). Each lies inside the screen, shows no control
// smaller than its best size and none outside its window, and each dialog
// ends on Escape.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/aui/aui.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/weakref.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/diagram/diagicon.h"
#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "app/multimap/multimap_wiz.h"
#include "app/panes/map_pane.h"
#include "app/prefs/prefs_dialog.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "data/sheet/input_matrix.h"
#include "engine/gui/graph_dialog.h"
#include "engine/gui/param_window.h"
#include "geometry/screen/html_dialogs.h"
#include "geometry/screen/window_fit.h"
#include "geometry/screen/wxwin.h"
#include "mapfiles/columnwizard/column_wizard.h"
#include "mapfiles/pagesetup/page_setup.h"
#include "mapfiles/pagesetup/page_setup_ids.h"
#include "modules/area/prj/param_prj.h"
#include "modules/input/dat/datcol_wizard.h"
#include "modules/input/dat/xls_sheet.h"
#include "tests/app/frame/frame_test_support.h"
#include "tests/program/program_support.h"
#include "tests/support/button_press.h"
#include "tests/support/fixtures.h"
#include "tests/support/gui_wait.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"
#include "tests/support/window_faults.h"
#include "view/map_view/wxdom.h"
#include "view/map_view_dialogs/click_delegate.h"
#include "view/map_view_dialogs/new_scale.h"
#include "view/map_view_dialogs/search.h"
#include "widgets/colour/color_dialog.h"
#include "widgets/fonts/font_chooser.h"
#include "widgets/hatch/hatch_panel.h"
#include "widgets/hatch/hatchpredef.h"
#include "widgets/image/image_chooser.h"
#include "widgets/layers/layer_detail.h"
#include "widgets/layers/layers_panel.h"
#include "widgets/messages/about.h"

namespace {

constexpr const char* child_flag = "OSTREL_WINDOWS_SCREEN";
constexpr const char* screen = "1280x800x24";
const wxRect screen_area(0, 0, 1280, 800);

using test_gui::settle;
using test_gui::settle_until;

std::string name_of(const wxWindow* window) {
    const wxString title = window->GetLabel();
    const wxString kind = window->GetClassInfo() ? wxString(window->GetClassInfo()->GetClassName()) : "window";
    return (kind + " \"" + title + "\"").utf8_string();
}

// What the run found: every window looked at, every fault, every dialog
// that Escape left open.
struct survey {
    std::vector<std::string> seen;
    std::vector<std::string> faults;

    // The window inside the screen, whole, with every control whole.
    void look_at(wxTopLevelWindow* window, const std::string& what = {}) {
        if (!window) return;
        const std::string name = what.empty() ? name_of(window) : what;
        seen.push_back(name);
        for (const std::string& fault : test_gui::window_faults(window, screen_area))
            faults.push_back(name + ": " + fault);
    }
    void fault(const std::string& text) { faults.push_back(text); }
};

// A plain Escape as the toolkit delivers it: to the window with the focus
// inside the window (the window itself when none), going up from there.
void press_escape(wxWindow* window) {
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || wxGetTopLevelParent(focus) != window) focus = window;
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(focus);
    focus->GetEventHandler()->ProcessEvent(key);
}

// Looks at every modal dialog shown meanwhile from inside its loop: what
// the dialog's kind asks done first (pages, steps, dialogs it opens), the
// dialog looked at, then Escape, which must end it. Message boxes and the
// toolkit's file dialogs are answered without being shown; a text question
// is answered with `answer_text` when set.
class modal_survey : public wxModalDialogHook {
public:
    explicit modal_survey(survey& found) : found_(found) { Register(); }
    ~modal_survey() override { Unregister(); }

    // Run inside each dialog's loop before it is looked at; each step acts
    // only on the dialogs of its kind.
    std::vector<std::function<void(wxDialog*)>> steps;
    std::string answer_text;
    std::vector<std::string> messages;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(box->GetMessage().utf8_string());
            return wxID_OK;
        }
        if (dynamic_cast<wxFileDialog*>(dialog)) return wxID_CANCEL;
        if (auto* question = dynamic_cast<wxTextEntryDialog*>(dialog); question && !answer_text.empty()) {
            found_.look_at(question, "text question");
            question->SetValue(wxString::FromUTF8(answer_text));
            answer_text.clear();
            return wxID_OK;
        }
        wxWeakRef<wxDialog> shown(dialog);
        wxTheApp->CallAfter([this, shown] {
            settle(250);
            if (!shown) return;
            const std::string kind = "\"" + shown->GetTitle().utf8_string() + "\"";
            for (const auto& step : steps)
                if (shown) step(shown.get());
            if (!shown || !shown->IsModal()) return;
            settle(100);
            found_.look_at(shown.get(), kind);
            press_escape(shown.get());
            settle(100);
            if (shown && shown->IsModal()) {
                found_.fault(kind + ": Escape left it open");
                shown->EndModal(wxID_CANCEL);
            }
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    survey& found_;
};

// A modeless window shown, looked at, then sent Escape: a dialog must be
// gone or hidden after it (a frame, which Escape does not end, is closed).
void look_and_escape(survey& found, wxTopLevelWindow* window, const std::string& what, bool ends_on_escape = true) {
    if (!window) {
        found.fault(what + ": not opened");
        return;
    }
    wxWeakRef<wxTopLevelWindow> shown(window);
    if (!window->IsShown()) window->Show();
    settle(250);
    found.look_at(window, what);
    press_escape(window);
    settle(100);
    if (ends_on_escape && shown && shown->IsShown()) found.fault(what + ": Escape left it open");
    if (shown) shown->Destroy();
    settle(30);
}

// Each page of a module panel's page list, looked at.
void look_at_pages(survey& found, dg_param* window, const std::string& what) {
    auto* list = dynamic_cast<wxListBox*>(window->FindWindow(tq_param_prj_page_list));
    if (!list) return;
    for (unsigned i = 0; i < list->GetCount(); ++i) {
        test_gui::choose_list_row(list, int(i));
        settle(120);
        found.look_at(window, what + ", page " + list->GetString(i).utf8_string());
    }
}

tq_diagicon* icon_of(tq_auimain* frame, dg_family family) {
    tq_diagram_handler* handler = frame->doc->handler();
    for (std::uint32_t i = 1; i <= handler->icons.count(); ++i) {
        auto* icon = dynamic_cast<tq_diagicon*>(kel_icon_of(handler->icons.node_at(i)));
        if (icon && icon->module() && icon->module()->family() == family) return icon;
    }
    return nullptr;
}

// The whole survey, on the screen the program runs on.
void survey_every_window(survey& found) {
    kel_wxwin_window_rules rules;
    frame_test::app_context_for_test context;
    tq_app().builder = &ostrel_test::factory();
    // The counties' document with its files, in the folder it names them
    // from.
    const std::filesystem::path folder = context.folder.path();
    std::filesystem::copy_file(ostrel_test::fixture_file("program/nc_road.tq"), folder / "nc_road.tq");
    std::filesystem::copy_file(ostrel_test::fixture_file("modules/area/nc_births.txt"), folder / "nc_births.txt");
    for (const char* ext : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(ostrel_test::fixture_file(std::string("shapefile/nc") + ext),
                                   folder / (std::string("nc") + ext));
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    // The user's data folder (libraries, symbols) and working folder in the
    // scratch folder too.
    kel_owned<kel_path> user_was(kel_get_user_folder());
    kel_set_user_folder(frame_test::path_of(folder.string()).get());
    ASSERT_TRUE(context.prefs && context.prefs->set_path("tq_prefpath", frame_test::path_of(folder.string()).get()));

    modal_survey modals(found);
    tq_auimain_handler controller;
    tq_auimain* frame = controller.open_document(frame_test::path_of((folder / "nc_road.tq").string()).get());
    ASSERT_NE(frame, nullptr);
    tq_diagicon* page_icon = icon_of(frame, dg_family::page);
    ASSERT_NE(page_icon, nullptr);
    // The page composed: its map pane shows the filling's layers.
    ASSERT_TRUE(settle_until(
        [&] {
            auto* pane = dynamic_cast<tq_draw*>(page_icon->result_pane(tq_result_pane_kind::map));
            if (!pane || !pane->view()) return false;
            kel_layers_lock hold(*pane->view());
            return hold.held() && pane->view()->get_layers().count() > 2;
        },
        30000))
        << [&] {
               kel_owned<kel_string> report(frame->doc->handler()->group()->error_report_html());
               return report ? report->to_utf8() : std::string();
           }();
    settle(500);
    found.look_at(frame, "document frame");

    // Each module's parameter window, every page of its panel.
    for (const dg_family family :
         {dg_family::map, dg_family::data, dg_family::processing, dg_family::representation, dg_family::page}) {
        tq_diagicon* icon = icon_of(frame, family);
        if (!icon) {
            found.fault("no module of family " + std::to_string(dg_code(family)));
            continue;
        }
        dg_param* window = icon->open_parameters();
        const std::string what = "parameters of " + std::string(icon->module()->get_name()->to_utf8());
        if (window) {
            settle(300);
            look_at_pages(found, window, what);
        }
        look_and_escape(found, window, what);
    }

    // The page setup, with the layer properties stepped to every layer, the
    // layer deletion and the graphic properties of every object.
    auto* map_pane = dynamic_cast<tq_draw*>(page_icon->result_pane(tq_result_pane_kind::map));
    ASSERT_NE(map_pane, nullptr);
    modals.steps.push_back([&](wxDialog* dialog) {
        auto* detail = dynamic_cast<kel_layers_detail*>(dialog);
        if (!detail) return;
        // Down to the first layer, then up through every one.
        for (int step = 0; step < 8 && detail->next_button->IsEnabled(); ++step) {
            test_gui::press_button(detail, kel_layers_detail::id_next);
            settle(100);
        }
        for (int step = 0; step < 8; ++step) {
            found.look_at(detail, "layer properties of layer " + std::to_string(detail->current_index));
            if (!detail->previous_button->IsEnabled()) break;
            test_gui::press_button(detail, kel_layers_detail::id_previous);
            settle(100);
        }
    });
    modals.steps.push_back([&](wxDialog* dialog) {
        auto* page = dynamic_cast<kel_page_setup*>(dialog);
        if (!page) return;
        // Every layer made modifiable, one more added (its name asked).
        test_gui::press_button(page->layer_panel, kel_layers::id_modify_all);
        modals.answer_text = "Survey layer";
        test_gui::press_button(page->layer_panel, kel_layers::id_add);
        settle(100);
        test_gui::press_button(page->layer_panel, kel_layers::id_properties);
        test_gui::press_button(page->layer_panel, kel_layers::id_delete);
        page->page_view->select_all(false, false, true);
        test_gui::press_button(page, kel_page_setup_id::tool_properties);
        settle(100);
    });
    test_gui::press_button(map_pane, tq_draw::id_export);
    settle(200);
    // The map search.
    test_gui::press_button(map_pane, tq_draw::id_find);
    settle(200);

    // The menus' dialogs; the preferences on each page, with the symbol
    // library.
    modals.steps.push_back([&](wxDialog* dialog) {
        if (!dynamic_cast<tq_prefs*>(dialog)) return;
        for (const int page : {tq_prefs::id_folder_button, tq_prefs::id_diagram_button, tq_prefs::id_update_button,
                               tq_prefs::id_symbols_button}) {
            test_gui::press_button(dialog, page);
            settle(100);
            found.look_at(static_cast<wxTopLevelWindow*>(dialog), "preferences, page " + std::to_string(page));
        }
        const std::size_t told = modals.messages.size();
        test_gui::press_button(dialog, tq_prefs::id_check_now);
        if (modals.messages.size() != told + 1) found.fault("\"Check now\" said nothing");
        if (dialog->FindWindow(tq_prefs::id_update_check)->IsEnabled())
            found.fault("the update schedule can be chosen without an update server");
        test_gui::press_button(dialog, tq_prefs::id_symbols);
    });
    for (const int command : {int(tq_auimain_handler::cmd_about), int(tq_auimain_handler::cmd_preferences),
                              int(tq_auimain_handler::cmd_licences)}) {
        (void)controller.run_command(frame, command);
        settle(200);
    }

    // A new custom library: its question answered, its pane floating below
    // the menu bar, inside the screen.
    modals.answer_text = "Survey library";
    (void)controller.run_command(frame, tq_auimain_handler::cmd_new_library);
    settle(300);
    wxAuiPaneInfoArray& panes = frame->aui.GetAllPanes();
    bool floating = false;
    for (std::size_t i = 0; i < panes.GetCount(); ++i) {
        wxAuiPaneInfo& pane = panes.Item(i);
        if (!pane.IsFloating() || !pane.frame) continue;
        floating = true;
        found.look_at(pane.frame, "floating library " + pane.caption.utf8_string());
        if (pane.frame->GetScreenRect().GetTop() < frame->ClientToScreen(wxPoint(0, 0)).y)
            found.fault("the floating library covers the frame's menu bar");
    }
    if (!floating) found.fault("no floating library after New custom library");

    // The multi-map wizard, each page shown.
    modals.steps.push_back([&](wxDialog* dialog) {
        auto* wizard = dynamic_cast<tq_multimap_wiz*>(dialog);
        if (!wizard) return;
        const std::pair<wxWizardPage*, const char*> pages[] = {{wizard->type_page, "type"},
                                                               {wizard->module_page, "module"},
                                                               {wizard->files_page, "files"},
                                                               {wizard->export_page, "export"},
                                                               {wizard->outpath_page, "output folder"}};
        for (const auto& [page, name] : pages) {
            if (wizard->GetCurrentPage() != page) wizard->ShowPage(page);
            settle(120);
            found.look_at(wizard, std::string("multi-map wizard, page ") + name);
        }
        // The files page's remove button shows its picture, whole.
        auto* remove = dynamic_cast<wxBitmapButton*>(wizard->FindWindow(tq_mm_files_remove));
        if (!remove || !remove->GetBitmap().IsOk())
            found.fault("the multi-map wizard's remove button has no picture");
        else if (remove->GetSize().x < remove->GetBestSize().x || remove->GetSize().y < remove->GetBestSize().y)
            found.fault("the multi-map wizard's remove button cuts its picture");
    });
    test_gui::press_button(frame->doc, tq_doc_multimap);
    settle(200);

    // The column wizard of a map opened in the document pane.
    // (Both wizards: the map's and the data file's.)
    modals.steps.push_back([&](wxDialog* dialog) {
        if (!dynamic_cast<kel_mifcol_wiz*>(dialog) && !dynamic_cast<tq_datcol_wiz*>(dialog)) return;
        const std::string name = dialog->GetTitle().utf8_string();
        found.look_at(static_cast<wxTopLevelWindow*>(dialog), name + ", first page");
        test_gui::press_button(dialog, wxID_FORWARD);
        settle(150);
        found.look_at(static_cast<wxTopLevelWindow*>(dialog), name + ", second page");
    });
    (void)frame->doc->open_path(frame_test::path_of((folder / "nc.shp").string()).get());
    settle(300);

    // The dialogs other windows open, on the document frame.
    wxColourData colours;
    look_and_escape(found, new kel_color_dialog(frame, &colours), "colour dialog");
    look_and_escape(found,
                    new kel_fontsel_dial(frame, wxID_ANY, kel_fontsel_flags{}, "Font", wxDefaultPosition, wxDefaultSize,
                                         wxDEFAULT_DIALOG_STYLE),
                    "font chooser");
    look_and_escape(
        found,
        new kel_hatch_panel(frame, wxID_ANY, "Hatches", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
        "hatch editor");
    look_and_escape(found, new kel_imagesel_dial(frame, wxID_ANY), "picture chooser");
    look_and_escape(found, new kel_input_matrix(frame, kel_input_matrix::id_dialog, wxString()), "input matrix");
    kel_string graph_title("Graph");
    look_and_escape(found, new dg_graph(frame, &graph_title), "graph window", false);
    look_and_escape(found, new kel_wxdom_new_scale(frame, kel_wxdom_new_scale::id_dialog, "uid_wxdom_newscale"),
                    "new scale");
    look_and_escape(found, new kel_wxdom_click_delegate(frame, kel_wxdom_click_delegate::id_dialog, "uid_wxdomcd_dial"),
                    "point dialog");
    look_and_escape(found, new tq_xls_sheet(frame, tq_xls_sheet::default_id, wxString()), "sheet choice");
    look_and_escape(found, new kel_wxdom_searchres(frame, kel_wxdom_searchres::id_dialog, "domres"),
                    "map search results");
    {
        // The predefined hatches' popup, modal as its button runs it.
        kel_hatchbmp popup(frame, frame->ClientToScreen(wxPoint(60, 60)), 1.0);
        (void)popup.ShowModal();
    }
    {
        auto* matrix = new kel_input_matrix(frame, kel_input_matrix::id_dialog, wxString());
        look_and_escape(found, new kel_inputm_add(matrix, wxID_ANY, "Add a data"), "input matrix, add a data");
        matrix->Destroy();
        settle(30);
    }
    {
        // A report window (the document's error report, a module's
        // messages), shown modeless.
        kel_string report("<html><body><p>Report</p></body></html>");
        if (kel_wxwin_show_html_dialog(frame, &report, 400, 300, 1))
            look_and_escape(found, dynamic_cast<wxTopLevelWindow*>(wxTopLevelWindows.GetLast()->GetData()),
                            "report window");
        else
            found.fault("the report window did not open");
    }
    {
        auto* wizard = new tq_datcol_wiz(frame);
        kel_owned<kel_path> births = frame_test::path_of((folder / "nc_births.txt").string());
        wizard->file = births.get();
        wizard->header = true;
        if (wizard->read_preview())
            (void)wizard->run();
        else
            found.fault("the data column wizard cannot read its file");
        wizard->Destroy();
        settle(30);
    }
    kel_string question("Survey"), prompt("A question asked of the user"), initial("answer");
    kel_owned<kel_string> typed(kel_wxwin_ask_text(frame, &question, &prompt, &initial, 0, 0));

    frame->Destroy();
    settle(200);
    for (const std::string& message : modals.messages) std::printf("message: %s\n", message.c_str());
    kel_set_user_folder(user_was.get());
    std::filesystem::current_path(was);
}

}  // namespace

TEST(ProgramWindows, EveryWindowFitsA1280By800ScreenWholeAndEveryDialogEndsOnEscape) {
    if (std::getenv(child_flag)) {
        survey found;
        survey_every_window(found);
        for (const std::string& name : found.seen) std::printf("looked at: %s\n", name.c_str());
        std::string faults;
        for (const std::string& fault : found.faults) faults += fault + "\n";
        EXPECT_TRUE(found.faults.empty()) << faults;
        EXPECT_GE(found.seen.size(), 40u) << "windows looked at";
        return;
    }
    // The same test again, in a process of its own on a screen of that size.
    program_test::private_display display(screen);
    ASSERT_FALSE(display.name().empty());
    const std::string filter =
        "--gtest_filter=ProgramWindows.EveryWindowFitsA1280By800ScreenWholeAndEveryDialogEndsOnEscape";
    scratch_folder scratch;
    const std::string output = scratch / "survey.txt";
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        program_test::end_with_parent(parent);
        setenv("DISPLAY", display.name().c_str(), 1);
        setenv(child_flag, "1", 1);
        setenv("OSTREL_CASE_TIMEOUT", "280", 1);
        if (!std::freopen(output.c_str(), "w", stdout) || !std::freopen(output.c_str(), "a", stderr)) _exit(126);
        execl("/proc/self/exe", "windows_survey", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::ifstream read(output);
    const std::string report((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    EXPECT_NE(report.find("[  PASSED  ] 1 test"), std::string::npos) << report;
}

// The preferences dialog: its pages and ids, each box written at once (read
// back with the sqlite3 tool), 10021 following 10020, hues stored on Close
// only, a chosen folder kept after Escape; every page whole at one size;
// without an update server no schedule and "Check now" saying why.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "app/prefs/prefs_dialog.h"
#include "app/update/update_check.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/wx_text.h"
#include "tests/app/library/library_test_support.h"
#include "tests/support/window_faults.h"
#include "tests/widgets/gui_support.h"
#include "widgets/buttons/bitmap_button.h"
#include "widgets/colour/hue_select.h"

namespace prefs_dialog_gui_test {

using namespace library_test;
using widgets_test::stored_preference;

namespace {

// Setting the value of a wxCheckBox from code sends no event, so the click is completed by hand:
// the box takes its new state first, then the dialog gets the event a real click would have
// caused. A handler that looks at the box and one that looks at the event therefore see the same
// state.
void click_box(tq_prefs& dialog, wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    // The event's integer is what its IsChecked() reports, so it has to agree with the value set
    // on the box.
    event.SetInt(on ? 1 : 0);
    dialog.GetEventHandler()->ProcessEvent(event);
}

// The event starts at the button itself and, being a command event, climbs to the parents when not
// handled there. It thus reaches a handler on the button, its page or the dialog. The id must
// belong to a window of the dialog, because the found pointer is used directly.
void click(tq_prefs& dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog.FindWindow(id));
    dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(event);
}

// The key is sent as a char hook, the event a dialog gets before any control sees the key, so the
// result does not depend on which control has the focus.
void press_escape(tq_prefs& dialog) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(key);
}

// The context is a member, so it exists before the constructor body makes the dialog and outlives
// the destructor body that destroys it. The dialog can therefore use the preference store for its
// whole life.
struct prefs_fixture {
    prefs_fixture() {
        frame = new wxFrame(nullptr, wxID_ANY, "host");
        frame->Show();
        dialog = new tq_prefs(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        dialog->load_values();
    }
    ~prefs_fixture() {
        // Destroy on a top-level window only queues the deletion for later. Settling here lets it
        // happen while the context is still alive.
        dialog->Destroy();
        frame->Destroy();
        settle(20);
    }
    // Reads the database file in the scratch folder rather than asking the store object, so a
    // value found here has really been written and is not just held in memory.
    std::string stored(const char* key) const { return stored_preference(context.folder / "prefdb", key); }

    library_context context;
    wxFrame* frame = nullptr;
    tq_prefs* dialog = nullptr;
};

}  // namespace

TEST(PreferencesDialog, OpensOnTheFolderPageAndEachPageButtonShowsItsPageAlone) {
    prefs_fixture f;
    tq_prefs& d = *f.dialog;
    EXPECT_EQ(d.GetTitle(), kel_wx_catalogue_text("pref_title"));
    EXPECT_EQ(d.GetName(), "dialog");
    const int buttons[] = {tq_prefs::id_folder_button, tq_prefs::id_diagram_button, tq_prefs::id_update_button,
                           tq_prefs::id_symbols_button};
    // Each page button must be a grouped toggle of the same width. The ASSERT ends the test on a
    // wrong or absent control, before the pointer is used.
    for (int id : buttons) {
        auto* button = dynamic_cast<kel_wxbbut*>(d.FindWindow(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->is_toggle());
        EXPECT_TRUE(button->is_grouped());
        EXPECT_EQ(button->GetSize().x, 65);
    }
    EXPECT_TRUE(dynamic_cast<kel_wxbbut*>(d.FindWindow(tq_prefs::id_folder_button))->is_pushed());
    EXPECT_TRUE(d.folder_page->IsShown());
    // The three flags are joined with "or", so a single extra visible page is enough to fail.
    EXPECT_FALSE(d.diagram_page->IsShown() || d.update_page->IsShown() || d.symbols_page->IsShown());
    EXPECT_EQ(d.FindWindow(tq_prefs::id_choose_folder)->GetLabel(), kel_wx_catalogue_text("uid_tqpref_folderchoose"));
    EXPECT_EQ(d.FindWindow(wxID_CANCEL)->GetLabel(), kel_wx_catalogue_text("uid_close"));
    EXPECT_EQ(d.folder_text->GetId(), tq_prefs::id_folder_text);
    EXPECT_FALSE(d.folder_text->IsEditable());

    // From here the pages change through clicks alone; after each click the page shown before must
    // be hidden again.
    click(d, tq_prefs::id_symbols_button);
    EXPECT_TRUE(d.symbols_page->IsShown());
    EXPECT_FALSE(d.folder_page->IsShown() || d.diagram_page->IsShown() || d.update_page->IsShown());
    EXPECT_NE(d.symbols_page->FindWindow(tq_prefs::id_symbols), nullptr);
    click(d, tq_prefs::id_diagram_button);
    EXPECT_TRUE(d.diagram_page->IsShown());
    EXPECT_FALSE(d.symbols_page->IsShown());
}

TEST(PreferencesDialog, EveryBoxIsStoredAtOnceAndTheQuitBoxFollowsTheAskBox) {
    prefs_fixture f;
    tq_prefs& d = *f.dialog;
    ASSERT_TRUE(f.context.prefs->set_bool("tq_updatecheck", true));
    const struct {
        wxCheckBox* box;
        const char* key;
    } boxes[] = {{d.empty_box, "tq_diagnewempty"},           {d.autosave_box, "tq_diagautosave"},
                 {d.ask_box, "tq_diagcheckexitlastclose"},   {d.quit_box, "tq_diagexitlastclose"},
                 {d.startup_box, "tq_diagcheckstartupdocs"}, {d.update_box, "tq_updatecheck"}};
    // The cells the store writes for true and false, as sqlite3 prints them.
    ASSERT_TRUE(f.context.prefs->set_bool("probe_on", true));
    ASSERT_TRUE(f.context.prefs->set_bool("probe_off", false));
    const std::string on = f.stored("probe_on"), off = f.stored("probe_off");
    // The expected cells come from two probe keys written by the store itself, so the test does
    // not depend on how a boolean is stored. They must differ, or the loop below could not tell on
    // from off.
    ASSERT_FALSE(on.empty());
    ASSERT_NE(on, off);
    // Each box is clicked on and then off, so at least one of the two clicks has to change the
    // stored cell, whatever it held at the start. The cell is read straight after the click, with
    // no Close in between.
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.key);
        click_box(d, b.box, true);
        EXPECT_EQ(f.stored(b.key), on);
        click_box(d, b.box, false);
        EXPECT_EQ(f.stored(b.key), off);
    }
    // The dependence is inverse: ask on disables the quit box, ask off enables it again.
    click_box(d, d.ask_box, true);
    EXPECT_FALSE(d.quit_box->IsEnabled());
    click_box(d, d.ask_box, false);
    EXPECT_TRUE(d.quit_box->IsEnabled());

    // Loading shows the store: 10021 disabled while 10020 is on.
    ASSERT_TRUE(f.context.prefs->set_bool("tq_diagcheckexitlastclose", true));
    ASSERT_TRUE(f.context.prefs->set_bool("tq_diagautosave", true));
    ASSERT_TRUE(f.context.prefs->set_int("tq_diaglibhue", 200));
    // The values above went into the store behind the dialog's back, so the boxes and the hue can
    // only show them after this reload.
    d.load_values();
    EXPECT_TRUE(d.ask_box->GetValue());
    EXPECT_FALSE(d.quit_box->IsEnabled());
    EXPECT_TRUE(d.autosave_box->GetValue());
    EXPECT_EQ(d.library_hue->hue(), 200);
}

TEST(PreferencesDialog, HuesAreStoredOnCloseOnlyAndAChosenFolderSurvivesEscape) {
    library_context context;
    wxFrame* host = new wxFrame(nullptr, wxID_ANY, "host");
    host->Show();
    // The starting hue 30 differs from the 120 set later, so the stored number tells whether the
    // dialog wrote its hue.
    ASSERT_TRUE(context.prefs->set_int("tq_diagdiaghue", 30));
    const std::string chosen = context.folder / "work";
    std::filesystem::create_directories(chosen);
    // The replacement answers the folder question at once, so no native chooser opens. It refers
    // to a local variable of this test, which is why the previous chooser is put back at the end.
    kel_file_chooser previous = kel_set_file_chooser([&](const kel_file_request& request) {
        EXPECT_EQ(request.selector, kel_file_selector::folder);
        EXPECT_EQ(request.message, kel_wx_catalogue_text("uid_tqpref_folderchoose"));
        return kel_file_answer{true, wxString::FromUTF8(chosen), 0};
    });
    // Escape goes first because it must leave the store at 30 and without a library hue; the Close
    // round, which starts from the same store, then changes both.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "escape");
        // A new dialog for each round has no values left from the last one, so what it shows after
        // loading comes from the store.
        tq_prefs dialog(host, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        dialog.load_values();
        EXPECT_EQ(dialog.diagram_hue->hue(), 30) << "Escape stored no hue";
        // The folder stored by the first round shows in native form.
        if (close) {
            EXPECT_EQ(dialog.folder_text->GetValue().utf8_string(), chosen);
        }
        int code = -1;
        // ShowModal does not return until the dialog ends, so the clicks are queued beforehand and
        // run inside its modal loop. The last of them closes the dialog and lets the test go on.
        dialog.CallAfter([&] {
            click(dialog, tq_prefs::id_choose_folder);
            dialog.diagram_hue->set_hue(120);
            dialog.library_hue->set_hue(kel_hue_control::no_hue);
            if (close)
                click(dialog, wxID_CANCEL);
            else
                press_escape(dialog);
        });
        code = dialog.ShowModal();
        kel_path* folder = context.prefs->get_path("tq_prefpath");
        // The found flag speaks of the latest read, so it is checked before another key is asked
        // for.
        ASSERT_TRUE(context.prefs->found && folder);
        EXPECT_EQ(std::string(folder->get_native_text()), chosen);
        EXPECT_EQ(dialog.folder_text->GetValue().utf8_string(), chosen);
        const std::int32_t hue = context.prefs->get_int("tq_diagdiaghue");
        if (close) {
            // Close gives wxID_CANCEL and Escape gives 0, so the code also proves which way the
            // dialog was left.
            EXPECT_EQ(code, wxID_CANCEL);
            EXPECT_EQ(hue, 120);
            // Choosing no hue is stored as a number of its own, 361, and does not leave the key
            // absent.
            EXPECT_EQ(context.prefs->get_int("tq_diaglibhue"), 361);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(hue, 30);
            (void)context.prefs->get_int("tq_diaglibhue");
            // Nothing has written the library hue in the first round, so the read is made only for
            // its found flag.
            EXPECT_FALSE(context.prefs->found);
        }
    }
    (void)kel_set_file_chooser(previous);
    host->Destroy();
    settle(20);
}

TEST(PreferencesDialog, EveryPageIsWholeAtTheSizeItOpensAt) {
    prefs_fixture f;
    tq_prefs& d = *f.dialog;
    d.Show();
    settle(50);
    // The size is taken after settling, when the shown dialog has its final layout, and is what
    // each page is compared with.
    const wxSize opened = d.GetSize();
    for (const int page : {tq_prefs::id_folder_button, tq_prefs::id_diagram_button, tq_prefs::id_update_button,
                           tq_prefs::id_symbols_button}) {
        SCOPED_TRACE(page);
        click(d, page);
        settle(30);
        EXPECT_EQ(d.GetSize(), opened) << "the dialog keeps its size from page to page";
        std::string faults;
        // The faults are gathered into one text, so a failure lists all those of the page at once.
        for (const std::string& fault : test_gui::window_faults(&d, wxRect(wxPoint(0, 0), wxGetDisplaySize())))
            faults += fault + "\n";
        EXPECT_EQ(faults, "");
    }
    // The diagrams page shows its last colour chooser and its note whole.
    click(d, tq_prefs::id_diagram_button);
    settle(30);
    const wxWindow* note = d.FindWindow(tq_prefs::id_hue_note);
    ASSERT_NE(note, nullptr);
    // Screen coordinates are used because the note and the page area need not share a parent, and
    // client positions would then not compare.
    EXPECT_LE(note->GetScreenRect().GetBottom(), d.pages->GetScreenRect().GetBottom());
    EXPECT_TRUE(d.user_hue->IsShownOnScreen());
    d.Hide();
}

TEST(PreferencesDialog, WithoutAnUpdateServerTheScheduleIsOffAndCheckNowSaysWhy) {
    // The update server is a setting outside the fixture, so it is kept here and put back on the
    // last line for the tests that follow.
    const tq_update_server server = tq_current_update_server();
    tq_set_update_server("", 80);
    {
        prefs_fixture f;
        // The store says the check is on, yet the box must show off and disabled: the absent
        // server outweighs the stored value.
        ASSERT_TRUE(f.context.prefs->set_bool("tq_updatecheck", true));
        f.dialog->load_values();
        EXPECT_FALSE(f.dialog->update_box->IsEnabled());
        EXPECT_FALSE(f.dialog->update_box->GetValue());
        int checks = 0;
        // A counter takes the place of the real check, so no network is used and a call that
        // should not happen is noticed.
        f.dialog->check_now = [&](wxWindow*) { ++checks; };
        // The answerer must exist before the click, as the message box would otherwise wait for a
        // user.
        widgets_test::message_answerer said(wxID_OK);
        click(*f.dialog, tq_prefs::id_check_now);
        EXPECT_EQ(checks, 0);
        EXPECT_EQ(said.messages,
                  std::vector<std::string>{kel_wx_catalogue_text("uid_tqpref_updatenoserver").utf8_string()});
        EXPECT_EQ(said.captions, std::vector<std::string>{"Message"});
    }
    // With a server the schedule is the user's and Check now checks.
    tq_set_update_server("updates.example", 80);
    {
        prefs_fixture f;
        // This fixture is made after the server was set, so the box is already enabled by the load
        // in its constructor.
        EXPECT_TRUE(f.dialog->update_box->IsEnabled());
        int checks = 0;
        f.dialog->check_now = [&](wxWindow*) { ++checks; };
        click(*f.dialog, tq_prefs::id_check_now);
        EXPECT_EQ(checks, 1);
    }
    tq_set_update_server(server.host, server.port);
}

}  // namespace prefs_dialog_gui_test

// tq_prefs: the preferences dialog. Four grouped toggle picture buttons
// (folder, diagrams, update, symbols) show one page each; the check boxes
// and the working folder are written to the preferences store the moment
// the user changes them, the three background hues only when the dialog
// is closed with its Close button or close box. Escape ends the dialog at
// once with code 0 and stores no hue.
//
//   control                      key
//   10016 folder text            "tq_prefpath" (button 10014 chooses it)
//   10023 startup documents      "tq_diagcheckstartupdocs"
//   10020 ask at last close      "tq_diagcheckexitlastclose"
//   10021 quit at last close     "tq_diagexitlastclose" (enabled while
//                                10020 is off)
//   10018 new documents empty    "tq_diagnewempty"
//   10019 automatic backups      "tq_diagautosave"
//   10031, 10000, 10002 hues     "tq_diagdiaghue", "tq_diaglibhue",
//                                "tq_diaguserhue" (361: no hue)
//   10024 update check           "tq_updatecheck" (disabled and shown off
//                                in a build without an update server;
//                                "Check now" then says so)
//
// The pages share the room of the largest, so that the dialog keeps its
// size from page to page and no page is cut.
//
// A key missing from the store leaves its control as built.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <functional>

class kel_hue_select;
class kel_wxbbut;
class wxCheckBox;
class wxPanel;
class wxTextCtrl;

class tq_prefs : public wxDialog {
public:
    enum id : int {
        id_lib_hue = 10000,
        id_lib_hue_label = 10001,
        id_user_hue = 10002,
        id_folder_button = 10004,
        id_folder_label = 10005,
        id_diagram_button = 10006,
        id_diagram_label = 10007,
        id_update_button = 10008,
        id_update_label = 10009,
        id_symbols_button = 10010,
        id_symbols_label = 10011,
        id_pages = 10012,
        id_folder_page = 10013,
        id_choose_folder = 10014,
        id_user_hue_label = 10015,
        id_folder_text = 10016,
        id_diagram_page = 10017,
        id_new_empty = 10018,
        id_autosave = 10019,
        id_ask_last_close = 10020,
        id_quit_last_close = 10021,
        id_update_page = 10022,
        id_startup_docs = 10023,
        id_update_check = 10024,
        id_update_text = 10025,
        id_check_now = 10026,
        id_update_note = 10027,
        id_symbols_page = 10028,
        id_symbols = 10029,
        id_diagram_hue = 10031,
        id_diagram_hue_label = 10032,
        id_hue_note = 10033,
    };

    tq_prefs();
    tq_prefs(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
             long style);
    bool create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
                long style);
    // Shows the stored preferences.
    void load_values();

    // What "Check now" runs, with the dialog as parent (the controller's
    // update check); nothing when empty.
    std::function<void(wxWindow*)> check_now;

    wxPanel* pages = nullptr;
    wxPanel* folder_page = nullptr;
    wxTextCtrl* folder_text = nullptr;
    wxPanel* diagram_page = nullptr;
    wxCheckBox* startup_box = nullptr;
    wxCheckBox* ask_box = nullptr;
    wxCheckBox* quit_box = nullptr;
    wxCheckBox* empty_box = nullptr;
    wxCheckBox* autosave_box = nullptr;
    kel_hue_select* diagram_hue = nullptr;
    kel_hue_select* library_hue = nullptr;
    kel_hue_select* user_hue = nullptr;
    wxPanel* update_page = nullptr;
    wxCheckBox* update_box = nullptr;
    wxPanel* symbols_page = nullptr;

    // Whether the build has an update server to check.
    static bool update_server_known();

private:
    void build();
    void show_page(int button_id);
    void store_hues();
    void on_close(wxCloseEvent& event);
    void on_close_button(wxCommandEvent& event);
    void on_key(wxKeyEvent& event);
    void on_box(wxCommandEvent& event);
    void on_choose_folder(wxCommandEvent& event);
    void on_check_now(wxCommandEvent& event);
    void on_symbols(wxCommandEvent& event);
    void on_page_button(wxCommandEvent& event);
};

// The object search of the map canvas: kel_wxdom_search fills in the hooks
// of the view's search (view/map_view/search.h) with two dialogs, made once
// with the view (children of the view's parent window) and hidden between
// runs.
//
// Request (kel_wxdom_searchreq, id 3500): where to search (identifiers,
// names), how (exact or partial) and the text. Enter in the text field is
// OK. Result (kel_wxdom_searchres, id 3508): the objects found, each with a
// check box, "Select all", "Unselect all", "Back to the search", OK and
// Cancel. Nothing found: the question "uid_wxdoms_nothing" with Yes and No.
// Each dialog's help button shows its page ("wxdomsearch.htm",
// "wxdomsearch2.htm" in the language's folder beside the program) in a
// modeless window; a missing page is said in that window.
//
// Threads. GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <functional>
#include <vector>

#include "view/map_view/search.h"

class kel_wxdom;
class wxCheckBox;
class wxCheckListBox;
class wxRadioBox;
class wxTextCtrl;

class kel_wxdom_searchreq : public wxDialog {
public:
    static constexpr int id_dialog = 3500;
    static constexpr int id_where = 3501;
    static constexpr int id_identifiers = 3502;
    static constexpr int id_names = 3503;
    static constexpr int id_how = 3504;
    static constexpr int id_text_box = 3505;
    static constexpr int id_text = 3506;
    static constexpr int id_help = 3515;

    kel_wxdom_searchreq(wxWindow* parent, wxWindowID id, const wxString& title,
                        const wxPoint& position = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                        long style = wxDEFAULT_DIALOG_STYLE);

    // Enter in the text field: OK at once.
    void on_text_enter(wxCommandEvent& event);
    void on_help(wxCommandEvent& event);

    wxRadioBox* how_choice = nullptr;  // item 0 exact, item 1 partial
    wxCheckBox* identifiers_check = nullptr;
    wxCheckBox* names_check = nullptr;
    wxTextCtrl* text_field = nullptr;

private:
    void build_controls();
};

class kel_wxdom_searchres : public wxDialog {
public:
    static constexpr int id_dialog = 3508;
    static constexpr int id_list = 3509;
    static constexpr int id_help = 3510;
    static constexpr int id_all = 3511;
    static constexpr int id_none = 3512;
    static constexpr int id_info = 3513;
    static constexpr int id_back = 3514;

    kel_wxdom_searchres(wxWindow* parent, wxWindowID id, const wxString& title,
                        const wxPoint& position = wxDefaultPosition, const wxSize& size = wxSize(400, 400),
                        long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Every item checked (unchecked).
    void on_select_all(wxCommandEvent& event);
    void on_select_none(wxCommandEvent& event);
    // back_requested, then the dialog ends with Cancel.
    void on_back(wxCommandEvent& event);
    void on_help(wxCommandEvent& event);

    wxCheckListBox* list = nullptr;
    bool back_requested = false;

private:
    void build_controls();
};

class kel_wxdom_search : public kel_map_search {
public:
    // Makes both dialogs; valid stays false when either cannot be made.
    explicit kel_wxdom_search(kel_wxdom* canvas);
    // Destroys the dialogs (unless their parent has gone first).
    ~kel_wxdom_search() override;

    wxWeakRef<kel_wxdom_searchreq> request_dialog;
    wxWeakRef<kel_wxdom_searchres> result_dialog;
    // Where the "nothing found" question goes; null: a message box.
    std::function<bool(const wxString&)> question_hook;

protected:
    void load_request() override;
    bool ask_request() override;
    bool ask_search_again() override;
    kel_search_choice choose_hits(std::vector<kel_search_hit>& hits) override;
    void show_busy(bool busy) override;

private:
    // The window whose cursor shows the wait: the view's parent, or the
    // view.
    wxWindow* cursor_window() const;

    kel_wxdom* canvas_ = nullptr;  // not owned
};

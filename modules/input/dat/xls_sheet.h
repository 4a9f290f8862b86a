// The sheet chooser of the data-module panel: a small modal dialog whose
// list (a kel_listdrop, id 10002) shows the sheets of a workbook with a
// check box each, at most one checked; the current sheet starts checked.
// OK (5100) and Cancel (5101, "uid_cancel") end it. The caller reads the
// first checked sheet after OK; none checked, or Cancel, means no choice.
//
// Each row's data is the caller's sheet name (borrowed: the caller's list
// outlives the dialog). The dialog reacts to no event of its list.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

#include "widgets/lists/listdrop.h"

class kel_list;
class kel_string;

class tq_xls_sheet : public wxDialog, public kel_listdrop_observer {
public:
    static constexpr int list_id = 10002;
    static constexpr int default_id = 10001;

    tq_xls_sheet();
    tq_xls_sheet(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxSize(200, 250),
                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);

    void build();
    // One row a name of the list (kel_string items), in order, the one
    // equal to the current name checked.
    void set_sheets(const kel_list* names, const kel_string* current);
    // The first checked row's name; null when none is checked.
    const kel_string* checked_sheet() const;

    void items_moved(kel_listdrop*) override {}
    void item_checked(kel_listdrop*, std::uint32_t, bool) override {}

    kel_listdrop* list = nullptr;

private:
    wxDECLARE_DYNAMIC_CLASS(tq_xls_sheet);
};

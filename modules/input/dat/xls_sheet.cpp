/*
 * Fills a one-list dialog with a workbook's sheet names and reads the choice back from the row
 * check boxes, so the list itself holds the only record of it. The parent-taking constructor calls
 * build(); after the default constructor build() must be called first, since until then the list
 * is null, set_sheets does nothing and checked_sheet answers null.
 */
#include "modules/input/dat/xls_sheet.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/screen/wxwin.h"

wxIMPLEMENT_DYNAMIC_CLASS(tq_xls_sheet, wxDialog);

tq_xls_sheet::tq_xls_sheet() = default;

tq_xls_sheet::tq_xls_sheet(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                           const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog") {
    build();
}

void tq_xls_sheet::build() {
    list = new kel_listdrop(this, list_id);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(list, 1, wxEXPAND | wxALL, 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    column->Add(buttons, 0, wxALIGN_RIGHT);
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, "uid_cancel"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    SetSizer(column);
    (void)kel_wxwin_translate_labels(this);
    const kel_string* title = kel_message_text("uid_tqdat_xls_sheet_choice");
    SetTitle(title ? wxString::FromUTF8(title->to_utf8()) : wxString("uid_tqdat_xls_sheet_choice"));
}

void tq_xls_sheet::set_sheets(const kel_list* names, const kel_string* current) {
    if (!list) return;
    const kel_list_view<kel_string> sheets(names);
    list->set_item_count(sheets.count());
    std::uint32_t i = 0;
    std::uint32_t checked = 0;
    for (kel_string* name : sheets) {
        list->set_item(++i, name, name);
        // The first match wins, so a repeated name is checked once. With sheets A, B, C and
        // current B, checked ends as 2; 0 means no match, which works because rows count from 1.
        if (!checked && current && name && name->equals(current)) checked = i;
    }
    list->set_observer(this);
    list->set_checkable(true, true);
    if (checked) list->set_checked(checked, true);
    list->refresh_items();
}

const kel_string* tq_xls_sheet::checked_sheet() const {
    if (!list) return nullptr;
    for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(list->GetItemCount()); ++i)
        if (list->is_checked(i)) return static_cast<const kel_string*>(list->get_item_data(i));
    return nullptr;
}

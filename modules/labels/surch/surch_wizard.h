// The link-table wizard of the sea urchins' parameter window: five white
// pages (source type, ODBC, sheet, start column, end column) over one
// tq_surch_wizard_model (surch/surch_wizard_model.h), which decides the page
// sequence, the refusals, the columns and the texts; the pages only show it
// and pass the user's gestures on.
//
// Calling order: construct (parent, id 10000), set_base_path, preset the
// start column (start_page->column() / model().start_column),
// load_description, set_map_ids, run; after Finish read the model's
// source, start_column, end_column and columns_text; Destroy. The wizard
// writes nothing into a module. A refusal is a "Message" box with OK and
// keeps the page; the identifier question is a Yes/No box.
//
// Help panes show "wiz/tqsurch_type.htm" and "wiz/tqsurch_odbc.htm" of the
// interface language (English when missing there); without the file the
// pane stays empty.
//
// GUI thread only; the ODBC connection and the previews run here, bounded
// by the reader's timeouts.
#pragma once

#include <wx/wizard.h>

#include <cstdint>

#include "modules/labels/surch/surch_wizard_model.h"

class kel_data_tree;
class kel_list;
class kel_path;
class tq_surch_wiz;
class wxGrid;
class wxGridEvent;
class wxGridRangeSelectEvent;
class wxHtmlWindow;
class wxListBox;
class wxTextCtrl;

// Window ids.
enum tq_surch_wiz_id : int {
    tq_surch_wiz_default_id = 10000,
    tq_surch_type_file = 10002,
    tq_surch_odbc_source_label = 10003,
    tq_surch_type_selection = 10004,
    tq_surch_odbc_source = 10005,
    tq_surch_type_selection_label = 10006,
    tq_surch_type_odbc = 10007,
    tq_surch_type_help = 10009,
    tq_surch_odbc_help = 10010,
    tq_surch_odbc_login_label = 10011,
    tq_surch_odbc_login = 10012,
    tq_surch_col1_grid = 10014,
    tq_surch_odbc_password_label = 10016,
    tq_surch_col1_prompt = 10017,
    tq_surch_odbc_password = 10018,
    tq_surch_col2_prompt = 10019,
    tq_surch_col2_grid = 10020,
    tq_surch_odbc_request_label = 10022,
    tq_surch_xls_prompt = 10023,
    tq_surch_odbc_request = 10024,
    tq_surch_col2_selection_label = 10026,
    tq_surch_xls_grid = 10027,
    tq_surch_xls_sheets_label = 10029,
    tq_surch_xls_sheets = 10030,
    tq_surch_col1_selection_label = 10031,
    tq_surch_col1_selection = 10033,
    tq_surch_col2_selection = 10034,
};

class tq_surch_type : public wxWizardPage {
public:
    explicit tq_surch_type(tq_surch_wiz* owner);
    wxWizardPage* GetPrev() const override { return nullptr; }
    wxWizardPage* GetNext() const override;
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    void on_choose_file(wxCommandEvent& event);
    void on_choose_odbc(wxCommandEvent& event);

    wxTextCtrl* selection = nullptr;
    wxHtmlWindow* help = nullptr;

private:
    tq_surch_wiz* wizard_;
};

class tq_surch_odbc : public wxWizardPage {
public:
    explicit tq_surch_odbc(tq_surch_wiz* owner);
    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override;
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    void on_page_changing(wxWizardEvent& event);

    wxTextCtrl* source = nullptr;
    wxTextCtrl* login = nullptr;
    wxTextCtrl* password = nullptr;
    wxTextCtrl* request = nullptr;
    wxHtmlWindow* help = nullptr;

private:
    tq_surch_wiz* wizard_;
};

class tq_surch_xlspage : public wxWizardPage {
public:
    explicit tq_surch_xlspage(tq_surch_wiz* owner);
    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override;
    bool TransferDataToWindow() override;
    void on_page_changing(wxWizardEvent& event);
    void on_sheet_selected(wxCommandEvent& event);

    wxListBox* sheets = nullptr;
    wxGrid* grid = nullptr;
    // True while the page refills itself (its list raises no choice then).
    bool filling = false;

private:
    tq_surch_wiz* wizard_;
};

// The start (first) and end (second) column pages.
class tq_surch_colpage : public wxWizardPage {
public:
    tq_surch_colpage(tq_surch_wiz* owner, bool end_page);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    void on_page_changing(wxWizardEvent& event);
    void on_cell_click(wxGridEvent& event);
    void on_range_select(wxGridRangeSelectEvent& event);
    // The description and the column summary in the selection text.
    void show_selection();
    // The grid from the preview, the page's column alone selected.
    void fill_grid();
    // The page's column from the grid's selection.
    void store_column();
    std::int32_t column() const;

    wxGrid* grid = nullptr;
    wxTextCtrl* selection = nullptr;

protected:
    tq_surch_wiz* wizard_;
    bool end_page_;
};

class tq_surch_col1 : public tq_surch_colpage {
public:
    explicit tq_surch_col1(tq_surch_wiz* owner) : tq_surch_colpage(owner, false) {}
    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override;
};

class tq_surch_col2 : public tq_surch_colpage {
public:
    explicit tq_surch_col2(tq_surch_wiz* owner) : tq_surch_colpage(owner, true) {}
    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override { return nullptr; }
};

class tq_surch_wiz : public wxWizard {
public:
    explicit tq_surch_wiz(wxWindow* parent, wxWindowID id = tq_surch_wiz_default_id,
                          const wxPoint& position = wxDefaultPosition);
    ~tq_surch_wiz() override;

    void set_base_path(const kel_path* folder) { model_.set_base_path(folder); }
    void load_description(kel_data_tree* node);
    void set_map_ids(const kel_list* entities) { model_.set_map_ids(entities); }
    // Shows the wizard modally from the source type page: true on Finish.
    [[nodiscard]] bool run();
    std::string columns_text() const { return model_.columns_text(); }

    tq_surch_wizard_model& model() { return model_; }
    // The page of the model's name (null for none).
    wxWizardPage* page_of(tq_surch_page page) const;

    tq_surch_type* type_page = nullptr;
    tq_surch_odbc* odbc_page = nullptr;
    tq_surch_xlspage* sheet_page = nullptr;
    tq_surch_col1* start_page = nullptr;
    tq_surch_col2* end_page = nullptr;

private:
    void create_pages();

    tq_surch_wizard_model model_;
};

/*
 * Builds the parameter panel of a data module and links its controls to the module's stored
 * settings. The panel class lays out a five-page book, a type list and a picture strip, and
 * forwards button and type events to its handler. The handler loads a state struct from the
 * working tree, shows it, reads the controls back into it, and hands it over on validation and
 * apply. File, sheet and column choices go into that state as they are made, since read-only
 * fields merely display them. The handler finds controls by id, so the panel must be built first.
 */
#include "modules/input/dat/param_dat.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicebk.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "data/excel/xls_file.h"
#include "engine/module/panel_paths.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/wxwin.h"
#include "modules/input/dat/dat_support.h"
#include "modules/input/dat/datcol_wizard.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/dat/xls_sheet.h"
#include "modules/input/panels/panel_windows.h"

namespace {

// Drawn from top to bottom in this order; the plain arrow appears twice, between the numbered
// ones.
constexpr const char* strip_pictures[] = {"datarrow1.png", "datarrow.png", "datarrow2.png", "datarrow.png",
                                          "datarrow3.png"};

// Used twice: as the width the grid is created with, and as the lower bound when fill_qualities
// works out the column width.
constexpr int qualities_grid_width = 300;

// The cast is unchecked. It holds because the panel's constructor puts a tq_paramh_dat, or null,
// into handler; callers test handler for null before they use the result.
tq_paramh_dat* handler_of(dg_panel* panel) { return static_cast<tq_paramh_dat*>(panel->handler.get()); }

// A key with no message yields the key itself, so a type missing from the catalogue still gets a
// visible entry in the list instead of a blank one.
wxString catalogue(const char* key) {
    const kel_string* text = kel_message_text(key);
    return text ? tq_wx(text->to_utf8()) : wxString::FromUTF8(key);
}

// The strings go first, then the list that holds them: once the list is gone there is no way left
// to reach its items. The pointer must not be used afterwards.
void discard_names(kel_list* names) {
    kel_discard_items<kel_string>(names);
    kel_object::discard(names);
}

// A null entry becomes an empty string instead of being skipped, so positions in the result match
// positions in the list. The copies stay valid after discard_names.
std::vector<std::string> texts_of(const kel_list* names) {
    std::vector<std::string> out;
    for (const kel_string* name : kel_list_view<kel_string>(names)) out.push_back(name ? name->to_utf8() : "");
    return out;
}

// The order of the two items is a rule: index 0 is the column layout and index 1 the squared one.
// show_state and read_controls translate between that index and a bool, so swapping the items
// would invert the stored setting.
wxRadioBox* matrix_choice(wxWindow* page, int id) {
    const wxString items[] = {"uid_tqdat_mattype_col", "uid_tqdat_mattype_squared"};
    auto* box = new wxRadioBox(page, id, wxString(), wxDefaultPosition, wxDefaultSize, 2, items, 1, wxRA_SPECIFY_COLS);
    box->SetSelection(0);
    return box;
}

// The "Column and header" button and, beside it, the field that says which
// column is read.
wxSizer* column_row(wxWindow* page, int button_id, int field_id) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(page, button_id, "uid_tqdat_col_and_header"), 0, wxALL, 3);
    // Read-only because the text is derived: show_columns_read writes it from the remembered
    // column, and read_controls never reads it back.
    row->Add(new wxTextCtrl(page, field_id, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY), 1,
             wxALIGN_CENTER_VERTICAL | wxALL, 3);
    return row;
}

// A page of label and text rows.
void add_text_rows(wxWindow* page, wxSizer* sizer,
                   std::initializer_list<std::tuple<int, const char*, int, long>> rows) {
    auto* grid = new wxFlexGridSizer(2, 4, 4);
    grid->AddGrowableCol(1, 1);
    // Each row is label id, label key, text field id and text style. The ids matter, because the
    // handler later looks the fields up by them.
    for (const auto& [label_id, label, text_id, style] : rows) {
        grid->Add(new wxStaticText(page, label_id, label), 0, wxALIGN_CENTER_VERTICAL);
        // A multi-line field asks for 80 pixels of height and leaves its width to the sizer; the
        // others keep the default size.
        const wxSize size = (style & wxTE_MULTILINE) ? wxSize(-1, 80) : wxDefaultSize;
        grid->Add(new wxTextCtrl(page, text_id, wxString(), wxDefaultPosition, size, style), 1, wxEXPAND);
        // Must come after both cells are added, since the row index is taken from the current row
        // count. For the request field, the fourth row of its page, eight items in two columns
        // make 4 rows, so row 3 is the one that grows.
        if (style & wxTE_MULTILINE) grid->AddGrowableRow(grid->GetEffectiveRowsCount() - 1, 1);
    }
    sizer->Add(grid, 1, wxEXPAND | wxALL, 5);
}

}  // namespace

// ==================================================================== panel

wxIMPLEMENT_DYNAMIC_CLASS(tq_param_dat, wxPanel);

tq_param_dat::tq_param_dat(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    // The controls must exist before the handler is created, because its constructor searches the
    // panel for them by id and marks itself invalid if one is missing.
    build(frame, icon);
    handler.reset(kel_create<tq_paramh_dat>(this, frame, module, icon));
    // Without a handler the panel still shows, but on_button and on_type then do nothing.
    if (handler) handler->load_parameters();
}

wxBitmap tq_param_dat::get_bitmap(const char* name) { return tq_input_picture(name); }

// Labels are written as message keys and passed to the translate calls near the end, once the
// pages and controls exist. The order of the AddPage calls is a rule: the handler casts between
// tq_dat_page values and page indexes, so file, workbook, database, ODBC and internal must stay at
// 0 to 4.
void tq_param_dat::build(dg_param*, dg_diagicon*) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* strip = new wxBoxSizer(wxVERTICAL);
    for (const char* picture : strip_pictures) {
        // One spacer before each picture and one after the last share the spare height equally,
        // which spreads the pictures evenly down the strip.
        strip->AddStretchSpacer(1);
        strip->Add(new wxStaticBitmap(this, wxID_ANY, get_bitmap(picture)), 0, wxALIGN_CENTER_HORIZONTAL);
    }
    strip->AddStretchSpacer(1);
    row->Add(strip, 0, wxEXPAND | wxALL, 4);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* book = new wxChoicebook(this, tq_dat_id_book);

    auto* file_page = new wxPanel(book, tq_dat_id_page_file);
    auto* file_column = new wxBoxSizer(wxVERTICAL);
    auto* file_buttons = new wxBoxSizer(wxHORIZONTAL);
    file_buttons->Add(new wxButton(file_page, tq_dat_id_choose_file, "uid_tqdat_choose_datfile"), 0, wxALL, 3);
    file_buttons->Add(new wxButton(file_page, tq_dat_id_create_file, "uid_tqdat_create_datfile"), 0, wxALL, 3);
    file_column->Add(file_buttons, 0);
    // The path cannot be typed. It changes through the file dialogs, which store it in the working
    // tree at the same moment, so the text and the tree stay in step.
    file_column->Add(new wxTextCtrl(file_page, tq_dat_id_file_path, wxString(), wxDefaultPosition, wxSize(-1, 50),
                                    wxTE_READONLY | wxTE_MULTILINE),
                     0, wxEXPAND | wxALL, 3);
    file_column->Add(column_row(file_page, tq_dat_id_file_columns, tq_dat_id_file_column_read), 0, wxEXPAND);
    file_column->Add(matrix_choice(file_page, tq_dat_id_file_matrix), 0, wxALL, 3);
    file_page->SetSizer(file_column);
    book->AddPage(file_page, "uid_tqdat_linkfile");

    auto* xls_page = new wxPanel(book, tq_dat_id_page_xls);
    auto* xls_column = new wxBoxSizer(wxVERTICAL);
    xls_column->Add(new wxButton(xls_page, tq_dat_id_choose_workbook, "uid_tqdat_choose_xls_file"), 0, wxALL, 3);
    xls_column->Add(new wxTextCtrl(xls_page, tq_dat_id_workbook_path, wxString(), wxDefaultPosition, wxSize(-1, 50),
                                   wxTE_READONLY | wxTE_MULTILINE),
                    0, wxEXPAND | wxALL, 3);
    auto* sheet_row = new wxBoxSizer(wxHORIZONTAL);
    sheet_row->Add(new wxButton(xls_page, tq_dat_id_choose_sheet, "uid_tqdat_choose_xls_sheet"), 0, wxALL, 3);
    sheet_row->Add(
        new wxTextCtrl(xls_page, tq_dat_id_sheet, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY), 1,
        wxALIGN_CENTER_VERTICAL | wxALL, 3);
    xls_column->Add(sheet_row, 0, wxEXPAND);
    xls_column->Add(column_row(xls_page, tq_dat_id_sheet_columns, tq_dat_id_sheet_column_read), 0, wxEXPAND);
    xls_column->Add(matrix_choice(xls_page, tq_dat_id_xls_matrix), 0, wxALL, 3);
    xls_page->SetSizer(xls_column);
    book->AddPage(xls_page, "uid_tqdat_linkxls");

    auto* db_page = new wxPanel(book, tq_dat_id_page_db);
    auto* db_column = new wxBoxSizer(wxVERTICAL);
    add_text_rows(db_page, db_column,
                  {{tq_dat_id_table_label, "uid_tqdat_table_lab", tq_dat_id_table, 0},
                   {tq_dat_id_field_label, "uid_tqdat_field_lab", tq_dat_id_field, 0},
                   {tq_dat_id_key_label, "uid_tqdat_idfield_lab", tq_dat_id_key, 0}});
    db_page->SetSizer(db_column);
    book->AddPage(db_page, "uid_tqdat_linkdb");

    auto* odbc_page = new wxPanel(book, tq_dat_id_page_odbc);
    auto* odbc_column = new wxBoxSizer(wxVERTICAL);
    add_text_rows(odbc_page, odbc_column,
                  {{tq_dat_id_src_name_label, "uid_tqdat_src_name_lab", tq_dat_id_src_name, 0},
                   {tq_dat_id_src_login_label, "uid_tqdat_src_login_lab", tq_dat_id_src_login, 0},
                   {tq_dat_id_src_psswd_label, "uid_tqdat_src_psswd_lab", tq_dat_id_src_psswd, 0},
                   {tq_dat_id_request_label, "uid_tqdat_request_lab", tq_dat_id_request, wxTE_MULTILINE}});
    odbc_page->SetSizer(odbc_column);
    book->AddPage(odbc_page, "uid_tqdat_linkodbc");

    auto* own_page = new wxPanel(book, tq_dat_id_page_internal);
    auto* own_column = new wxBoxSizer(wxVERTICAL);
    own_column->Add(new wxStaticText(own_page, tq_dat_id_qualities_label, "uid_tqdat_qual_lab"), 0, wxALL, 3);
    auto* grid_row = new wxBoxSizer(wxHORIZONTAL);
    auto* grid = new wxGrid(own_page, tq_dat_id_qualities, wxDefaultPosition, wxSize(qualities_grid_width, 150));
    // Starts with no rows and a single column; fill_qualities adds one row for each quality. With
    // both label sizes set to 0 the grid looks like a plain editable list.
    grid->CreateGrid(0, 1, wxGrid::wxGridSelectCells);
    grid->SetRowLabelSize(0);
    grid->SetColLabelSize(0);
    grid->SetDefaultRowSize(25);
    grid->EnableEditing(true);
    grid_row->Add(grid, 0, wxEXPAND | wxALL, 3);
    auto* grid_buttons = new wxBoxSizer(wxVERTICAL);
    grid_buttons->Add(new wxBitmapButton(own_page, tq_dat_id_add_quality, get_bitmap(tq_picture_layer_add)), 0, wxALL,
                      2);
    grid_buttons->Add(new wxBitmapButton(own_page, tq_dat_id_delete_quality, get_bitmap(tq_picture_layer_delete)), 0,
                      wxALL, 2);
    grid_row->Add(grid_buttons, 0);
    own_column->Add(grid_row, 1, wxEXPAND);
    own_page->SetSizer(own_column);
    book->AddPage(own_page, "uid_tqdat_nolink");
    right->Add(book, 1, wxEXPAND | wxALL, 3);

    // The controls in this box are children of the static box, not of the panel itself. The
    // handler still finds them, because FindWindow searches down through all descendants.
    auto* type_box = new wxStaticBoxSizer(wxHORIZONTAL, this);
    type_box->Add(new wxStaticText(type_box->GetStaticBox(), tq_dat_id_type_label, "uid_tqdat_type_lab"), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // Left empty here; the handler's constructor fills in the type names.
    type_box->Add(new wxComboBox(type_box->GetStaticBox(), tq_dat_id_type, wxString(), wxDefaultPosition, wxDefaultSize,
                                 0, nullptr, wxCB_READONLY),
                  1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    type_box->Add(new wxCheckBox(type_box->GetStaticBox(), tq_dat_id_auto_name, "uid_tqdat_auto_name"), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 3);
    right->Add(type_box, 0, wxEXPAND | wxALL, 3);
    row->Add(right, 1, wxEXPAND);
    SetSizer(row);

    (void)kel_wxwin_translate_choicebook_pages(book);
    (void)kel_wxwin_translate_labels(this);

    // Bound without an id: button events travel up from the pages to the panel, so this single
    // binding serves them all and on_button sorts them by id. A new button needs a case there.
    Bind(wxEVT_BUTTON, &tq_param_dat::on_button, this);
    Bind(wxEVT_COMBOBOX, &tq_param_dat::on_type, this, tq_dat_id_type);
}

void tq_param_dat::on_button(wxCommandEvent& event) {
    tq_paramh_dat* h = handler ? handler_of(this) : nullptr;
    // Reached when no handler could be created; the click is then swallowed.
    if (!h) return;
    switch (event.GetId()) {
        case tq_dat_id_choose_file:
            h->choose_data_file();
            break;
        case tq_dat_id_create_file:
            h->create_data_file();
            break;
        case tq_dat_id_file_columns:
            h->run_file_column_wizard();
            break;
        case tq_dat_id_choose_workbook:
            h->choose_workbook();
            break;
        case tq_dat_id_choose_sheet:
            h->choose_sheet();
            break;
        case tq_dat_id_sheet_columns:
            h->run_sheet_column_wizard();
            break;
        case tq_dat_id_add_quality:
            h->add_quality();
            break;
        case tq_dat_id_delete_quality:
            h->delete_quality();
            break;
        default:
            // An id not listed here is passed on, so windows further up can still handle their own
            // buttons.
            event.Skip();
    }
}

void tq_param_dat::on_type(wxCommandEvent&) {
    if (handler) handler_of(this)->on_type_changed();
}

// ==================================================================== handler

tq_paramh_dat::tq_paramh_dat(dg_panel* owner, dg_param* owner_frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    // The base class decides whether the handler is usable at all; without a panel there is
    // nothing to search.
    if (!valid || !panel) return;
    book_ = dynamic_cast<wxChoicebook*>(panel->FindWindow(tq_dat_id_book));
    file_path_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_file_path));
    file_matrix_ = dynamic_cast<wxRadioBox*>(panel->FindWindow(tq_dat_id_file_matrix));
    workbook_path_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_workbook_path));
    sheet_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_sheet));
    xls_matrix_ = dynamic_cast<wxRadioBox*>(panel->FindWindow(tq_dat_id_xls_matrix));
    table_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_table));
    field_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_field));
    key_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_key));
    src_name_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_src_name));
    src_login_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_src_login));
    src_psswd_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_src_psswd));
    request_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_request));
    qualities_ = dynamic_cast<wxGrid*>(panel->FindWindow(tq_dat_id_qualities));
    type_ = dynamic_cast<wxComboBox*>(panel->FindWindow(tq_dat_id_type));
    auto_name_ = dynamic_cast<wxCheckBox*>(panel->FindWindow(tq_dat_id_auto_name));
    file_column_read_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_file_column_read));
    sheet_column_read_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_dat_id_sheet_column_read));
    // All or nothing: the other methods use these pointers mostly without testing them, so one
    // missing or wrongly typed control makes the whole handler invalid, and neither the type list
    // nor the rules are set up.
    if (!book_ || !file_path_ || !file_matrix_ || !workbook_path_ || !sheet_ || !xls_matrix_ || !table_ || !field_ ||
        !key_ || !src_name_ || !src_login_ || !src_psswd_ || !request_ || !qualities_ || !type_ || !auto_name_ ||
        !file_column_read_ || !sheet_column_read_) {
        valid = false;
        return;
    }
    type_->Clear();
    for (const tq_dat_type& t : tq_dat_types()) type_->Append(catalogue(t.key));
    // Goes through the same catalogue lookup as the entries, so that the text matches one of them.
    // This is a starting value; show_state replaces it when the stored type has a text.
    type_->SetValue(catalogue("dt_double"));
    register_rules();
}

tq_paramh_dat::~tq_paramh_dat() = default;

// Makes two pairs of rules, one for the matrix controls and one for the quality controls. Each
// pair covers the same ids, one rule enabling them and its inverse disabling them, and is later
// applied by name through apply_status.
void tq_paramh_dat::register_rules() {
    const struct {
        const char* enable;
        const char* disable;
        std::span<const std::int32_t> ids;
    } rules_made[] = {{tq_dat_rule_mat_enable, tq_dat_rule_mat_disable, tq_dat_matrix_controls()},
                      {tq_dat_rule_qual_enable, tq_dat_rule_qual_disable, tq_dat_quality_controls()}};
    for (const auto& made : rules_made) {
        kel_owned<dg_param_status> enable = kel_make<dg_param_status>(made.enable);
        if (!enable) continue;
        for (const std::int32_t id : made.ids) enable->add_enabled_id(id);
        // Made after the id loop, so the inverse is taken from a rule that already holds its full
        // set of ids.
        dg_param_status* disable = enable->make_inverse(made.disable);
        // release() gives up ownership here, so enable is null from this point and must not be
        // used again; that is why the inverse is made before it.
        add_status(enable.release());
        add_status(disable);
    }
    // Matrix choices start disabled until show_state or on_type_changed applies the rule for the
    // actual type.
    apply_status(tq_dat_rule_mat_disable);
}

// Null when the edited module is missing or of another type, so callers test the result before
// using it.
tq_mod_dat* tq_paramh_dat::data_module() const { return dynamic_cast<tq_mod_dat*>(module); }

void tq_paramh_dat::load_parameters() {
    // The base class step comes first, because what follows depends on working_tree being there.
    dg_panel_handler::load_parameters();
    if (!working_tree || !book_) return;
    kel_owned<kel_path> folder(tq_working_folder());
    // Replaces the whole state, so anything chosen but not yet written to the tree is lost on a
    // reload. The folder is owned here and freed on return.
    state_ = tq_load_dat_panel(working_tree.get(), folder.get());
    show_state();
}

// Refreshes both "column read" fields from the remembered columns and the files named in the
// working tree. It must therefore run after a new path has been stored and after the remembered
// column or sheet has changed.
void tq_paramh_dat::show_columns_read() {
    if (!working_tree) return;
    // The column of a file or sheet that is there, with its name when the
    // first row names the columns.
    const auto text_of = [&](tq_path_keys keys, const std::string& sheet, std::int32_t column0, bool header) {
        kel_owned<kel_path> file(tq_stored_file(working_tree.get(), keys));
        // No stored path, a file that no longer exists or a negative column all give an empty
        // text, without trying to read the file.
        if (!file || !file->is_file() || column0 < 0) return std::string();
        tq_datcol_preview preview;
        const bool read = preview.read(file.get(), sheet) == nullptr;
        // A dBase file names its columns itself, so its names are used even when the header flag
        // is off.
        const bool named = header || preview.source() == tq_datcol_source::dbase;
        // Stands for "no rows" when the preview could not be read; read returns null on success.
        static const std::vector<std::vector<std::string>> none;
        return tq_dat_column_read_text(static_cast<std::uint32_t>(column0), named, read ? preview.rows() : none);
    };
    // The text file column is remembered counting from 0 and is passed on unchanged.
    file_column_read_->ChangeValue(
        tq_wx(text_of(tq_file_keys, {}, state_.remembered.column, state_.remembered.has_header)));
    // The sheet column is remembered counting from 1, with 0 for none. A stored 3 becomes index 2,
    // while 0 becomes -1, which text_of turns into an empty text. Without a sheet name the
    // workbook is not read at all.
    sheet_column_read_->ChangeValue(
        tq_wx(state_.remembered.sheet_name.empty()
                  ? std::string()
                  : text_of(tq_workbook_keys, state_.remembered.sheet_name, state_.remembered.xls_col_data - 1,
                            state_.remembered.xls_has_header)));
}

// Copies the state into the controls. ChangeValue and ChangeSelection are used for text fields and
// the book because, unlike their Set counterparts, they send no change events.
void tq_paramh_dat::show_state() {
    file_path_->ChangeValue(tq_wx(state_.file_shown));
    workbook_path_->ChangeValue(tq_wx(state_.workbook_shown));
    sheet_->ChangeValue(tq_wx(state_.sheet_shown));
    show_columns_read();
    book_->ChangeSelection(static_cast<size_t>(state_.page));
    // Takes the stored type code, whereas the matrix rule at the end takes the code of the text
    // shown in the list. The two can differ when the list has no entry for the stored code.
    apply_status(tq_dat_quality_rule(state_.output_type));
    auto_name_->SetValue(state_.auto_name);
    // A type the list lacks leaves the text as it was; the code is kept.
    const std::string type_text = tq_dat_type_text(state_.output_type);
    if (!type_text.empty()) type_->SetValue(tq_wx(type_text));
    file_matrix_->SetSelection(state_.squared_matrix ? 1 : 0);
    xls_matrix_->SetSelection(state_.xls_squared_matrix ? 1 : 0);
    fill_qualities();
    table_->ChangeValue(tq_wx(state_.table_name));
    field_->ChangeValue(tq_wx(state_.data_name));
    key_->ChangeValue(tq_wx(state_.key_name));
    src_name_->ChangeValue(tq_wx(state_.src_name));
    src_login_->ChangeValue(tq_wx(state_.src_login));
    src_psswd_->ChangeValue(tq_wx(state_.src_psswd));
    request_->ChangeValue(tq_wx(state_.request));
    // Has to follow the update of the type list, because it reads the list's text back and
    // converts it to a code.
    apply_status(tq_dat_matrix_rule(tq_dat_type_code(tq_utf8(type_->GetValue()))));
}

void tq_paramh_dat::fill_qualities() {
    // The old rows are removed before the new ones are added, so a second call does not append to
    // the first list. Both steps are skipped for a count of zero.
    if (qualities_->GetNumberRows() > 0) qualities_->DeleteRows(0, qualities_->GetNumberRows());
    if (!state_.qualities.empty()) qualities_->AppendRows(static_cast<int>(state_.qualities.size()));
    for (std::size_t r = 0; r < state_.qualities.size(); ++r)
        qualities_->SetCellValue(static_cast<int>(r), 0, tq_wx(state_.qualities[r]));
    // Before the first layout the grid may not know its size yet: it is
    // made 300 wide.
    const int width = std::max(qualities_->GetSize().GetWidth(), qualities_grid_width) - 20;
    // With a grid 400 wide the column gets 380; with one that still reports 20 the lower bound
    // applies and it gets 280. The same number becomes the minimum width, so the column cannot be
    // dragged narrower.
    qualities_->SetColSize(0, width);
    qualities_->SetColMinimalAcceptableWidth(width);
}

// Brings the state up to date with the editable controls and returns a reference to it, not a
// copy. Output type, paths, sheet and columns are not read here: their own methods put them into
// the state when they are chosen.
const tq_dat_panel_state& tq_paramh_dat::read_controls() {
    if (!book_) return state_;
    const int page = book_->GetSelection();
    // A book with no selection reports -1, which falls back to the internal page instead of being
    // cast to an invalid value.
    state_.page = page >= 0 && page <= 4 ? static_cast<tq_dat_page>(page) : tq_dat_page::internal;
    state_.auto_name = auto_name_->GetValue();
    state_.squared_matrix = file_matrix_->GetSelection() == 1;
    state_.xls_squared_matrix = xls_matrix_->GetSelection() == 1;
    // Text still being typed in a cell is not yet in the grid's table; without this step
    // GetCellValue would return the old value and the last edit would be lost.
    if (qualities_->IsCellEditControlEnabled()) qualities_->SaveEditControlValue();
    state_.qualities.clear();
    for (int r = 0; r < qualities_->GetNumberRows(); ++r)
        state_.qualities.push_back(tq_utf8(qualities_->GetCellValue(r, 0)));
    state_.table_name = tq_utf8(table_->GetValue());
    state_.data_name = tq_utf8(field_->GetValue());
    state_.key_name = tq_utf8(key_->GetValue());
    state_.src_name = tq_utf8(src_name_->GetValue());
    state_.src_login = tq_utf8(src_login_->GetValue());
    state_.src_psswd = tq_utf8(src_psswd_->GetValue());
    state_.request = tq_utf8(request_->GetValue());
    return state_;
}

// The controls are written to the working tree before the base class applies its part, so that
// step already sees the new values.
void tq_paramh_dat::apply_parameters() {
    if (working_tree && book_) (void)tq_apply_dat_panel(working_tree.get(), read_controls());
    dg_panel_handler::apply_parameters();
}

// Returns true when there is nothing to check. Otherwise it compares the state with the module's
// present output type and whether it has children, and shows the message for any refusal.
bool tq_paramh_dat::validate() {
    if (!module || !book_) return true;
    read_controls();
    // Done before the module is queried; the methods that read sheet names or save the data make
    // the same check first.
    tq_check_worker_idle(*this);
    // A null result means accepted; otherwise it is the key of the message to show.
    const char* refusal = tq_validate_dat_panel(state_, static_cast<std::int32_t>(dg_code(module->output_type())),
                                                !module->has_no_children());
    if (!refusal) return true;
    // The message belongs to the frame if there is one, else to the panel.
    tq_panel_message(frame ? static_cast<wxWindow*>(frame) : panel, refusal);
    return false;
}

void tq_paramh_dat::on_type_changed() {
    if (!type_) return;
    const std::int32_t code = tq_dat_type_code(tq_utf8(type_->GetValue()));
    // A text that matches no type gives a negative code. The previous output type is then kept,
    // though the two rules below still receive the negative code.
    if (code >= 0) state_.output_type = code;
    apply_status(tq_dat_quality_rule(code));
    apply_status(tq_dat_matrix_rule(code));
}

// Stores the chosen path in the working tree right away. The remembered column and header flag
// stay as they were, and the column text is rebuilt against the new file.
void tq_paramh_dat::choose_data_file() {
    if (!working_tree || !book_) return;
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return;
    tool->clear_filters();
    for (const char* key : {"filtool_ext_txt", "filtool_ext_dbf", "filtool_ext_all"})
        if (!tool->add_filter(key)) return;
    kel_path* chosen = nullptr;
    {
        // Disables the other top-level windows, but not the frame, while the dialog is open. The
        // inner block ends its life straight after, so they are usable again before the result is
        // processed.
        wxWindowDisabler others(frame);
        chosen = tool->ask_open_path(nullptr, frame);
    }
    // Nothing has been changed up to this point, so a cancelled dialog leaves the state and the
    // tree as they were.
    if (!chosen) return;
    kel_owned<kel_path> folder(tq_working_folder());
    state_.file_shown = tq_store_chosen_path(working_tree.get(), tq_file_keys, chosen, folder.get());
    file_path_->ChangeValue(tq_wx(state_.file_shown));
    show_columns_read();
}

void tq_paramh_dat::create_data_file() {
    if (!working_tree || !book_) return;
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return;
    tool->clear_filters();
    for (const char* key : {"filtool_ext_txt", "filtool_ext_all"})
        if (!tool->add_filter(key)) return;
    const kel_string* title = kel_message_text("uid_tqdat_choose_datfile");
    kel_path* chosen = nullptr;
    {
        wxWindowDisabler others(frame);
        chosen = tool->ask_save_path(title, frame);
    }
    if (!chosen) return;
    // The path that gets stored and written is the one tq_data_file_name derives from the choice,
    // not the choice itself; if it yields none, nothing is stored.
    kel_owned<kel_path> named(tq_data_file_name(chosen));
    if (!named) return;
    kel_owned<kel_path> folder(tq_working_folder());
    state_.file_shown = tq_store_chosen_path(working_tree.get(), tq_file_keys, named.get(), folder.get());
    file_path_->ChangeValue(tq_wx(state_.file_shown));
    // A module of another type skips the writing, but the path is still recorded and shown.
    if (tq_mod_dat* dat = data_module()) {
        tq_check_worker_idle(*this);
        // A failure stays in the module's record.
        (void)dat->save_as_text_file(named.get());
    }
    (void)tq_note_created_file(working_tree.get(), state_);
    // Sets the layout choice back to columns; read_controls carries this into the state the next
    // time it runs.
    file_matrix_->SetSelection(0);
    show_columns_read();
}

void tq_paramh_dat::choose_workbook() {
    if (!working_tree || !book_) return;
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return;
    tool->clear_filters();
    if (!tool->add_filter("filtool_ext_xls")) return;
    kel_path* chosen = nullptr;
    {
        wxWindowDisabler others(frame);
        chosen = tool->ask_open_path(nullptr, frame);
    }
    if (!chosen) return;
    kel_owned<kel_path> folder(tq_working_folder());
    state_.workbook_shown = tq_store_chosen_path(working_tree.get(), tq_workbook_keys, chosen, folder.get());
    workbook_path_->ChangeValue(tq_wx(state_.workbook_shown));
    (void)tq_store_sheet_name(working_tree.get(), std::string());
    kel_owned<kel_xls_file> workbook = kel_make<kel_xls_file>();
    // The workbook is opened through a copy of the path owned by this method.
    kel_owned<kel_path> file(kel_new_copy(chosen));
    if (!workbook || !file || !workbook->open(file.get())) {
        tq_panel_message(panel, "err_xls_not_xls");
        return;
    }
    tq_mod_dat* dat = data_module();
    if (dat) tq_check_worker_idle(*this);
    // Also null when the module is not a tq_mod_dat, which leads to the same message as a failed
    // read.
    kel_list* names = dat ? dat->get_sheet_names(workbook.get()) : nullptr;
    if (!names) {
        tq_panel_message(panel, "err_dat_access_sheets");
    } else {
        const std::vector<std::string> texts = texts_of(names);
        (void)tq_store_sheet_names(working_tree.get(), texts);
        // The first sheet becomes the current one, in the remembered value as well as in the shown
        // text. A workbook that lists no sheets leaves both empty.
        state_.remembered.sheet_name = state_.sheet_shown = texts.empty() ? std::string() : texts.front();
        (void)tq_store_sheet_name(working_tree.get(), state_.sheet_shown);
        sheet_->ChangeValue(tq_wx(state_.sheet_shown));
        show_columns_read();
        // Comes last because the names were copied into texts beforehand; nothing after this needs
        // the list.
        discard_names(names);
    }
    // Reached whether or not the names could be read, so the opened workbook is closed in both
    // cases.
    workbook->close();
}

void tq_paramh_dat::choose_sheet() {
    if (!working_tree || !book_) return;
    // Works from the path in the tree, so the workbook is opened afresh and the list shows the
    // sheets it has now.
    kel_owned<kel_path> file(tq_stored_file(working_tree.get(), tq_workbook_keys));
    kel_owned<kel_xls_file> workbook = kel_make<kel_xls_file>();
    if (!file || !workbook || !workbook->open(file.get())) {
        tq_panel_message(panel, "err_xls_not_xls");
        return;
    }
    tq_mod_dat* dat = data_module();
    if (dat) tq_check_worker_idle(*this);
    kel_list* names = dat ? dat->get_sheet_names(workbook.get()) : nullptr;
    if (!names) {
        tq_panel_message(panel, "err_dat_access_sheets");
        workbook->close();
        return;
    }
    // The chooser receives the address of this local and of the name list, so both have to outlive
    // the modal run below.
    kel_string current(state_.remembered.sheet_name.c_str(), kel_charset_unicode);
    auto* chooser = new tq_xls_sheet(panel, tq_xls_sheet::default_id, wxString());
    chooser->set_sheets(names, &current);
    kel_wxwin_center_window(chooser, frame);
    if (chooser->ShowModal() == wxID_OK) {
        // OK with no sheet checked changes nothing, the same as a cancel.
        if (const kel_string* chosen = chooser->checked_sheet()) {
            state_.remembered.sheet_name = state_.sheet_shown = chosen->to_utf8();
            (void)tq_store_sheet_name(working_tree.get(), state_.sheet_shown);
            sheet_->ChangeValue(tq_wx(state_.sheet_shown));
            show_columns_read();
            state_.remembered.xls_col_id = 0;
            state_.remembered.xls_col_data = 0;
        }
    }
    // The chooser is dismissed before the name list it was given is discarded. The list of names
    // in the tree is refreshed even if the user cancelled.
    chooser->Destroy();
    (void)tq_store_sheet_names(working_tree.get(), texts_of(names));
    discard_names(names);
    workbook->close();
}

// Lets the user pick the column and header flag of the text or dBase file. The result goes into
// the remembered state, which apply_parameters later passes on with the rest.
void tq_paramh_dat::run_file_column_wizard() {
    if (!working_tree || !book_) return;
    kel_owned<kel_path> file(tq_stored_file(working_tree.get(), tq_file_keys));
    auto* wizard = new tq_datcol_wiz(panel, tq_datcol_wiz::default_id);
    // The wizard gets a bare pointer; the path stays owned by this method and must remain alive
    // while the wizard runs.
    wizard->file = file.get();
    // A negative column means none. Cast directly, -1 would become 4294967295, so it is raised to
    // 0 and the wizard starts at the first column.
    wizard->data_page->column = static_cast<std::uint32_t>(std::max(state_.remembered.column, 0));
    const bool dbase = file && file->name_ends_with_text(".dbf", kel_charset_unicode);
    // For a .dbf file the header is on whatever the stored flag says, since such a file carries
    // its column names.
    wizard->header = dbase || state_.remembered.has_header;
    wizard->numbers = tq_dat::reads_numbers(static_cast<dg_data_type>(state_.output_type));
    wizard->with_id_page = false;
    // The order matters: the wizard is run only if the preview could be read, and the state
    // changes only if it is completed.
    if (wizard->read_preview() && wizard->run()) {
        wxBusyCursor busy;
        state_.remembered.column = static_cast<std::int32_t>(wizard->data_page->column);
        state_.remembered.has_header = wizard->header;
    }
    wizard->Destroy();
    show_columns_read();
}

void tq_paramh_dat::run_sheet_column_wizard() {
    if (!working_tree || !book_) return;
    kel_owned<kel_path> file(tq_stored_file(working_tree.get(), tq_workbook_keys));
    // Checks the name's ending, not the content; no stored path gives the same message.
    if (!file || !file->name_ends_with_text(".xls", kel_charset_unicode)) {
        tq_panel_message(panel, "err_xls_not_xls");
        return;
    }
    auto* wizard = new tq_datcol_wiz(panel, tq_datcol_wiz::default_id);
    wizard->file = file.get();
    wizard->sheet = state_.remembered.sheet_name;
    // Two columns are chosen here, one for the ids and one for the data. Both numbers go to the
    // wizard and back unshifted; the step from counting from 1 to counting from 0 is made in
    // show_columns_read.
    wizard->id_page->column = static_cast<std::uint32_t>(std::max(state_.remembered.xls_col_id, 0));
    wizard->data_page->column = static_cast<std::uint32_t>(std::max(state_.remembered.xls_col_data, 0));
    wizard->header = state_.remembered.xls_has_header;
    wizard->numbers = tq_dat::reads_numbers(static_cast<dg_data_type>(state_.output_type));
    wizard->with_id_page = true;
    if (wizard->read_preview() && wizard->run()) {
        wxBusyCursor busy;
        state_.remembered.xls_col_id = static_cast<std::int32_t>(wizard->id_page->column);
        state_.remembered.xls_col_data = static_cast<std::int32_t>(wizard->data_page->column);
        state_.remembered.xls_has_header = wizard->header;
    }
    wizard->Destroy();
    show_columns_read();
}

void tq_paramh_dat::add_quality() {
    if (!qualities_) return;
    // Reading first brings the edited cells into the state, so the list being extended has as many
    // entries as the grid has rows.
    read_controls();
    if (!tq_add_quality(state_)) return;
    qualities_->AppendRows(1);
    // The grid grows in step with the state: from 2 rows to 3, the new text lands in row 2. A
    // refused addition has already returned, leaving the grid alone.
    qualities_->SetCellValue(qualities_->GetNumberRows() - 1, 0, tq_wx(state_.qualities.back()));
}

void tq_paramh_dat::delete_quality() {
    if (!qualities_) return;
    read_controls();
    // The grid loses its last row, whichever cell is selected; with 3 rows that is row 2. Since
    // read_controls rebuilds the list from the grid, the rows that remain are what gets stored.
    if (tq_delete_quality(state_)) qualities_->DeleteRows(qualities_->GetNumberRows() - 1, 1);
}

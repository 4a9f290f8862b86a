/*
 * Builds the pages of a parameter panel for symbols that stand for classes, and carries values
 * between their controls and a panel model. The event table sends user actions to
 * tq_param_symbqual, which only forwards them to the handler it owns. The handler then typically
 * reads the controls into model_, runs one model operation and shows the model again. The flags
 * strip_changed and rows_changed in the model say which of the two costly parts, strip and table,
 * have to be redrawn, and they are cleared once that is done. Pages have to exist before the
 * controls are looked up by id, and loading comes after both.
 */
#include "modules/symbols/param_symbqual.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "modules/symbols/mod_symbqual.h"
#include "widgets/colour/color_select.h"
#include "widgets/colour/palette_grid.h"
#include "widgets/grid/cell_editors.h"
#include "widgets/grid/cell_renderers.h"

namespace {

// The text is taken up to its first zero byte, and wxString::FromUTF8 yields an empty string when
// the bytes are not valid UTF-8.
wxString symbqual_text(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

// The column labels of the class table, by column.
constexpr const char* symbqual_column_keys[tq_symbqual_column_count] = {
    "uid_tqqual_capclass_lab",    "uid_tqqual_qualities_lab", "uid_tqqual_qual_symbols_lab",
    "uid_tqqual_qual_images_lab", "uid_tqqual_qual_font_lab", "uid_tqqual_qual_texts_lab"};

// Runs once while the handler is built and again when show_table replaces the columns, so that the
// new columns get their labels too.
void label_columns(wxGrid* grid) {
    for (int c = 0; c < tq_symbqual_column_count; ++c)
        grid->SetColLabelValue(c, kel_wx_catalogue_text(symbqual_column_keys[c]));
}

// wxGrid addresses columns by int; going through this cast keeps bare column numbers out of the
// cell code.
constexpr int col(tq_symbqual_column c) { return static_cast<int>(c); }

// The room the grid leaves on each side of a label's text.
constexpr int symbqual_text_margin = 5;

}  // namespace

// ==================================================================== pages

tqqual_param_pan::tqqual_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                   long style)
    : tq_legend_page(parent, id, position, size, style) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, tq_symbqual_count_label, "uid_tqqual_qualcount_lab"), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->AddStretchSpacer(1);
    // The range 0 to 512 is provisional: the handler's constructor replaces it with 0 to the
    // model's max_count.
    row->Add(new wxSpinCtrl(this, tq_symbqual_count, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 512, 0),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(new wxButton(this, tq_symbqual_import, "uid_tqqual_qualimport"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    column_->Add(row, 0, wxEXPAND | wxALL, 2);

    row = new wxBoxSizer(wxHORIZONTAL);
    auto* strip_column = new wxBoxSizer(wxVERTICAL);
    // The stretch spacer pushes the strip to the bottom of the row, and the fixed spacer keeps at
    // least 20 pixels free above it, beside the header of the table.
    strip_column->AddStretchSpacer(1);
    strip_column->Add(5, 20);
    strip_column->Add(new kel_color_palette(this, tq_symbqual_strip, 20, 200), 0);
    row->Add(strip_column, 0, wxEXPAND | wxALL, 2);
    auto* table_column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new kel_grid(this, tq_symbqual_table, wxDefaultPosition, wxSize(500, 150));
    // One cell is only a placeholder. load_parameters deletes the row, and show_table swaps the
    // single column for the full set.
    grid->CreateGrid(1, 1);
    grid->SetDefaultColSize(50);
    table_column->Add(grid, 1, wxEXPAND);
    row->Add(table_column, 1, wxEXPAND | wxALL, 2);
    column_->Add(row, 1, wxEXPAND | wxALL, 2);

    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, tq_symbqual_delta_label, "uid_tqqual_delta_lab"), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(5, 5);
    row->Add(new wxStaticText(this, tq_symbqual_x_label, "x"), 0, wxALIGN_CENTER_VERTICAL);
    // The offsets are plain text fields: read_controls copies what was typed into the model as a
    // string, without parsing a number here.
    row->Add(new wxTextCtrl(this, tq_symbqual_offset_x, "", wxDefaultPosition, wxSize(70, -1)), 0,
             wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
    row->Add(new wxStaticText(this, tq_symbqual_y_label, "y"), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxTextCtrl(this, tq_symbqual_offset_y, "", wxDefaultPosition, wxSize(70, -1)), 0,
             wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    column_->Add(row, 0, wxEXPAND);
    // Fit measures what the sizer holds, so it has to follow the last Add.
    column_->Fit(this);
}

// Stacks the automatic-size check box above two rows, each with its label on the left and its
// field pushed to the right edge by the stretch spacer. The handler later finds these controls by
// the ids given here, so an id has to change in both places.
tqqual_paramsize_pan::tqqual_paramsize_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                           long style)
    : tq_legend_page(parent, id, position, size, style) {
    column_->Add(new wxCheckBox(this, tq_symbqual_auto_size, "uid_tqqual_is_auto_size"), 0, wxALL, 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, tq_symbqual_size_label, "uid_tqqual_size_lab"), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(new wxTextCtrl(this, tq_symbqual_size, ""), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND | wxALL, 2);
    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, tq_symbqual_thickness_label, "uid_tqqual_stroke_thickness_lab"), 0,
             wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(new wxTextCtrl(this, tq_symbqual_thickness, ""), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND | wxALL, 2);
    column_->Fit(this);
}

// The fill has a check box alone, while the stroke has a check box and a colour control in one
// row. Both check boxes end in tq_param_symbqual::on_check, which tells them apart by id.
tqqual_paramcolor_pan::tqqual_paramcolor_pan(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                             const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    column_->Add(new wxCheckBox(this, tq_symbqual_has_fill, "uid_tqqual_has_fill"), 0, wxALL, 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxCheckBox(this, tq_symbqual_has_stroke, "uid_tqqual_has_stroke"), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(new kel_color_select(this, tq_symbqual_stroke_colour, false, true), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND | wxALL, 2);
    column_->Fit(this);
}

// ==================================================================== panel

// clang-format off
wxBEGIN_EVENT_TABLE(tq_param_symbqual, tq_param_prj)
    EVT_TEXT(tq_symbqual_count, tq_param_symbqual::on_quality_count)
    EVT_BUTTON(tq_symbqual_import, tq_param_symbqual::on_import_qualities)
    EVT_GRID_CELL_CHANGED(tq_param_symbqual::on_cell_changed)
    EVT_CHECKBOX(tq_symbqual_auto_size, tq_param_symbqual::on_check)
    EVT_CHECKBOX(tq_symbqual_has_fill, tq_param_symbqual::on_check)
    EVT_CHECKBOX(tq_symbqual_has_stroke, tq_param_symbqual::on_check)
    EVT_CHECKBOX(10650, tq_param_symbqual::on_legend_event)
    EVT_CHECKBOX(10654, tq_param_symbqual::on_legend_event)
    EVT_TEXT(10662, tq_param_symbqual::on_legend_event)
    EVT_CHECKBOX(10666, tq_param_symbqual::on_legend_event)
    EVT_RADIOBOX(10671, tq_param_symbqual::on_legend_event)
    EVT_CHECKBOX(10670, tq_param_symbqual::on_legend_event)
wxEND_EVENT_TABLE()
    // clang-format on

    tq_param_symbqual::tq_param_symbqual(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    // Until reset has stored the new handler, symbqual_handler() does not find it, so events
    // raised while it sets up its controls do not reach it. Loading is a separate step because it
    // fills controls that the handler's constructor has to find first.
    handler.reset(kel_create<tq_paramh_symbqual>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

// Gives null both when there is no handler and when it is of another type, which is why the event
// methods test the result before using it.
tq_paramh_symbqual* tq_param_symbqual::symbqual_handler() const {
    return dynamic_cast<tq_paramh_symbqual*>(handler.get());
}

// Bound with EVT_TEXT, so it follows changes to the text of the count field and not just the
// arrows.
void tq_param_symbqual::on_quality_count(wxCommandEvent&) {
    if (auto* h = symbqual_handler()) h->on_quality_count();
}
void tq_param_symbqual::on_import_qualities(wxCommandEvent&) {
    if (auto* h = symbqual_handler()) h->on_import_qualities();
}
void tq_param_symbqual::on_cell_changed(wxGridEvent& event) {
    // Skip lets other handlers see the event as well. The event table entry names no id, so a
    // change in another grid of the panel can arrive here too; the source grid is passed on for
    // the handler to compare with its table.
    event.Skip();
    if (auto* h = symbqual_handler())
        h->on_cell_changed(dynamic_cast<const wxGrid*>(event.GetEventObject()), event.GetRow(), event.GetCol());
}
void tq_param_symbqual::on_check(wxCommandEvent& event) {
    auto* h = symbqual_handler();
    if (!h) return;
    // Three ids are bound to this method, so the default branch stands for tq_symbqual_has_stroke.
    // A further check box bound here without its own case would run on_stroke.
    switch (event.GetId()) {
        case tq_symbqual_auto_size:
            h->on_auto_size();
            break;
        case tq_symbqual_has_fill:
            h->on_fill();
            break;
        default:
            h->on_stroke();
            break;
    }
}
// Passes the id alone: the new value of the control reaches the model through legend.read in
// read_controls.
void tq_param_symbqual::on_legend_event(wxCommandEvent& event) {
    if (auto* h = symbqual_handler()) h->on_legend_event(event.GetId());
}

// ==================================================================== handler

tq_paramh_symbqual::tq_paramh_symbqual(tq_param_symbqual* owner, dg_param* frame, dg_mod_gen* edited,
                                       dg_diagicon* owner_icon, std::uint32_t seed)
    : tq_paramprj_handler(owner, frame, edited, owner_icon),
      legend(owner, tq_legend_member_symbqual()),
      model_(seed, kel_owned<kel_path>(tq_mod_symb::library_folder()).get()) {
    // Without a page area no page can be made. The control pointers then keep their null defaults,
    // which the destructor's test of strip relies on.
    wxPanel* area = page_area();
    if (!area) {
        valid = false;
        return;
    }
    const tq_legend_member& m = tq_legend_member_symbqual();
    // The pages go in before the lookups below, because the controls come into being in the page
    // constructors.
    add_page(kel_wx_catalogue_text("uid_tqqual_param_pan"), new tqqual_param_pan(area, tq_symbqual_param_page), true);
    add_page(kel_wx_catalogue_text("uid_tqqual_paramsize_pan"), new tqqual_paramsize_pan(area, tq_symbqual_size_page),
             true);
    add_page(kel_wx_catalogue_text("uid_tqqual_paramcolor_pan"),
             new tqqual_paramcolor_pan(area, tq_symbqual_colour_page), true);
    add_page(kel_wx_catalogue_text(m.caption_title), new tqqual_caption_pan(area, m.caption_page), true);
    add_page(kel_wx_catalogue_text(m.texts_title), new tqqual_captext_pan(area, m.texts_page), true);
    add_page(kel_wx_catalogue_text(m.font_title), new tqqual_capfont_pan(area, m.font_page), true);
    add_page(kel_wx_catalogue_text(m.sizes_title), new tqqual_capsize_pan(area, m.sizes_page), true);
    add_page(kel_wx_catalogue_text(m.classes_title), new tqqual_capclass_text_pan(area, m.classes_page), true);
    add_page(kel_wx_catalogue_text(m.presentation_title), new tqqual_cap_symbol_pan(area, m.presentation_page), true);

    count = kel_find_window<wxSpinCtrl>(panel, tq_symbqual_count);
    import = kel_find_window<wxButton>(panel, tq_symbqual_import);
    strip = kel_find_window<kel_color_palette>(panel, tq_symbqual_strip);
    table = kel_find_window<kel_grid>(panel, tq_symbqual_table);
    offset_x = kel_find_window<wxTextCtrl>(panel, tq_symbqual_offset_x);
    offset_y = kel_find_window<wxTextCtrl>(panel, tq_symbqual_offset_y);
    auto_size = kel_find_window<wxCheckBox>(panel, tq_symbqual_auto_size);
    size = kel_find_window<wxTextCtrl>(panel, tq_symbqual_size);
    thickness = kel_find_window<wxTextCtrl>(panel, tq_symbqual_thickness);
    has_fill = kel_find_window<wxCheckBox>(panel, tq_symbqual_has_fill);
    has_stroke = kel_find_window<wxCheckBox>(panel, tq_symbqual_has_stroke);
    stroke_colour = kel_find_window<kel_color_select>(panel, tq_symbqual_stroke_colour);
    // The view made in the initialiser list dates from before the legend pages existed, so it is
    // made again now that their controls can be found.
    legend = tq_legend_view(panel, m);
    // These three are used further on without a test, as in show_table or the SetRange call below.
    // The other controls may be missing, so read_controls and show_model test each before use.
    if (!strip || !table || !count) {
        valid = false;
        return;
    }
    table->set_scroll_partner(strip);

    // The strip: vertical, first entry on top, manual, empty.
    strip->observer = this;
    strip->set_vertical(true);
    strip->set_first_on_top(true);
    strip->set_automatic(false);
    strip->set_reference_bounds(nullptr);
    strip->set_hatch_enabled(true);
    strip->set_count(0);
    // The table: no lines, no dragging, rows as high as the strip's squares.
    table->EnableGridLines(false);
    table->DisableDragRowSize();
    table->DisableDragColSize();
    label_columns(table);
    table->SetColLabelSize(strip->strip_width());
    // The true also resizes the row that already exists; rows appended later take the default
    // height. Equal heights keep row r of the table level with entry r of the strip.
    table->SetDefaultRowSize(strip->strip_width(), true);
    // The grid's own row labels are hidden, since the class texts sit in a read-only column of
    // their own.
    table->SetRowLabelSize(0);
    // The symbol choices leave out the picture on disk, in both lists.
    for (std::uint32_t i = 1; i <= symbols().codes.size(); ++i) {
        // Entries are numbered from 1 and codes from 0: a -3 found at codes[2] is removed as entry
        // 3. The loop ends at the first match, so it does not walk on through a list it has just
        // altered.
        if (symbols().codes[i - 1] == -3) {
            (void)remove_symbol_entry(i);
            break;
        }
    }

    count->SetRange(0, tq_symbqual_panel_model::max_count);
    // The lower bound 1 is also the value on_legend_event falls back on when this control is
    // missing.
    if (legend.col_nb) legend.col_nb->SetRange(1, 12);
    if (legend.prec_auto) legend.prec_auto->SetValue(true);
    register_rules(model_.rules);
}

tq_paramh_symbqual::~tq_paramh_symbqual() {
    // The strip is a window with a lifetime of its own; left set, the pointer would let it call a
    // handler that is gone.
    if (strip) strip->observer = nullptr;
}

// ---- model and controls

void tq_paramh_symbqual::read_controls() {
    // A missing control leaves its model field as it was. The numeric fields are copied as typed,
    // so a half-written number reaches the model unchanged and is left to its validation.
    tq_symbqual_panel_model& m = model_;
    if (offset_x) m.offset_x = kel_utf8_of(offset_x->GetValue());
    if (offset_y) m.offset_y = kel_utf8_of(offset_y->GetValue());
    if (auto_size) m.auto_size = auto_size->GetValue();
    if (size) m.size = kel_utf8_of(size->GetValue());
    if (thickness) m.thickness = kel_utf8_of(thickness->GetValue());
    if (has_fill) m.has_fill = has_fill->GetValue();
    if (has_stroke) m.has_stroke = has_stroke->GetValue();
    // An undefined colour is not copied, so the model keeps its last stroke colour while the
    // colour control is switched off.
    if (stroke_colour && stroke_colour->is_defined()) m.stroke_colour = stroke_colour->colour();
    // The cells are read only if table and model agree in shape. When the model already has 8
    // classes and the table still shows 5 rows, reading would run past the table's rows, so the
    // model's cells stand. The label column is not read back because the model alone supplies it.
    if (table && static_cast<std::size_t>(table->GetNumberRows()) == m.row_count() &&
        m.qualities.size() == m.row_count() && table->GetNumberCols() == tq_symbqual_column_count) {
        for (std::size_t r = 0; r < m.row_count(); ++r) {
            const int row = static_cast<int>(r);
            tq_symbqual_cells& x = m.cells[r];
            m.qualities[r] = kel_utf8_of(table->GetCellValue(row, col(tq_symbqual_column::quality)));
            x.symbol = kel_utf8_of(table->GetCellValue(row, col(tq_symbqual_column::symbol)));
            x.picture = kel_utf8_of(table->GetCellValue(row, col(tq_symbqual_column::picture)));
            x.font = kel_utf8_of(table->GetCellValue(row, col(tq_symbqual_column::font)));
            x.text = kel_utf8_of(table->GetCellValue(row, col(tq_symbqual_column::text)));
        }
    }
    legend.read(m.legend);
}

// Collects the present width and the least allowed width of each column, lets
// tq_symbqual_limit_widths adjust the first array in place, and sets only the columns whose width
// changed. It leaves a table with the placeholder column alone, since the arrays are sized for the
// full set.
void tq_paramh_symbqual::limit_column_widths() {
    if (!table || table->GetNumberCols() != tq_symbqual_column_count) return;
    std::array<int, tq_symbqual_column_count> widths{}, least{};
    // Measured in the label window with the label font, so that the extents match what the grid
    // draws. A label 62 pixels wide gets a least width of 62 + 2 * 5 = 72.
    wxClientDC dc(table->GetGridColLabelWindow());
    dc.SetFont(table->GetLabelFont());
    for (int c = 0; c < tq_symbqual_column_count; ++c) {
        const auto i = static_cast<std::size_t>(c);
        widths[i] = table->GetColSize(c);
        // The label whole, with the margins the grid gives its texts.
        least[i] = dc.GetTextExtent(table->GetColLabelValue(c)).GetWidth() + 2 * symbqual_text_margin;
    }
    // The class texts are the table's row labels: always whole (the
    // automatic sizing fitted them).
    constexpr auto label = static_cast<std::size_t>(col(tq_symbqual_column::label));
    least[label] = widths[label];
    tq_symbqual_limit_widths(widths, least);
    for (int c = 0; c < tq_symbqual_column_count; ++c)
        if (widths[static_cast<std::size_t>(c)] != table->GetColSize(c))
            table->SetColSize(c, widths[static_cast<std::size_t>(c)]);
}

void tq_paramh_symbqual::size_columns() {
    // The fitting has to come first: the limits start from the fitted widths, and fitting
    // afterwards would undo the caps.
    table->AutoSizeColumns(true);
    limit_column_widths();
}

// One row of the model into the table; `fresh` rows get their editors
// and renderers.
void tq_paramh_symbqual::show_row(int r, bool fresh) {
    const auto i = static_cast<std::size_t>(r);
    // The index is not checked here, so callers have to pass a row below model_.row_count().
    const tq_symbqual_cells& x = model_.cells[i];
    kel_grid* g = table;
    const auto put = [g, r](tq_symbqual_column c, const std::string& text) {
        const wxString value = symbqual_text(text);
        // Cells that already hold the text are not written again.
        if (g->GetCellValue(r, col(c)) != value) g->SetCellValue(r, col(c), value);
    };
    // Labels and qualities may be fewer than the rows: with 3 labels and 4 rows, row 3 shows an
    // empty label.
    put(tq_symbqual_column::label, i < model_.class_labels.size() ? model_.class_labels[i] : std::string());
    put(tq_symbqual_column::quality, i < model_.qualities.size() ? model_.qualities[i] : std::string());
    put(tq_symbqual_column::symbol, x.symbol);
    put(tq_symbqual_column::picture, x.picture);
    put(tq_symbqual_column::font, x.font);
    put(tq_symbqual_column::text, x.text);
    if (fresh) {
        g->SetReadOnly(r, col(tq_symbqual_column::label));
        // The false argument restricts the editor to the listed names. The list is filled when the
        // editor is made, so a row keeps its choices until it is made fresh again. The grid takes
        // ownership of editors and renderers, hence new objects for each row.
        if (x.symbol_choice) {
            wxArrayString choices;
            for (const std::string& name : model_.symbol_choices()) choices.Add(symbqual_text(name));
            g->SetCellEditor(r, col(tq_symbqual_column::symbol), new wxGridCellChoiceEditor(choices, false));
        }
        if (x.picture_cell) {
            g->SetCellRenderer(r, col(tq_symbqual_column::picture), new kel_wxwin_symbolrenderer(20, 20));
            g->SetCellEditor(r, col(tq_symbqual_column::picture), new kel_wxwin_symboleditor(model_.library_folder()));
        }
        g->SetCellRenderer(r, col(tq_symbqual_column::font), new kel_wxwin_fontrenderer);
        g->SetCellEditor(r, col(tq_symbqual_column::font), new kel_wxwin_fonteditor);
    }
    // Set on every call and not just for fresh rows, because an edit in one cell can change which
    // of the others may be edited.
    g->SetReadOnly(r, col(tq_symbqual_column::picture), !x.picture_editable);
    g->SetReadOnly(r, col(tq_symbqual_column::font), !x.font_editable);
    g->SetReadOnly(r, col(tq_symbqual_column::text), !x.text_editable);
}

void tq_paramh_symbqual::show_table() {
    kel_grid* g = table;
    const int rows = static_cast<int>(model_.row_count());
    g->BeginBatch();
    // True for the placeholder column on the first showing; once the full set is there, the
    // columns and their labels stay.
    if (g->GetNumberCols() != tq_symbqual_column_count) {
        if (g->GetNumberCols() > 0) g->DeleteCols(0, g->GetNumberCols());
        g->AppendCols(tq_symbqual_column_count);
        label_columns(g);
    }
    // Surplus rows are cut from the end, so the remaining ones keep their editors. From 8 rows to
    // 3, rows 3 to 7 go and none is fresh; from 5 to 8, had is 5 and rows 5, 6 and 7 are fresh.
    // While loading, all rows count as fresh.
    if (g->GetNumberRows() > rows) g->DeleteRows(rows, g->GetNumberRows() - rows);
    const int had = g->GetNumberRows();
    if (had < rows) g->AppendRows(rows - had);
    for (int r = 0; r < rows; ++r) show_row(r, r >= had || model_.loading);
    size_columns();
    g->EndBatch();
    g->sync_scroll_partner();
}

void tq_paramh_symbqual::show_model() {
    tq_symbqual_panel_model& m = model_;
    // ChangeValue raises no text event, unlike SetValue, and comparing first leaves the cursor
    // alone in a field whose text is already right.
    if (offset_x && kel_utf8_of(offset_x->GetValue()) != m.offset_x) offset_x->ChangeValue(symbqual_text(m.offset_x));
    if (offset_y && kel_utf8_of(offset_y->GetValue()) != m.offset_y) offset_y->ChangeValue(symbqual_text(m.offset_y));
    if (auto_size) auto_size->SetValue(m.auto_size);
    if (size && kel_utf8_of(size->GetValue()) != m.size) size->ChangeValue(symbqual_text(m.size));
    if (thickness && kel_utf8_of(thickness->GetValue()) != m.thickness)
        thickness->ChangeValue(symbqual_text(m.thickness));
    if (has_fill) has_fill->SetValue(m.has_fill);
    if (has_stroke) has_stroke->SetValue(m.has_stroke);
    if (stroke_colour) {
        // The colour goes in before the defined state is compared, so the control ends up matching
        // stroke_active whatever set_colour does to that state.
        if (m.stroke_colour && stroke_colour->colour() != m.stroke_colour) stroke_colour->set_colour(m.stroke_colour);
        if (stroke_colour->is_defined() != m.stroke_active) stroke_colour->set_defined(m.stroke_active);
    }
    // Setting the count only when it differs also ends the cycle where SetValue does raise a text
    // event: the nested call finds both equal and sets nothing.
    if (count && count->GetValue() != m.class_count) count->SetValue(m.class_count);
    if (m.strip_changed) {
        tq_show_strip(m.strip, *strip);
        m.strip_changed = false;
    }
    if (m.rows_changed) {
        show_table();
        m.rows_changed = false;
    }
    legend.show(m.legend);
    // The rules come after the values, so the controls already hold their new contents when the
    // rules are applied.
    apply_rules(m.controls);
    if (panel) panel->Refresh();
}

// ---- load, apply, validate

void tq_paramh_symbqual::load_parameters() {
    // The base call comes first because the model is loaded from working_tree; without a tree the
    // panel is left as it is.
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    model_.load(working_tree.get());
    legend.show_grid(model_.legend);
    // Every row gets its editors again (the table is rebuilt).
    model_.loading = true;
    // With the rows gone, had is 0 in show_table. The refill relies on model_.load leaving
    // rows_changed set, as show_model skips the table otherwise.
    if (table->GetNumberRows() > 0) table->DeleteRows(0, table->GetNumberRows());
    show_model();
    // on_quality_count ignores events while loading is set, so it may be cleared only after
    // show_model has set the count.
    model_.loading = false;
}

// The order carries the edits along: controls to model, model_.apply, then the base class. Calling
// the base first would leave it working without the latest edits.
void tq_paramh_symbqual::apply_parameters() {
    read_controls();
    model_.apply();
    dg_panel_handler::apply_parameters();
}

// Reads the controls first so that edits still in the fields are checked. Each failed key gets its
// own message box, one after the other, and the result is true only if none failed.
bool tq_paramh_symbqual::validate() {
    read_controls();
    const std::vector<const char*> failed = model_.validate();
    for (const char* key : failed) kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return failed.empty();
}

// ---- events

void tq_paramh_symbqual::entry_changed(kel_color_palette* palette, std::uint16_t index) {
    // The observer interface names the palette, and only edits of the class strip concern the
    // model. The fill stays owned here until the model call has returned, as the model receives a
    // bare pointer.
    if (palette != strip) return;
    kel_owned<kel_gfill> fill = palette->get_fill(index);
    read_controls();
    model_.on_entry_edited(index, fill.get());
    model_.strip_changed = false;  // the strip shows it already
    show_model();
}

void tq_paramh_symbqual::on_quality_count() {
    if (model_.loading || !count) return;
    // The cells have to be read while table and model still have the same number of rows. After
    // the model takes the new count they differ until show_model has run, and read_controls would
    // skip the table.
    read_controls();
    model_.on_quality_count(count->GetValue());
    show_model();
}

void tq_paramh_symbqual::set_quality_count(std::int32_t value) {
    if (!count) return;
    count->SetValue(value);
    // The handler takes the number back from the control, so what counts is what the control holds
    // after SetValue and not the argument itself.
    on_quality_count();
}

void tq_paramh_symbqual::on_import_qualities() {
    auto* qual = dynamic_cast<tq_mod_symbqual*>(module);
    // Does nothing for a module of another type or when the model is not qualitative.
    if (!qual || !model_.qualitative) return;
    // Has to precede last_run(), whose names are copied into strings of our own below.
    check_idle();
    const tq_symbqual_run& run = qual->last_run();
    std::vector<std::string> names;
    names.reserve(run.class_name_count);
    // A null array gives an empty list whatever the count says. A null entry becomes an empty
    // string, so later names keep their class: a null second of three gives "A", "", "C".
    for (std::uint32_t i = 0; run.class_names && i < run.class_name_count; ++i)
        names.push_back(run.class_names[i] ? run.class_names[i]->to_utf8() : std::string());
    read_controls();
    model_.on_import_qualities(names);
    show_model();
}

void tq_paramh_symbqual::on_cell_changed(const wxGrid* grid, int row, int column) {
    // Rejects changes from other grids and rows outside the table, since the row goes on to index
    // the model's cells.
    if (grid != table || row < 0 || row >= table->GetNumberRows()) return;
    read_controls();
    model_.on_cell_changed(row, column);
    // Only the edited row is shown again, without new editors and without refitting the columns.
    // Clearing the flag keeps the next show_model from going through the whole table for a change
    // already on screen.
    if (model_.rows_changed) {
        show_row(row, false);
        model_.rows_changed = false;
    }
}

// The check box already has its new state when its event arrives, so read_controls hands that
// state to the model before the model acts on it.
void tq_paramh_symbqual::on_auto_size() {
    read_controls();
    model_.on_auto_size();
    show_model();
}

void tq_paramh_symbqual::on_fill() {
    read_controls();
    model_.on_fill();
    show_model();
}

// Afterwards show_model sets the defined state of the colour control from the model's
// stroke_active.
void tq_paramh_symbqual::on_stroke() {
    read_controls();
    model_.on_stroke();
    show_model();
}

void tq_paramh_symbqual::on_legend_event(std::int32_t id) {
    read_controls();
    // The id tells the legend logic which control changed; the column count goes along with each
    // event.
    model_.legend_logic().on_control_event(id, legend.col_nb ? legend.col_nb->GetValue() : 1);
    show_model();
}

/*
 * Builds the parameter panel of the choropleth module and joins its controls to a panel model.
 * Events enter through tq_param_fill, which passes them to its handler. For a change the user
 * makes, the handler first copies the controls into the model, then lets the model react, then
 * writes the model back to the controls. That order matters: showing the model before reading
 * would overwrite text typed since the last event. Loading runs from the working tree to the model
 * and on to the controls, while applying and validating start by reading the controls.
 */
#include "modules/area/fill/param_fill.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "base/graphics/graphic_attributes.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "modules/area/fill/mod_fill.h"
#include "widgets/colour/color_select.h"
#include "widgets/colour/palette_grid.h"

namespace {

// Conversion goes through c_str, so the text ends at the first null byte. read_controls makes the
// opposite conversion with utf8_string.
wxString text_of(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

// The list starts empty and the handler's constructor fills it with palette names. Being
// read-only, it lets the user pick an entry but not type one, so the selection index is enough to
// identify the choice.
wxComboBox* make_combo(wxWindow* page, std::int32_t id) {
    return new wxComboBox(page, id, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
}

}  // namespace

// ==================================================================== pages

tqfil_color_pan::tqfil_color_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 long style)
    : tq_legend_page(parent, id, position, size, style) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxCheckBox(this, tq_fill_auto_palette, "uid_tqfil_auto_palette"), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(new wxButton(this, tq_fill_invert, "uid_tqfil_invert_palette"), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND | wxTOP, 4);
    column_->Add(new kel_color_palette(this, tq_fill_colour_strip, 400, 50), 0, wxEXPAND | wxTOP, 4);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(make_combo(this, tq_fill_ramps), 0, wxEXPAND | wxTOP, 4);
    left->Add(new wxStaticText(this, tq_fill_hatch_line_label, "uid_tqfil_pal_hatchline_lab"), 0, wxTOP, 4);
    left->Add(make_combo(this, tq_fill_hatch_lines), 0, wxEXPAND | wxTOP, 2);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(make_combo(this, tq_fill_multicolours), 0, wxEXPAND | wxTOP, 4);
    right->Add(new wxStaticText(this, tq_fill_hatch_point_label, "uid_tqfil_pal_hatchpoint_lab"), 0, wxTOP, 4);
    right->Add(make_combo(this, tq_fill_hatch_points), 0, wxEXPAND | wxTOP, 2);
    columns->Add(left, 1, wxRIGHT, 4);
    columns->Add(right, 1);
    column_->Add(columns, 0, wxEXPAND);
    column_->Add(new wxStaticLine(this, tq_fill_separator), 0, wxEXPAND | wxTOP | wxBOTTOM, 10);

    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxCheckBox(this, tq_fill_has_stroke, "uid_tqfil_has_stroke"), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(new kel_color_select(this, tq_fill_stroke_colour, false, true), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND);
    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, tq_fill_thickness_label, "uid_tqfil_strokethickness_lab"), 0,
             wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(new wxTextCtrl(this, tq_fill_thickness, "", wxDefaultPosition, wxSize(60, -1)), 0,
             wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND | wxTOP, 4);
    column_->Fit(this);
}

tqfil_qualities_pan::tqfil_qualities_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                         long style)
    : tq_legend_page(parent, id, position, size, style) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, tq_fill_count_label, "uid_tqfil_qualcount_lab"), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    // The range 0 to 512 holds only until the handler's constructor replaces it with 0 to
    // tq_fill_panel_model::max_count.
    row->Add(new wxSpinCtrl(this, tq_fill_count, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 512, 0), 0,
             wxALIGN_CENTER_VERTICAL);
    row->Add(new wxButton(this, tq_fill_import, "uid_tqfil_qualimport"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    column_->Add(row, 0, wxEXPAND | wxTOP, 4);
    row = new wxBoxSizer(wxHORIZONTAL);
    auto* strip_column = new wxBoxSizer(wxVERTICAL);
    // Lowers the strip by 5 pixels against the top of the grid, which sits beside it in the same
    // row.
    strip_column->AddSpacer(5);
    strip_column->Add(new kel_color_palette(this, tq_fill_quality_strip, 20, 200), 0);
    row->Add(strip_column, 0);
    auto* grid = new kel_grid(this, tq_fill_quality_grid, wxDefaultPosition, wxSize(200, 150));
    // One row is only a start: show_quality_grid brings the row count to the number of class
    // labels, and the handler's constructor replaces the row and header sizes set here.
    grid->CreateGrid(1, 2);
    grid->SetDefaultColSize(50);
    grid->SetDefaultRowSize(25);
    grid->SetColLabelSize(25);
    grid->SetRowLabelSize(50);
    row->Add(grid, 1, wxEXPAND);
    column_->Add(row, 1, wxEXPAND | wxTOP, 4);
    column_->Fit(this);
}

// ==================================================================== panel

wxBEGIN_EVENT_TABLE(tq_param_fill, tq_param_prj) EVT_CHECKBOX(tq_fill_auto_palette, tq_param_fill::on_auto_palette)
    EVT_BUTTON(tq_fill_invert, tq_param_fill::on_invert_palette)
        EVT_COMBOBOX(tq_fill_ramps, tq_param_fill::on_palette_chosen)
            EVT_COMBOBOX(tq_fill_hatch_lines, tq_param_fill::on_palette_chosen)
                EVT_COMBOBOX(tq_fill_multicolours, tq_param_fill::on_palette_chosen)
                    EVT_COMBOBOX(tq_fill_hatch_points, tq_param_fill::on_palette_chosen)
                        EVT_CHECKBOX(tq_fill_has_stroke, tq_param_fill::on_stroke)
                            EVT_TEXT(tq_fill_count, tq_param_fill::on_quality_count)
                                EVT_BUTTON(tq_fill_import, tq_param_fill::on_import_qualities)
                                    EVT_CHECKBOX(10023, tq_param_fill::on_legend_event)
                                        EVT_CHECKBOX(10042, tq_param_fill::on_legend_event)
                                            EVT_CHECKBOX(10000, tq_param_fill::on_legend_event)
                                                EVT_TEXT(10036, tq_param_fill::on_legend_event)
                                                    EVT_CHECKBOX(10047, tq_param_fill::on_legend_event)
                                                        EVT_RADIOBOX(10048, tq_param_fill::on_legend_event)
                                                            wxEND_EVENT_TABLE()

                                                                tq_param_fill::tq_param_fill(dg_param* frame,
                                                                                             dg_mod_gen* module,
                                                                                             dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    // The handler is stored only once its constructor has returned, so an event raised while that
    // constructor builds and fills the controls finds no fill handler and is dropped. Loading
    // follows as a separate step because it needs the finished handler.
    handler.reset(kel_create<tq_paramh_fill>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

// Gives null both when there is no handler and when it is of another type, which is why the event
// methods test the result before using it.
tq_paramh_fill* tq_param_fill::fill_handler() const { return dynamic_cast<tq_paramh_fill*>(handler.get()); }

void tq_param_fill::on_auto_palette(wxCommandEvent&) {
    if (auto* h = fill_handler()) h->on_auto_palette();
}
void tq_param_fill::on_invert_palette(wxCommandEvent&) {
    if (auto* h = fill_handler()) h->on_invert_palette();
}
void tq_param_fill::on_palette_chosen(wxCommandEvent& event) {
    auto* h = fill_handler();
    if (!h) return;
    switch (event.GetId()) {
        case tq_fill_ramps:
            h->on_palette_chosen(tq_palette_family::ramp);
            break;
        case tq_fill_hatch_lines:
            h->on_palette_chosen(tq_palette_family::hatch_line);
            break;
        case tq_fill_multicolours:
            h->on_palette_chosen(tq_palette_family::multicolour);
            break;
        // Stands for tq_fill_hatch_points: the event table binds this method to four lists, and
        // the other three have their own cases. A fifth list bound here without a case would be
        // taken for point hatches.
        default:
            h->on_palette_chosen(tq_palette_family::hatch_point);
            break;
    }
}
void tq_param_fill::on_stroke(wxCommandEvent&) {
    if (auto* h = fill_handler()) h->on_stroke();
}
void tq_param_fill::on_quality_count(wxCommandEvent&) {
    if (auto* h = fill_handler()) h->on_quality_count();
}
void tq_param_fill::on_import_qualities(wxCommandEvent&) {
    if (auto* h = fill_handler()) h->on_import_qualities();
}
// Several legend controls share this method. The control's id is passed on because it is the only
// thing that tells the model which one changed.
void tq_param_fill::on_legend_event(wxCommandEvent& event) {
    if (auto* h = fill_handler()) h->on_legend_event(event.GetId());
}

// ==================================================================== handler

namespace {}  // namespace

// The order of the steps counts: the pages are added first, then their controls are looked up by
// id in the panel, then the controls are set up. The legend view is made twice for the same
// reason, from the owner at first and again from the panel once the pages exist. A handler that
// lacks its page area or an essential control sets valid to false and stops there.
tq_paramh_fill::tq_paramh_fill(tq_param_fill* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon,
                               std::uint32_t seed)
    : tq_paramprj_handler(owner, frame, edited, owner_icon), legend(owner, tq_legend_member_fill()), model_(seed) {
    wxPanel* area = page_area();
    if (!area) {
        valid = false;
        return;
    }
    const tq_legend_member& m = tq_legend_member_fill();
    add_page(kel_wx_catalogue_text("uid_tqfil_color_pan"), new tqfil_color_pan(area, tq_fill_colour_page), true);
    add_page(kel_wx_catalogue_text("uid_tqfil_qualities_pan"), new tqfil_qualities_pan(area, tq_fill_qualities_page),
             true);
    add_page(kel_wx_catalogue_text(m.caption_title), new tqfil_caption_pan(area, m.caption_page), true);
    add_page(kel_wx_catalogue_text(m.texts_title), new tqfil_captext_pan(area, m.texts_page), true);
    add_page(kel_wx_catalogue_text(m.font_title), new tqfil_capfont_pan(area, m.font_page), true);
    add_page(kel_wx_catalogue_text(m.sizes_title), new tqfil_capsize_pan(area, m.sizes_page), true);
    add_page(kel_wx_catalogue_text(m.classes_title), new tqfil_capclass_text_pan(area, m.classes_page), true);
    add_page(kel_wx_catalogue_text(m.presentation_title), new tqfil_cap_symbol_pan(area, m.presentation_page), true);

    auto_palette = kel_find_window<wxCheckBox>(panel, tq_fill_auto_palette);
    colour_strip = kel_find_window<kel_color_palette>(panel, tq_fill_colour_strip);
    ramps = kel_find_window<wxComboBox>(panel, tq_fill_ramps);
    hatch_lines = kel_find_window<wxComboBox>(panel, tq_fill_hatch_lines);
    multicolours = kel_find_window<wxComboBox>(panel, tq_fill_multicolours);
    hatch_points = kel_find_window<wxComboBox>(panel, tq_fill_hatch_points);
    has_stroke = kel_find_window<wxCheckBox>(panel, tq_fill_has_stroke);
    stroke_colour = kel_find_window<kel_color_select>(panel, tq_fill_stroke_colour);
    thickness = kel_find_window<wxTextCtrl>(panel, tq_fill_thickness);
    count = kel_find_window<wxSpinCtrl>(panel, tq_fill_count);
    quality_strip = kel_find_window<kel_color_palette>(panel, tq_fill_quality_strip);
    quality_grid = kel_find_window<kel_grid>(panel, tq_fill_quality_grid);
    legend = tq_legend_view(panel, m);
    // These four are used without a test in the set-up below, so the handler gives up if one is
    // missing. Leaving here also means that no strip has received this handler as its observer
    // yet.
    if (!colour_strip || !quality_strip || !quality_grid || !count) {
        valid = false;
        return;
    }
    quality_grid->set_scroll_partner(quality_strip);

    // From here on the strip reports edited entries to entry_changed. The destructor takes the
    // pointer back.
    colour_strip->observer = this;
    colour_strip->set_vertical(false);
    colour_strip->set_reference_bounds(nullptr);
    colour_strip->set_hatch_enabled(true);
    fill_colour_palette_names(ramps);
    fill_hatch_line_palette_names(hatch_lines);
    fill_hatch_point_palette_names(hatch_points);
    fill_multicolour_palette_names(multicolours);

    quality_strip->observer = this;
    quality_strip->set_vertical(true);
    quality_strip->set_first_on_top(true);
    quality_strip->set_automatic(false);
    quality_strip->set_reference_bounds(nullptr);
    quality_strip->set_hatch_enabled(true);

    quality_grid->EnableGridLines(false);
    quality_grid->DisableDragRowSize();
    quality_grid->DisableDragColSize();
    quality_grid->SetColLabelValue(0, kel_wx_catalogue_text("uid_tqfil_capclass_lab"));
    quality_grid->SetColLabelValue(1, kel_wx_catalogue_text("uid_tqfil_qualities_pan"));
    // The header and the rows take the strip's width as their height, so that the grid and the
    // strip beside it share one unit. The second argument of SetDefaultRowSize applies the height
    // to rows that already exist, not only to later ones.
    quality_grid->SetColLabelSize(quality_strip->strip_width());
    quality_grid->SetDefaultRowSize(quality_strip->strip_width(), true);
    quality_grid->SetRowLabelSize(0);

    count->SetRange(0, tq_fill_panel_model::max_count);
    if (legend.col_nb) legend.col_nb->SetRange(1, 12);
    if (legend.prec_auto) legend.prec_auto->SetValue(true);
    register_rules(model_.rules);
}

// The strips are windows of the panel and can outlive the handler. Without this reset, a later
// edit would call entry_changed on a destroyed object.
tq_paramh_fill::~tq_paramh_fill() {
    if (colour_strip) colour_strip->observer = nullptr;
    if (quality_strip) quality_strip->observer = nullptr;
}

// ---- model and controls

void tq_paramh_fill::read_controls() {
    // Each control that was not found leaves its model value as it was.
    tq_fill_panel_model& m = model_;
    if (auto_palette) m.auto_palette = auto_palette->GetValue();
    if (has_stroke) m.has_stroke = has_stroke->GetValue();
    // A selector without a defined colour is not read, so the model keeps the last outline colour
    // instead of losing it.
    if (stroke_colour && stroke_colour->is_defined()) m.stroke_colour = stroke_colour->colour();
    if (thickness) m.thickness = thickness->GetValue().utf8_string();
    if (quality_grid) {
        const auto rows = static_cast<std::size_t>(quality_grid->GetNumberRows());
        // The names are read only when the grid matches the model row for row. With 1 row in the
        // grid and 4 names in the model, as can happen before the grid is first shown, nothing is
        // copied and the model's names stay.
        if (rows == m.qualities.size() && quality_grid->GetNumberCols() > 1)
            for (std::size_t r = 0; r < rows; ++r)
                m.qualities[r] = quality_grid->GetCellValue(static_cast<int>(r), 1).utf8_string();
    }
    legend.read(m.legend);
}

void tq_paramh_fill::size_grid_columns() {
    // The argument false keeps the fitted widths from becoming minimum widths, so that the second
    // column can still be made narrower below.
    quality_grid->AutoSizeColumns(false);
    const int bar = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, quality_grid));
    // The second column takes what is left after the first column and five scroll bar widths. With
    // a client width of 200, a bar of 17 and a first column of 50, it gets 200 - 85 - 50 = 65
    // pixels.
    const int width = quality_grid->GetClientSize().GetWidth() - 5 * bar - quality_grid->GetColSize(0);
    // Overlay scroll bars measure 0 and a narrow grid leaves no room: the
    // column keeps at least one pixel.
    quality_grid->SetColSize(1, std::max(1, width));
}

// Makes the grid follow the model while reusing its rows. The row count comes from class_labels,
// and qualities is read at the same indexes, so it must hold at least as many entries.
void tq_paramh_fill::show_quality_grid() {
    const tq_fill_panel_model& m = model_;
    kel_grid* g = quality_grid;
    g->BeginBatch();
    if (g->GetNumberCols() != 2) {
        if (g->GetNumberCols() > 0) g->DeleteCols(0, g->GetNumberCols());
        g->AppendCols(2);
    }
    g->SetColLabelValue(0, kel_wx_catalogue_text("uid_tqfil_capclass_lab"));
    g->SetColLabelValue(1, kel_wx_catalogue_text("uid_tqfil_qualities_pan"));
    const int rows = static_cast<int>(m.class_labels.size());
    if (g->GetNumberRows() > rows) g->DeleteRows(rows, g->GetNumberRows() - rows);
    // Counted after surplus rows are deleted, so it is the number of rows kept. Going from 3 to 5
    // rows, had is 3: rows 3 and 4 are always written, rows 0 to 2 only where their text differs.
    const int had = g->GetNumberRows();
    if (had < rows) g->AppendRows(rows - had);
    for (int r = 0; r < rows; ++r) {
        const wxString label = text_of(m.class_labels[static_cast<std::size_t>(r)]);
        if (r >= had || g->GetCellValue(r, 0) != label) g->SetCellValue(r, 0, label);
        g->SetReadOnly(r, 0);
        const wxString quality = text_of(m.qualities[static_cast<std::size_t>(r)]);
        if (r >= had || g->GetCellValue(r, 1) != quality) g->SetCellValue(r, 1, quality);
    }
    // Must follow the cell texts, since the automatic width is measured from them.
    size_grid_columns();
    g->EndBatch();
    g->sync_scroll_partner();
}

// One model value, shown_palette, sets all four lists together, so a choice in one is reflected in
// the others.
void tq_paramh_fill::show_palette_choices() {
    tq_show_palette_choices(model_.shown_palette, ramps, hatch_lines, hatch_points, multicolours);
}

// Writes the whole model to the controls, mostly where a value differs. The strips and the quality
// grid are costlier, so they are redrawn only when the model has raised their flag, which is
// lowered here once they are up to date.
void tq_paramh_fill::show_model() {
    tq_fill_panel_model& m = model_;
    if (auto_palette) auto_palette->SetValue(m.auto_palette);
    if (has_stroke) has_stroke->SetValue(m.has_stroke);
    if (stroke_colour) {
        if (m.stroke_colour && stroke_colour->colour() != m.stroke_colour) stroke_colour->set_colour(m.stroke_colour);
        if (stroke_colour->is_defined() != m.stroke_active) stroke_colour->set_defined(m.stroke_active);
    }
    // ChangeValue sends no text event, unlike SetValue, so showing the model is not mistaken for
    // typing.
    if (thickness && thickness->GetValue().utf8_string() != m.thickness) thickness->ChangeValue(text_of(m.thickness));
    // A count the user has just typed already equals the model's and is left alone in the control.
    if (count && count->GetValue() != m.quality_count) count->SetValue(m.quality_count);
    if (m.strips_changed) {
        tq_show_strip(m.colours, *colour_strip);
        tq_show_strip(m.quality_strip, *quality_strip);
        m.strips_changed = false;
    }
    if (m.grid_changed) {
        show_quality_grid();
        m.grid_changed = false;
    }
    show_palette_choices();
    legend.show(m.legend);
    apply_rules(m.controls);
    if (panel) panel->Refresh();
}

// ---- load, apply, validate

void tq_paramh_fill::load_parameters() {
    // The base runs first because the working tree is tested right after it. Without a tree, the
    // model and the controls stay as they are.
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    model_.load(working_tree.get());
    legend.show_grid(model_.legend);
    show_model();
}

// The base comes last: run earlier, it would act before the latest edits had reached the model.
void tq_paramh_fill::apply_parameters() {
    read_controls();
    model_.apply();
    dg_panel_handler::apply_parameters();
}

// Reads the controls first, so that text not yet announced by an event is checked too. Each
// failure is a catalogue key shown in its own message box, so two failures give two boxes in turn;
// an empty list means the values are valid.
bool tq_paramh_fill::validate() {
    read_controls();
    const std::vector<const char*> failed = model_.validate();
    for (const char* key : failed) kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return failed.empty();
}

// ---- events

void tq_paramh_fill::entry_changed(kel_color_palette* palette, std::uint16_t index) {
    if (palette != colour_strip && palette != quality_strip) return;
    // The fill is owned here and freed on return, so the pointer given to the model is good only
    // during the call. It is fetched before show_model, which may rewrite the strip it comes from.
    kel_owned<kel_gfill> fill = palette->get_fill(index);
    read_controls();
    // The first argument tells the strips apart: true for the class colours, false for the quality
    // strip.
    model_.on_entry_edited(palette == colour_strip, index, fill.get());
    show_model();
}

void tq_paramh_fill::on_auto_palette() {
    read_controls();
    model_.on_auto_palette();
    show_model();
}

void tq_paramh_fill::on_invert_palette() {
    read_controls();
    model_.on_invert_palette();
    show_model();
}

void tq_paramh_fill::on_palette_chosen(tq_palette_family family) {
    wxComboBox* combo = family == tq_palette_family::ramp          ? ramps
                        : family == tq_palette_family::hatch_line  ? hatch_lines
                        : family == tq_palette_family::hatch_point ? hatch_points
                                                                   : multicolours;
    if (!combo) return;
    read_controls();
    // With nothing selected the index is wxNOT_FOUND, that is -1, and it reaches the model
    // unchanged.
    model_.on_palette_chosen(family, combo->GetSelection());
    show_model();
}

void tq_paramh_fill::on_stroke() {
    read_controls();
    model_.on_stroke();
    show_model();
}

void tq_paramh_fill::on_quality_count() {
    // While the model is loading, a change of the count comes from the program and not from the
    // user, so it is ignored.
    if (model_.loading || !count) return;
    // The grid must be read before the count changes. Going from 3 to 5, it still has 3 rows for 3
    // names and the typed names are kept; once the model's list has another length, read_controls
    // skips the grid.
    read_controls();
    model_.on_quality_count(count->GetValue());
    show_model();
}

// Sets the count from code and runs the reaction directly, without relying on the control to send
// an event. The model receives the value read back from the control, not the argument.
void tq_paramh_fill::set_quality_count(std::int32_t value) {
    if (!count) return;
    count->SetValue(value);
    on_quality_count();
}

// Takes the names from the module's own list rather than from the working tree, and does nothing
// unless the model holds qualitative data.
void tq_paramh_fill::on_import_qualities() {
    auto* fill = dynamic_cast<tq_mod_fill*>(module);
    if (!fill || !model_.qualitative) return;
    // Compute can change the module's class names, so this check comes before the list is read.
    check_idle();
    std::vector<std::string> names;
    names.reserve(fill->qualities().size());
    // A null entry becomes an empty name instead of being skipped, so the later names keep their
    // positions: A, null, B gives A, an empty name, B.
    for (const auto& q : fill->qualities()) names.push_back(q ? q->to_utf8() : std::string());
    read_controls();
    model_.on_import_qualities(names);
    show_model();
}

void tq_paramh_fill::on_legend_event(std::int32_t id) {
    read_controls();
    // Without a column control the model is given 1, the lowest value of that control's range.
    model_.legend_logic().on_control_event(id, legend.col_nb ? legend.col_nb->GetValue() : 1);
    show_model();
}

/*
 * Builds the two-page panel of the quantization module and moves its settings between the module's
 * parameter tree, an editable form and the controls. Loading fills the form from the working tree,
 * shows it in the fields and the threshold grid, then copies the sorted values out of the module
 * for the report and the chart. User input travels the other way: text fields, grid and dragged
 * chart handles are read into the form, and applying writes the form to the tree before the base
 * class takes its turn. The form is the state shared by the handler's methods, so edited cells
 * have to be read back with read_grid before the grid is filled again from it.
 */
#include "modules/operations/quant/param_quant.h"

#include <wx/bmpbuttn.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>

#include "base/system/date.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/operations/quant/quant_draw.h"
#include "modules/operations/quant/quant_pictures.h"

namespace {

// A control that is absent reads as an empty string, so callers need no null test of their own.
std::string text_of(const wxTextCtrl* field) { return field ? field->GetValue().utf8_string() : std::string(); }

// Both folders end in a slash because picture_button joins the file name straight onto them.
constexpr const char* bmp_folder = "../../../../develres/Lib_img/BMP/";
constexpr const char* toolbar_folder = "../../../../develres/Lib_img/TOOLBAR/";

wxBitmapButton* picture_button(wxWindow* parent, int id, const char* folder, const char* file) {
    const std::string path = std::string(folder) + file;
    return new wxBitmapButton(parent, id, tq_quant_picture(path.c_str()), wxDefaultPosition, wxSize(25, 25),
                              wxBU_EXACTFIT | wxBU_AUTODRAW | wxBORDER_NONE);
}

// The parameter page's rule names.
constexpr const char* rule_gauss = "para_quant_gauss";
// The two names are the keys under which the handler's constructor registers the rules and
// apply_status picks one; both places have to use the same constant.
constexpr const char* rule_not_gauss = "para_quant_not_gauss";

}  // namespace

// ==================================================================== pages

tq_param_quant_param::tq_param_quant_param(wxWindow* parent)
    : wxPanel(parent, tq_quant_id_param_page, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* fields = new wxFlexGridSizer(2, 2, 4, 6);
    fields->Add(new wxStaticText(this, tq_quant_id_class_label, kel_wx_catalogue_text("uid_tqqnt_class_count_lab")), 0,
                wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxTextCtrl(this, tq_quant_id_class_nb, wxString(), wxDefaultPosition, wxSize(40, -1)), 0);
    fields->Add(new wxStaticText(this, tq_quant_id_factor_label, kel_wx_catalogue_text("uid_tqqnt_stddur_fact_lab")), 0,
                wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxTextCtrl(this, tq_quant_id_factor, wxString(), wxDefaultPosition, wxSize(40, -1)), 0);
    column->Add(fields, 0, wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxString items[7];
    // The order of the keys is the numbering of the methods in the form: load_parameters selects
    // the button at form.method, and the handler reads the selection index back into it. Moving a
    // key here without changing the form's numbering would make a button stand for another method.
    const char* keys[7] = {"uid_tqqnt_qt_gauss",      "uid_tqqnt_qt_gauss_zero_cent", "uid_tqqnt_qt_equal_nb",
                           "uid_tqqnt_qt_equal_size", "uid_tqqnt_qt_averages",        "uid_tqqnt_qt_jenks",
                           "uid_tqqnt_qt_user"};
    for (int i = 0; i < 7; ++i) items[i] = kel_wx_catalogue_text(keys[i]);
    row->Add(new wxRadioBox(this, tq_quant_id_method, kel_wx_catalogue_text("uid_tqqnt_quant_type"), wxDefaultPosition,
                            wxDefaultSize, 7, items, 1, wxRA_SPECIFY_COLS),
             0, wxALL, 5);
    auto* grid = new wxGrid(this, tq_quant_id_grid, wxDefaultPosition, wxSize(230, 180));
    // Starts without rows; show_grid gives the grid its labels and one row per threshold of the
    // form.
    grid->CreateGrid(0, 2);
    grid->SetRowLabelSize(30);
    row->Add(grid, 1, wxEXPAND | wxALL, 5);
    row->Add(picture_button(this, tq_quant_id_copy, bmp_folder, "rightarrow.bmp"), 0, wxALIGN_CENTER_VERTICAL | wxALL,
             2);
    // Proportion 1 hands spare height to this row, so the grid grows with the page while the
    // fields above and the report below keep their height.
    column->Add(row, 1, wxEXPAND);

    column->Add(new wxTextCtrl(this, tq_quant_id_report, wxString(), wxDefaultPosition, wxSize(-1, 100),
                               wxTE_MULTILINE | wxTE_READONLY),
                0, wxEXPAND | wxALL, 5);
    SetSizer(column);
}

tq_param_quant_draw::tq_param_quant_draw(wxWindow* parent)
    : wxPanel(parent, tq_quant_id_draw_page, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(picture_button(this, tq_quant_id_zoom_tool, toolbar_folder, "ZOOMP.BMP"), 0, wxALL, 1);
    buttons->Add(picture_button(this, tq_quant_id_zoom_out, toolbar_folder, "ZOOMM.BMP"), 0, wxALL, 1);
    buttons->Add(picture_button(this, tq_quant_id_whole, toolbar_folder, "ZOOMPG.GIF"), 0, wxALL, 1);
    column->Add(buttons, 0);
    chart = new kel_quant_draw(this, tq_quant_id_chart);
    // Room for the chart before the first layout (a view with no room
    // shows scroll bars of negative length).
    chart->SetInitialSize(wxSize(400, 300));
    column->Add(chart, 1, wxEXPAND | wxALL, 2);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    // The spacer is as wide as the chart's initial size, which puts the chart window button near
    // the chart's right edge.
    bottom->AddSpacer(400);
    bottom->Add(picture_button(this, tq_quant_id_graph, toolbar_folder, "graph.GIF"), 0, wxALL, 1);
    column->Add(bottom, 0);
    SetSizer(column);
}

// ==================================================================== panel

tq_param_quant::tq_param_quant(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Both pages must exist before the handler is made, since its constructor finds the controls
    // by searching the panel's descendants for their ids.
    notebook = new wxNotebook(this, tq_quant_id_notebook);
    param_page = new tq_param_quant_param(notebook);
    draw_page = new tq_param_quant_draw(notebook);
    notebook->AddPage(param_page, kel_wx_catalogue_text("uid_tqqnt_param"));
    notebook->AddPage(draw_page, kel_wx_catalogue_text("uid_tqqnt_draw"));
    column->Add(notebook, 1, wxEXPAND);
    SetSizer(column);
    Bind(wxEVT_SIZE, &tq_param_quant::on_size, this);
    // The allocation gives null instead of throwing, and the panel then stays up without a
    // handler. Otherwise the panel owns the handler before parameters are loaded, so an exception
    // while loading doesn't leak it.
    auto* made = new (std::nothrow) tq_paramh_quant(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

void tq_param_quant::on_size(wxSizeEvent& event) {
    // Skipping lets the default size handling go on, which lays out the sizer; without it the
    // notebook would not follow the panel.
    event.Skip();
    // The cast gives null for a missing handler too, which covers size events that arrive while
    // the panel is still being built.
    if (auto* h = dynamic_cast<tq_paramh_quant*>(handler.get())) h->fit_to_panel(event.GetSize());
}

// ==================================================================== handler

tq_paramh_quant::tq_paramh_quant(tq_param_quant* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                 dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    notebook = owner->notebook;
    report = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_quant_id_report));
    class_field = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_quant_id_class_nb));
    factor_field = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_quant_id_factor));
    chart = dynamic_cast<kel_quant_draw*>(owner->FindWindow(tq_quant_id_chart));
    method_box = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_quant_id_method));
    grid = dynamic_cast<wxGrid*>(owner->FindWindow(tq_quant_id_grid));
    // One missing control marks the whole handler invalid and leaves before any event is bound.
    // Loading, applying and validating test the flag, so they don't touch the null pointers.
    if (!report || !class_field || !factor_field || !chart || !method_box || !grid) {
        valid = false;
        return;
    }
    chart->set_tooltip_mode(2);
    chart->set_action_delegate(this);
    report->Clear();
    // Clearing a text control sends a text event. It happens before the bindings below, so
    // on_class_text_changed doesn't run for it.
    class_field->Clear();
    factor_field->Clear();

    kel_owned<dg_param_status> gauss = kel_make<dg_param_status>(rule_gauss);
    if (gauss) {
        gauss->add_enabled_id(tq_quant_id_factor);
        // The inverse has to be made before release(), which leaves gauss null.
        dg_param_status* inverse = gauss->make_inverse(rule_not_gauss);
        add_status(gauss.release());
        add_status(inverse);
    }

    // Command events climb from the controls to the panel, so binding there with the control's id
    // is enough. The lambdas hold a bare pointer to the handler, which the panel owns.
    owner->Bind(
        wxEVT_RADIOBOX, [this](wxCommandEvent&) { on_method_changed(); }, tq_quant_id_method);
    owner->Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { on_class_text_changed(); }, tq_quant_id_class_nb);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { copy_thresholds(); }, tq_quant_id_copy);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { start_zoom_tool(); }, tq_quant_id_zoom_tool);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { zoom_out(); }, tq_quant_id_zoom_out);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { show_whole_chart(); }, tq_quant_id_whole);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)show_chart_window(); }, tq_quant_id_graph);
}

void tq_paramh_quant::show_message(const char* key) {
    const wxString text = kel_wx_catalogue_text(key);
    // A hook, when set, receives the text in place of the modal box, so the call returns without
    // waiting for the user.
    if (message_hook) {
        message_hook(text);
        return;
    }
    kel_wxwin_message_box(text, "Message", wxOK | wxCENTRE, frame);
}

void tq_paramh_quant::show_grid() {
    if (!grid) return;
    // Repainting is held back until the matching EndBatch, so the rebuild doesn't flicker; an
    // early return added in between would leave the grid frozen.
    grid->BeginBatch();
    if (grid->GetNumberCols() > 0) grid->DeleteCols(0, grid->GetNumberCols());
    grid->AppendCols(2);
    grid->SetColLabelValue(0, kel_wx_catalogue_text("auto_thresholds_lab"));
    grid->SetColLabelValue(1, kel_wx_catalogue_text("user_thresholds_lab"));
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    const int rows = static_cast<int>(form.row_count());
    if (rows > 0) grid->AppendRows(rows);
    for (int i = 0; i < rows; ++i) {
        grid->SetCellValue(i, 0, wxString::FromUTF8(form.grid_automatic[std::size_t(i)]));
        // The automatic thresholds are results, so their column can't be edited; read_grid
        // accordingly takes back column 1 alone.
        grid->SetReadOnly(i, 0, true);
        grid->SetCellValue(i, 1, wxString::FromUTF8(form.grid_custom[std::size_t(i)]));
    }
    grid->AutoSizeColumns();
    grid->AutoSizeRows();
    grid->EndBatch();
}

void tq_paramh_quant::read_grid() {
    if (!grid) return;
    // A cell still being edited holds its new text in the editor, not in the grid; without this
    // step the last entry would be missed.
    if (grid->IsCellEditControlEnabled()) grid->SaveEditControlValue();
    // Form and grid may differ in row count, so the smaller one bounds the loop: with 7 form rows
    // and 5 grid rows, the last two form texts stay as they were.
    const std::size_t rows = std::min<std::size_t>(form.row_count(), std::size_t(std::max(0, grid->GetNumberRows())));
    for (std::size_t i = 0; i < rows; ++i) form.grid_custom[i] = grid->GetCellValue(int(i), 1).utf8_string();
}

void tq_paramh_quant::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    // Keeps on_class_text_changed from resizing the form while the controls are being filled from
    // it. ChangeValue sends no text event either, unlike SetValue.
    loading_ = true;
    tq_quant_form_load(*working_tree, form);
    class_field->ChangeValue(wxString::FromUTF8(form.class_text));
    factor_field->ChangeValue(wxString::FromUTF8(form.factor_text));
    method_box->SetSelection(form.method);
    show_grid();

    // The module itself is read only now, the worker idle (asserted by the
    // base load above and again here).
    sorted_values.clear();
    box.reset();
    auto* quant = dynamic_cast<tq_mod_quant*>(module);
    if (icon)
        if (const dg_diagram_handler* h = icon->module_handler()) h->check_worker_idle();
    // The loop keeps the last parent seen, but it is used just when the count is exactly one.
    std::size_t parents = 0;
    dg_mod_gen* parent = nullptr;
    if (quant)
        for (dg_mod_gen* p : quant->parent_modules()) {
            parent = p;
            ++parents;
        }
    // Values are taken only from a finished, successful compute with one parent. In other cases
    // sorted_values stays empty and box null, so no report is written, though the chart may still
    // be drawn from the form.
    if (quant && quant->is_done() && !quant->has_failed() && parents == 1 && !quant->sorted_values().empty()) {
        const std::span<const double> values = quant->sorted_values();
        // The span points into the module's own storage, which a later compute may replace; the
        // panel therefore works on a copy.
        sorted_values.assign(values.begin(), values.end());
        box = kel_make<kel_bw_info>();
        if (box) {
            box->set_dad_name(parent->get_name());
            box->reset(static_cast<std::uint32_t>(sorted_values.size()));
            // A box plot that can't be computed is dropped whole, so the report and the chart see
            // either complete figures or null.
            if (!box->compute_box_plot(sorted_values)) box.reset();
        }
        if (box) write_report();
    }
    apply_status(tq_quant_radio_uses_factor(form.method) ? rule_gauss : rule_not_gauss);
    if (form.has_method) update_chart();
    loading_ = false;
}

void tq_paramh_quant::write_report() {
    if (!report || !box) return;
    report->ChangeValue(wxString::FromUTF8(tq_quant_report(form, *box, sorted_values)));
}

void tq_paramh_quant::update_chart() {
    if (!chart) return;
    // The chart draws from the thresholds and counts of this load.
    chart_thresholds_ = form.custom_mode() ? form.custom : form.automatic;
    chart_counts_ = form.class_counts;
    chart->set_data(chart_thresholds_, form.custom_mode(), sorted_values, chart_counts_, box.get(), form.tai);
    if (!chart->draw()) return;
    chart->zoom_to_fit_window();
    chart->Refresh();
}

void tq_paramh_quant::apply_parameters() {
    if (working_tree && valid) {
        // The grid, fields and method are gathered into the form first, and the form into the
        // working tree, because the base class applies the parameters afterwards.
        read_grid();
        form.class_text = text_of(class_field);
        form.factor_text = text_of(factor_field);
        form.method = method_box->GetSelection();
        tq_quant_form_apply(form, *working_tree);
    }
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_quant::validate() {
    if (!valid) return false;
    form.class_text = text_of(class_field);
    form.factor_text = text_of(factor_field);
    // Every problem gets its own message, and a single one is enough to refuse the input. The
    // method isn't read here because on_method_changed keeps it current in the form.
    const std::vector<const char*> problems = tq_quant_form_problems(form);
    for (const char* key : problems) show_message(key);
    return problems.empty();
}

void tq_paramh_quant::copy_thresholds() {
    // Saves the texts typed so far, including an open cell editor, before the form is changed and
    // the grid rebuilt from it.
    read_grid();
    tq_quant_copy_automatic(form);
    show_grid();
}

void tq_paramh_quant::on_method_changed() {
    if (!method_box) return;
    form.method = method_box->GetSelection();
    apply_status(tq_quant_radio_uses_factor(form.method) ? rule_gauss : rule_not_gauss);
}

void tq_paramh_quant::on_class_text_changed() {
    // Typing in the class field resizes the threshold list at once. The grid is read first so that
    // entries already typed survive the rebuild, and an unchanged row count returns early, leaving
    // the grid alone.
    if (loading_ || !class_field) return;
    read_grid();
    const std::size_t rows = tq_quant_rows_for(form, text_of(class_field));
    if (rows == form.row_count()) return;
    tq_quant_form_resize(form, rows);
    show_grid();
}

void tq_paramh_quant::start_zoom_tool() {
    if (chart) chart->set_mouse_mode(mode_zoom);
}

void tq_paramh_quant::zoom_out() {
    if (!chart) return;
    // Each click halves the zoom, so a factor of 2 goes to 1 and then to 0.5.
    chart->set_zoom(chart->zoom * 0.5);
    chart->Refresh();
}

void tq_paramh_quant::show_whole_chart() {
    if (!chart) return;
    chart->zoom_to_fit_window();
    chart->Refresh();
}

dg_graph* tq_paramh_quant::show_chart_window() {
    if (!chart || !module) return nullptr;
    // The title is the module's name, if it has one, followed by " : " and the current date and
    // time in the catalogue's language; a date that can't be formatted is left out.
    kel_string title;
    if (const kel_string* name = module->get_name()) (void)title.assign(name);
    (void)title.append_text(" : ", 3);
    kel_date now;
    if (kel_string* when = now.format_to_string("%d %O %y , %h h %m mn", kel_local::get_language_code()))
        (void)title.append(when);
    return show_graph_dialog(*chart, &title, nullptr);
}

void tq_paramh_quant::fit_to_panel(const wxSize& size) {
    if (!chart) return;
    // The margins can exceed a small panel, and a negative number would wrap in 16 bits: a width
    // of 15 gives -5, which would become 65531 but is clamped to 1.
    auto clamp = [](int v) { return static_cast<std::uint16_t>(std::clamp(v, 1, 65535)); };
    {
        // The guard covers the zoom change alone; its block ends before the refresh is asked for.
        kel_layers_guard hold(*chart);
        chart->zoom_to_fit(clamp(size.x - 20), clamp(size.y - 150));
    }
    chart->Refresh();
}

void tq_paramh_quant::on_mouse_action(kel_map_view* view, std::int32_t code) {
    if (!chart || view != chart) return;
    // Once an area has been zoomed, the mouse returns to selecting, so the zoom tool serves for
    // one use per click on its button.
    if (code == static_cast<std::int32_t>(kel_wxdom_event::zoom_in)) {
        chart->set_mouse_mode(mode_select);
        return;
    }
    if (code != static_cast<std::int32_t>(kel_wxdom_event::move)) return;
    const tq_quant_chart_frame& f = chart->frame();
    // The loop at the end overwrites the user column from the form, so texts typed but not yet
    // read would be lost without this.
    read_grid();
    {
        kel_layers_guard hold(*chart);
        std::vector<kel_vect_object*> handles;
        for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(chart->get_layers())) {
            const kel_gstate* state = layer ? layer->get_state() : nullptr;
            // Handles are the objects of unlocked, selectable layers; the rest of the drawing is
            // passed over and doesn't count as a threshold.
            if (!state || state->locked || !state->selectable || !layer->objects) continue;
            for (kel_vect_object* object : kel_list_view<kel_vect_object>(*layer->objects)) handles.push_back(object);
        }
        std::vector<double> xs;
        xs.reserve(handles.size());
        // xs keeps the order of handles, so index k means the same object in handles, xs and
        // pulled.
        for (kel_vect_object* object : handles) xs.push_back(object->get_anchor_point().x);
        std::vector<std::uint8_t> pulled;
        tq_quant_read_back(form, xs, f.min, f.max, pulled);
        for (std::size_t k = 0; k < pulled.size(); ++k) {
            if (pulled[k] == 0) continue;
            // A mark of 0 leaves the handle where it was dropped, 1 sends it to the lower end and
            // another value to the upper. The x is shifted left by a tenth of a unit: with a
            // minimum of 10 and a unit of 2 the handle goes to x 9.8, y 2.
            const double end = pulled[k] == 1 ? f.min : f.max;
            handles[k]->move_to({end - f.unit / 10, f.unit, 0});
        }
        // Handles have moved without the chart's knowledge, so it is told while the layers are
        // still held.
        chart->note_object_boxes_changed();
    }
    chart->Refresh();
    if (grid) {
        // Cells are updated in place instead of through show_grid, as a drag changes values and
        // not the number of rows.
        for (std::size_t k = 0; k < form.row_count() && int(k) < grid->GetNumberRows(); ++k)
            grid->SetCellValue(int(k), 1, wxString::FromUTF8(form.grid_custom[k]));
        grid->AutoSizeColumns();
    }
    if (panel) panel->Refresh();
}

/*
 * Builds the regression panel out of wxWidgets controls and drives it through a handler that
 * loads, shows and reapplies the module's state. The panel's constructor makes the controls first,
 * then the handler, which copies their pointers and attaches the button actions, and finally asks
 * it to load. A dragged row starts the longest path: items_moved defers to on_inputs_moved, which
 * relabels the rows, reorders the module's inputs, runs the module and loads again.
 * check_worker_idle comes before the module's results are read or its inputs moved. The fitted
 * flag decides whether list and chart are rebuilt and whether the text shows numbers.
 */
#include "modules/operations/regress/param_regress.h"

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/containers/table.h"
#include "base/system/date.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "data/charts/reg_chart.h"
#include "data/charts/reg_draw.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/screen/wx_text.h"
#include "mapfiles/pagesetup/tool_pictures.h"
#include "modules/operations/input_order.h"
#include "modules/operations/quant/quant_pictures.h"
#include "modules/operations/regress/regress_form.h"

namespace {

constexpr int picture_side = 14;
constexpr const char* graph_picture = "../../../../develres/Lib_img/TOOLBAR/graph.GIF";
// The chart's least size, and the panel's height the chart leaves to the
// buttons.
constexpr int chart_minimum = 300;
constexpr int rows_outside_chart = 80;

wxBitmapButton* picture_button(wxWindow* parent, int id, const wxBitmap& picture) {
    return new wxBitmapButton(parent, id, picture, wxDefaultPosition, wxSize(25, 25),
                              wxBU_EXACTFIT | wxBU_AUTODRAW | wxBORDER_NONE);
}

wxBitmapButton* tool_button(wxWindow* parent, int id, kel_tool_picture tool) {
    return picture_button(parent, id, kel_draw_tool_picture(tool, picture_side, kel_picture_role::normal));
}

// Keeps a pixel size within 1 to 65535 before narrowing. A client height of 40 less the 80 for the
// other rows gives -40, which becomes 1 here; a bare cast would wrap it to 65496.
std::uint16_t clamp_side(int v) { return static_cast<std::uint16_t>(std::clamp(v, 1, 65535)); }

}  // namespace

// ==================================================================== panel

tq_param_regress::tq_param_regress(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    tools->Add(tool_button(this, tq_regress_id_zoom_in, kel_tool_picture::zoom_in), 0, wxALL, 1);
    tools->Add(tool_button(this, tq_regress_id_zoom_out, kel_tool_picture::zoom_out), 0, wxALL, 1);
    tools->Add(tool_button(this, tq_regress_id_whole, kel_tool_picture::general_view), 0, wxALL, 1);
    tools->Add(tool_button(this, tq_regress_id_search, kel_tool_picture::find), 0, wxALL, 1);
    column->Add(tools, 0);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    chart = new kel_reg_draw(this, tq_regress_id_chart);
    chart->SetMinSize(wxSize(chart_minimum, chart_minimum));
    chart->SetInitialSize(wxSize(chart_minimum, chart_minimum));
    middle->Add(chart, 3, wxEXPAND | wxALL, 2);
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxStaticText(this, tq_regress_id_label, kel_wx_catalogue_text("uid_tqreg_layers_lab")), 0, wxALL, 2);
    inputs = new kel_listdrop(this, tq_regress_id_inputs, wxDefaultPosition, wxSize(160, 60));
    side->Add(inputs, 0, wxEXPAND | wxALL, 2);
    text = new wxTextCtrl(this, tq_regress_id_text, wxString(), wxDefaultPosition, wxSize(160, 150),
                          wxTE_MULTILINE | wxTE_READONLY);
    side->Add(text, 1, wxEXPAND | wxALL, 2);
    middle->Add(side, 2, wxEXPAND);
    column->Add(middle, 1, wxEXPAND);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(picture_button(this, tq_regress_id_graph, tq_quant_picture(graph_picture)), 0, wxALL, 1);
    column->Add(bottom, 0);
    SetSizer(column);
    Bind(wxEVT_SIZE, &tq_param_regress::on_size, this);
    // The handler copies chart, inputs and text from the panel, so it can be made only after all
    // three exist. If the allocation fails, handler stays null and the panel still opens, without
    // any actions.
    auto* made = new (std::nothrow) tq_paramh_regress(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

void tq_param_regress::on_size(wxSizeEvent& event) {
    // Size events can arrive while handler is still null; the cast then gives null and the chart
    // is left alone. Skip lets wxWidgets go on to its own size handling, which lays out the
    // sizers.
    if (auto* h = dynamic_cast<tq_paramh_regress*>(handler.get())) h->on_size(GetClientSize());
    event.Skip();
}

// ==================================================================== handler

tq_paramh_regress::tq_paramh_regress(tq_param_regress* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                     dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    chart = owner->chart;
    inputs = owner->inputs;
    text = owner->text;
    // Returning here leaves the buttons unbound and no observer set; load_parameters and
    // on_inputs_moved also stop on valid being false.
    if (!chart || !inputs || !text) {
        valid = false;
        return;
    }
    chart->set_action_delegate(this);
    inputs->set_drag_enabled(true);
    inputs->set_observer(this);
    // Button clicks are command events, which travel from the button up to its parent, so one
    // binding on the panel for each id is enough.
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { start_zoom_tool(); }, tq_regress_id_zoom_in);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { zoom_out(); }, tq_regress_id_zoom_out);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { show_whole_chart(); }, tq_regress_id_whole);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { search_chart(); }, tq_regress_id_search);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)open_graph_window(); }, tq_regress_id_graph);
}

// Does nothing when there is no icon or the icon has no diagram handler, since there is then no
// worker to ask about.
void tq_paramh_regress::check_worker_idle() const {
    if (icon)
        if (const dg_diagram_handler* h = icon->module_handler()) h->check_worker_idle();
}

void tq_paramh_regress::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!valid) return;
    // The module itself is read only with the worker idle.
    auto* regress = dynamic_cast<tq_mod_regress*>(module);
    check_worker_idle();
    // A failed run leaves cleared numbers in the tree, which are no
    // results: the text stays empty and the window's error band says why.
    fitted = regress && regress->is_done() && !regress->has_failed();
    // The numbers are read even when the run failed; show_results looks at fitted and keeps them
    // out of the text.
    results = working_tree ? tq_regress_read_results(*working_tree) : tq_regress_results{};
    if (fitted) {
        std::vector<tq_mod_gen*> parents;
        for (tq_mod_gen* p : regress->parent_modules()) parents.push_back(p);
        inputs->set_item_count(static_cast<std::uint32_t>(parents.size()));
        // List rows count from 1, the vector from 0. Each row carries its input as a kel_graph
        // pointer, the type to which relabel_rows and apply_parameters cast the row data back.
        for (std::size_t i = 0; i < parents.size(); ++i) {
            const kel_string* name = parents[i]->get_name();
            kel_string label;
            (void)label.set_utf8(tq_regress_row_label(i + 1, name ? name->to_utf8() : std::string()).c_str());
            inputs->set_item(static_cast<std::uint32_t>(i + 1), &label, static_cast<kel_graph*>(parents[i]));
        }
        inputs->refresh_items();
        // Titles follow the input order: the first parent names X, the second Y. They are set
        // before the chart is built from the same record.
        if (parents.size() >= 2) (void)regress->record().set_titles(parents[0]->get_name(), parents[1]->get_name());
        (void)chart->build(regress->record());
    }

    const int side = tq_regress_chart_side(panel ? panel->GetClientSize().x : chart_minimum);
    {
        kel_layers_guard hold(*chart);
        // Both boxes are squares, so one chart unit covers the same number of pixels across and
        // down. The guard ends with this block, before the zoom and the redraw.
        chart->set_extent_and_device_area(kel_bounds({0, 0, 0}, {kel_reg_chart_world, kel_reg_chart_world, 0}),
                                          kel_bounds({0, 0, 0}, {double(side), double(side), 0}));
    }
    chart->zoom_to_fit_window();
    chart->Refresh();
    show_results();
}

void tq_paramh_regress::show_results() {
    // ChangeValue, unlike SetValue, sends no text-changed event, so filling the field cannot look
    // like typing by the user.
    if (text) text->ChangeValue(fitted ? wxString::FromUTF8(tq_regress_result_text(results)) : wxString());
}

// Row 1 becomes the first input, X, and row 2 the second, Y. Only the row's pointer identifies an
// input here; the entry's text is left empty. On an invalid handler the list may be null, so the
// reordering is skipped and just the common part runs.
void tq_paramh_regress::apply_parameters() {
    if (valid && module) {
        std::vector<tq_input_entry> order;
        const auto n = static_cast<std::uint32_t>(inputs->GetItemCount());
        for (std::uint32_t i = 1; i <= n; ++i)
            order.push_back({std::string(), static_cast<const kel_graph*>(inputs->get_item_data(i))});
        // The module's inputs change: the worker must be idle.
        check_worker_idle();
        tq_reorder_inputs(*module, order);
    }
    dg_panel_handler::apply_parameters();
}

// Rewrites the prefixes after a drag: with B dropped above A, "Y : B" becomes "X : B" and "X : A"
// becomes "Y : A". load_parameters refills the list only after a successful run, so without this
// step a failed run would leave the old prefixes on the moved rows.
void tq_paramh_regress::relabel_rows() {
    const auto n = static_cast<std::uint32_t>(inputs->GetItemCount());
    for (std::uint32_t i = 1; i <= n; ++i) {
        auto* input = static_cast<kel_graph*>(inputs->get_item_data(i));
        const auto* parent = dynamic_cast<const dg_mod_gen*>(input);
        const kel_string* name = parent ? parent->get_name() : nullptr;
        kel_string label;
        (void)label.set_utf8(tq_regress_row_label(i, name ? name->to_utf8() : std::string()).c_str());
        inputs->set_item(i, &label, input);
    }
    inputs->refresh_items();
}

// The order matters: the inputs must be in their new order before the command runs, and the panel
// is loaded only after it, so that it shows the new fit.
void tq_paramh_regress::on_inputs_moved() {
    if (!valid) return;
    relabel_rows();
    apply_parameters();
    dg_diagram_handler* h = icon ? icon->module_handler() : nullptr;
    if (h && module) {
        // The window stays open through the refresh that follows the run.
        if (frame) frame->applying = true;
        kel_owned<kel_table> arguments = kel_make<kel_table>();
        // The chain stops at the first failure, so the table is released to run_command only once
        // it holds the module; otherwise kel_owned still frees it.
        const bool posted = arguments && arguments->append(module) && h->run_command("NEWPARAM", arguments.release());
        if (posted) h->refresh_icons();
        if (frame) frame->applying = false;
        // Runs whether or not the command was posted, with applying already back to false, so the
        // panel shows the state the module is really in.
        load_parameters();
        (void)check_module_errors();
    }
    if (panel) panel->Refresh();
}

void tq_paramh_regress::items_moved(kel_listdrop* list) {
    // Once the drop has ended: the recompute waits in a modal loop of its
    // own. The call goes with the panel, which owns this handler.
    if (list == inputs && panel) panel->CallAfter([this] { on_inputs_moved(); });
}

void tq_paramh_regress::item_checked(kel_listdrop*, std::uint32_t, bool) {}

// start_zoom_tool switches the mouse to zooming; this switches it back after one zoom, so the next
// click selects again.
void tq_paramh_regress::on_view_action(kel_map_view* view, std::int32_t code) {
    if (view == chart && code == static_cast<std::int32_t>(kel_wxdom_event::zoom_in))
        chart->set_mouse_mode(mode_select);
}

// The title is the module's name, " : " and the current date and time in the interface language. A
// module without a name gives a title that begins with the separator.
dg_graph* tq_paramh_regress::open_graph_window() {
    if (!chart || !module || !icon) return nullptr;
    kel_string title;
    if (const kel_string* name = module->get_name()) (void)title.assign(name);
    (void)title.append_text(" : ", 3);
    kel_date now;
    if (kel_string* when = now.format_to_string("%d %O %y , %h h %m mn", kel_local::get_language_code()))
        (void)title.append(when);
    return show_graph_dialog(*chart, &title, nullptr);
}

// A client area of 600 x 400 gives the chart 600 - 248 = 352 pixels across and 400 - 80 = 320
// down. Unlike the first fit in load_parameters, this one need not be square.
void tq_paramh_regress::on_size(const wxSize& size) {
    if (!chart) return;
    {
        kel_layers_guard hold(*chart);
        chart->zoom_to_fit(clamp_side(tq_regress_chart_side(size.x)), clamp_side(size.y - rows_outside_chart));
    }
    if (panel) panel->Refresh();
}

void tq_paramh_regress::start_zoom_tool() {
    if (chart) chart->set_mouse_mode(mode_zoom);
}

void tq_paramh_regress::zoom_out() {
    if (!chart) return;
    chart->set_zoom(chart->zoom * 0.5);
    chart->Refresh();
}

void tq_paramh_regress::show_whole_chart() {
    if (!chart) return;
    chart->zoom_to_fit_window();
    chart->Refresh();
}

// The chart may have no search object; the button then does nothing.
void tq_paramh_regress::search_chart() {
    if (chart && chart->search) chart->search->run();
}

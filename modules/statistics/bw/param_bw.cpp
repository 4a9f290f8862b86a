/*
 * Shows the box plots, the list of inputs and the statistics of the checked input, and recomputes
 * the module when rows are dragged. The panel builds the controls, then makes a handler that
 * borrows pointers to them and receives their events. Data enters through load_parameters, which
 * fills the list, the records and the drawing. A drag runs from items_moved through
 * on_inputs_moved and apply_parameters to the NEWPARAM command and ends in a new load. Row i,
 * parent i and record i - 1 stand for the same input, and the code relies on that match
 * throughout.
 */
#include "modules/statistics/bw/param_bw.h"

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/containers/list.h"
#include "base/containers/table.h"
#include "base/text/string.h"
#include "data/charts/bw_draw.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/screen/wx_text.h"
#include "modules/operations/input_order.h"
#include "modules/operations/quant/quant_pictures.h"
#include "modules/statistics/bw/bw_panel_model.h"
#include "modules/statistics/bw/mod_bw.h"
#include "modules/statistics/factor/statistics_panel.h"

namespace {

constexpr const char* bw_zoom_in_picture = "../../../../develres/Lib_img/TOOLBAR/ZOOMP.BMP";
constexpr const char* bw_zoom_out_picture = "../../../../develres/Lib_img/TOOLBAR/ZOOMM.BMP";
constexpr const char* bw_whole_picture = "../../../../develres/Lib_img/TOOLBAR/ZOOMPG.GIF";
constexpr const char* bw_graph_picture = "../../../../develres/Lib_img/TOOLBAR/graph.GIF";
// The drawing's least size; what the panel's width and height leave it
// beside the text and under the buttons.
constexpr int bw_view_minimum_width = 300;
constexpr int bw_view_minimum_height = 100;
constexpr int bw_width_beside_text = 20;
constexpr int bw_rows_outside_view = 70;

// The button belongs to its parent window, which destroys it, so callers need not keep the
// pointer.
wxBitmapButton* bw_picture_button(wxWindow* parent, int id, const char* picture) {
    return new wxBitmapButton(parent, id, tq_quant_picture(picture), wxDefaultPosition, wxSize(25, 25),
                              wxBU_EXACTFIT | wxBU_AUTODRAW | wxBORDER_NONE);
}

}  // namespace

// ==================================================================== panel

tq_param_bw::tq_param_bw(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    tools->Add(bw_picture_button(this, tq_bw_id_zoom_in, bw_zoom_in_picture), 0, wxALL, 1);
    tools->Add(bw_picture_button(this, tq_bw_id_zoom_out, bw_zoom_out_picture), 0, wxALL, 1);
    tools->Add(bw_picture_button(this, tq_bw_id_whole, bw_whole_picture), 0, wxALL, 1);
    column->Add(tools, 0);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    view = new kel_bw_draw(this, tq_bw_id_view);
    view->SetMinSize(wxSize(bw_view_minimum_width, bw_view_minimum_height));
    middle->Add(view, 3, wxEXPAND | wxALL, 2);
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxStaticText(this, tq_bw_id_label, kel_wx_catalogue_text("uid_tqbw_layer_lab")), 0, wxALL, 2);
    inputs = new kel_listdrop(this, tq_bw_id_inputs, wxDefaultPosition, wxSize(150, 80));
    side->Add(inputs, 1, wxEXPAND | wxALL, 2);
    text = new wxTextCtrl(this, tq_bw_id_text, wxString(), wxDefaultPosition, wxSize(150, 100),
                          wxTE_MULTILINE | wxTE_READONLY);
    side->Add(text, 1, wxEXPAND | wxALL, 2);
    middle->Add(side, 2, wxEXPAND);
    column->Add(middle, 1, wxEXPAND);

    column->Add(bw_picture_button(this, tq_bw_id_graph, bw_graph_picture), 0, wxALL, 1);
    SetSizer(column);
    Bind(wxEVT_SIZE, &tq_param_bw::on_size, this);
    // Made after the controls, because the handler's constructor takes their pointers from the
    // panel and turns invalid when one is null.
    auto* made = new (std::nothrow) tq_paramh_bw(this, frame, module, icon);
    handler.reset(made);
    // The load waits until the handler is stored; if the allocation gave null, the controls simply
    // stay empty.
    if (made) made->load_parameters();
}

void tq_param_bw::on_size(wxSizeEvent& event) {
    // A size event may come before the handler exists; the cast of a null pointer gives null and
    // the event is only passed on.
    if (auto* h = dynamic_cast<tq_paramh_bw*>(handler.get())) h->on_size(GetClientSize());
    event.Skip();
}

// ==================================================================== handler

tq_paramh_bw::tq_paramh_bw(tq_param_bw* owner, dg_param* owner_frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    view = owner->view;
    inputs = owner->inputs;
    text = owner->text;
    // Left before anything is bound or observed, so an invalid handler gets no button, list or
    // view events through this constructor.
    if (!view || !inputs || !text) {
        valid = false;
        return;
    }
    view->set_action_delegate(this);
    inputs->set_checkable(true, true);
    inputs->set_drag_enabled(true);
    inputs->set_observer(this);
    // The lambdas hold the handler's bare address. That holds because the panel which keeps the
    // bindings also owns the handler; replacing the handler during the panel's life would need
    // them unbound.
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { start_zoom_tool(); }, tq_bw_id_zoom_in);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { zoom_out(); }, tq_bw_id_zoom_out);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { show_whole_drawing(); }, tq_bw_id_whole);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)open_graph_window(); }, tq_bw_id_graph);
}

// To be called before the module is read or its inputs are changed. Without an icon or a diagram
// handler there is no worker to ask about, and it does nothing.
void tq_paramh_bw::check_worker_idle() const {
    if (icon)
        if (const dg_diagram_handler* h = icon->module_handler()) h->check_worker_idle();
}

void tq_paramh_bw::load_parameters() {
    // The common load goes first, as the records further down are read from working_tree.
    dg_panel_handler::load_parameters();
    if (!valid) return;
    records_.clear();
    // ChangeValue, unlike SetValue, sends no text event.
    text->ChangeValue(wxString());

    // The module itself is read only with the worker idle.
    check_worker_idle();
    // A failed run counts as none: compute may leave records for only some parents, which would
    // not match the rows.
    const bool computed = module && module->is_done() && !module->has_failed();
    std::vector<std::string> names;
    if (computed) {
        std::vector<dg_mod_gen*> parents;
        for (dg_mod_gen* p : module->parent_modules()) parents.push_back(p);
        inputs->set_item_count(static_cast<std::uint32_t>(parents.size()));
        for (std::size_t i = 0; i < parents.size(); ++i) {
            const kel_string* name = parents[i]->get_name();
            // An unnamed parent still adds an empty string, which keeps names[i] in step with row
            // i + 1.
            names.push_back(name ? name->to_utf8() : std::string());
            kel_string label;
            if (name) (void)label.assign(name);
            // The row carries its parent as a kel_graph pointer. apply_parameters casts the data
            // back to that same type to learn the new order, so the two casts must stay alike.
            inputs->set_item_checked(static_cast<std::uint32_t>(i + 1), &label, static_cast<kel_graph*>(parents[i]),
                                     false);
        }
        records_ = tq_bw_read_records(working_tree.get());
    } else {
        inputs->set_item_count(0);
    }
    inputs->refresh_items();

    // Holds plain pointers; the records remain owned by records_.
    kel_list drawn;
    for (const kel_owned<kel_bw_info>& record : records_)
        if (!drawn.append(record.get())) break;
    // Called with an empty list as well, so that the drawing of an earlier run does not remain.
    view->show_boxplots(drawn);
    if (panel) on_size(panel->GetClientSize());
    if (records_.empty()) return;

    // The remembered name is a record's data name, which compute copied from the parent's name. If
    // the parent was renamed since, no row matches and the first is checked.
    if (const std::uint32_t checked = tq_bw_checked_item(names, remembered_); checked > 0) {
        inputs->set_checked(checked, true);
        inputs->refresh_items();
        // Called directly to fill the text, so the result does not depend on the list reporting a
        // check made by code.
        item_checked(inputs, checked, true);
    }
}

void tq_paramh_bw::show_statistics(std::uint32_t index) {
    // Rows can outnumber records when the tree yields fewer. Row 3 with two records returns here,
    // leaving the text empty and the remembered name as it was.
    if (index < 1 || index > records_.size()) return;
    const kel_bw_info& record = *records_[index - 1];
    if (const kel_string* name = record.dad_name()) remembered_ = name->to_utf8();
    text->ChangeValue(wxString::FromUTF8(tq_bw_statistics_text(record)));
}

void tq_paramh_bw::item_checked(kel_listdrop* list, std::uint32_t index, bool checked) {
    if (!valid || list != inputs) return;
    // Emptied first, which serves both unchecking and a row without a record.
    text->ChangeValue(wxString());
    if (checked) show_statistics(index);
}

void tq_paramh_bw::apply_parameters() {
    if (valid && module) {
        std::vector<tq_input_entry> order;
        const auto n = static_cast<std::uint32_t>(inputs->GetItemCount());
        // Rows are read as they now stand, each told by its pointer alone: with C dragged above A
        // and B, the order becomes C, A, B.
        for (std::uint32_t i = 1; i <= n; ++i)
            order.push_back({std::string(), static_cast<const kel_graph*>(inputs->get_item_data(i))});
        // The module's inputs change: the worker must be idle.
        check_worker_idle();
        tq_reorder_inputs(*module, order);
    }
    dg_panel_handler::apply_parameters();
}

void tq_paramh_bw::on_inputs_moved() {
    if (!valid) return;
    apply_parameters();
    dg_diagram_handler* h = icon ? icon->module_handler() : nullptr;
    if (h && module) {
        // The window stays open through the refresh that follows the run.
        if (frame) frame->applying = true;
        kel_owned<kel_table> arguments = kel_make<kel_table>();
        // The order of the operands settles ownership: release() is reached only when the table
        // exists and took the module. Otherwise the table is freed here and no command is run.
        const bool posted = arguments && arguments->append(module) && h->run_command("NEWPARAM", arguments.release());
        if (posted) h->refresh_icons();
        if (frame) frame->applying = false;
        // Loaded even when the command was not run, so the rows show the module's actual inputs
        // again.
        load_parameters();
        (void)check_module_errors();
    }
    if (panel) panel->Refresh();
}

void tq_paramh_bw::items_moved(kel_listdrop* list) {
    // Once the drop has ended: the recompute waits in a modal loop of its
    // own. The call goes with the panel, which owns this handler.
    if (list == inputs && panel) panel->CallAfter([this] { on_inputs_moved(); });
}

void tq_paramh_bw::on_mouse_action(kel_map_view* from, std::int32_t code) {
    if (from == view && code == static_cast<std::int32_t>(kel_wxdom_event::zoom_in)) view->set_mouse_mode(mode_select);
}

dg_graph* tq_paramh_bw::open_graph_window() {
    if (!view || !module || !icon) return nullptr;
    kel_string title;
    tq_statistics_graph_title(module, title);
    return show_graph_dialog(*view, &title, nullptr);
}

void tq_paramh_bw::on_size(const wxSize& size) {
    if (!view || !text) return;
    {
        // The guard lasts for the inner block only and is gone before Refresh asks for a repaint.
        kel_layers_guard hold(*view);
        // The text's present width counts, not its starting one. A panel of 800 by 400 with a text
        // 150 wide gives 800 - 150 - 20 = 630 and 400 - 70 = 330. A very small panel makes these
        // negative, and they reach tq_statistics_view_side as such.
        view->zoom_to_fit(tq_statistics_view_side(size.x - text->GetSize().x - bw_width_beside_text),
                          tq_statistics_view_side(size.y - bw_rows_outside_view));
    }
    view->Refresh();
}

void tq_paramh_bw::start_zoom_tool() {
    // The mode lasts until on_mouse_action receives the zoom_in action and sets mode_select again.
    if (view) view->set_mouse_mode(mode_zoom);
}

void tq_paramh_bw::zoom_out() {
    if (!view) return;
    // Each press halves the present factor: 1, 0.5, 0.25.
    view->set_zoom(view->zoom * 0.5);
    view->Refresh();
}

void tq_paramh_bw::show_whole_drawing() {
    if (!view) return;
    view->zoom_to_fit_window();
    view->Refresh();
}

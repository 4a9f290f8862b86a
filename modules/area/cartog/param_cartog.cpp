/*
 * Builds the cartogram panel's window and runs the handler that moves data between its controls, a
 * panel model and the cartogram module. The panel constructor creates the controls first, because
 * the handler finds them by identifier, and then triggers the first load. Loading fills the model
 * from the working tree and the module's last results, then shows it in the fields, the grid and
 * the two charts. Validating and applying go the other way, reading the fields into the model as
 * text first. The charts are given records that belong to the module, so the handler releases its
 * references without deleting them.
 */
#include "modules/area/cartog/param_cartog.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "base/io/path.h"
#include "base/system/date.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "data/charts/bw_draw.h"
#include "data/charts/linear_draw.h"
#include "geometry/objects/vect_list.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "mapfiles/export/vxf_export.h"
#include "mapfiles/pagesetup/tool_button.h"
#include "mapfiles/pagesetup/tool_pictures.h"
#include "modules/area/cartog/mod_cartog.h"

namespace {

// Sides in pixels: a picture of 14 in a button of 25 leaves 11 to share between the two opposite
// margins.
constexpr int tool_side = 14;
constexpr int tool_button = 25;

wxBitmapButton* tool(wxWindow* parent, int id, kel_tool_picture picture, const char* tooltip) {
    return kel_make_plain_tool_button(parent, id, picture, tool_side, wxSize(tool_button, tool_button), tooltip,
                                      wxBU_EXACTFIT | wxBU_AUTODRAW | wxBORDER_NONE);
}

// A missing field reads as empty text. The text is taken as UTF-8 because the model's strings are
// turned back with FromUTF8 when they are shown.
std::string field_text(const wxTextCtrl* field) { return field ? field->GetValue().utf8_string() : std::string(); }

// The module the panel edits, when it is a cartogram.
const tq_mod_cartog* cartogram_of(dg_mod_gen* module) { return dynamic_cast<const tq_mod_cartog*>(module); }

}  // namespace

// ==================================================================== panel

tq_param_cartog::tq_param_cartog(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    // The controls are all created before the handler, which looks them up by identifier; a
    // control made after it would not be found and the handler would be invalid.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);

    auto* stop = new wxStaticBoxSizer(wxVERTICAL, this, kel_wx_catalogue_text("uid_tqcar_stop_lab"));
    // Adds one labelled line to the stop box. The label takes the spare width and the field keeps
    // 100 pixels, so the three fields line up on the right whatever the length of their labels.
    auto field = [&](const char* label, int id) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(stop->GetStaticBox(), wxID_ANY, kel_wx_catalogue_text(label)), 1,
                  wxALIGN_CENTER_VERTICAL);
        line->Add(new wxTextCtrl(stop->GetStaticBox(), id, wxString(), wxDefaultPosition, wxSize(100, -1)), 0, wxLEFT,
                  6);
        stop->Add(line, 0, wxEXPAND | wxALL, 3);
    };
    field("uid_tqcar_qual_stop_lab", tq_cartog_id_quality);
    field("uid_tqcar_delay_sec_lab", tq_cartog_id_delay);
    field("uid_tqcar_iter_max_lab", tq_cartog_id_iterations);
    left->Add(stop, 0, wxEXPAND | wxALL, 4);

    auto* outcome = new wxStaticBoxSizer(wxVERTICAL, this, kel_wx_catalogue_text("uid_tqcar_res_lab"));
    outcome->Add(
        new wxStaticText(outcome->GetStaticBox(), tq_cartog_id_results, wxString(), wxDefaultPosition, wxSize(-1, 45)),
        0, wxEXPAND | wxALL, 3);
    left->Add(outcome, 0, wxEXPAND | wxALL, 4);

    auto* passes = new wxStaticBoxSizer(wxVERTICAL, this, kel_wx_catalogue_text("uid_tqcar_iter_lab"));
    auto* grid =
        new wxGrid(passes->GetStaticBox(), tq_cartog_id_grid, wxDefaultPosition, wxSize(420, 200), wxBORDER_SIMPLE);
    // The single row is only a placeholder: show_grid removes all rows and columns at each load
    // and makes them again.
    grid->CreateGrid(1, 4);
    grid->SetDefaultColSize(50);
    grid->SetDefaultRowSize(25);
    grid->SetColLabelSize(25);
    grid->HideRowLabels();
    passes->Add(grid, 1, wxEXPAND | wxALL, 3);
    left->Add(passes, 1, wxEXPAND | wxALL, 4);
    left->Add(new wxButton(this, tq_cartog_id_export, kel_wx_catalogue_text("uid_tqcar_exportmap")), 0, wxALL, 4);

    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    tools->Add(tool(this, tq_cartog_id_zoom_in, kel_tool_picture::zoom_in, "uid_mousezoomin"), 0, wxALL, 1);
    tools->Add(tool(this, tq_cartog_id_zoom_out, kel_tool_picture::zoom_out, "uid_mousezoomout"), 0, wxALL, 1);
    tools->Add(tool(this, tq_cartog_id_whole, kel_tool_picture::general_view, "uid_mousezoompage"), 0, wxALL, 1);
    tools->Add(tool(this, tq_cartog_id_search, kel_tool_picture::find, "find_title"), 0, wxALL, 1);
    right->Add(tools, 0, wxALL, 2);
    auto* scatter = new kel_linear_draw(this, tq_cartog_id_scatter);
    scatter->SetMinSize(wxSize(200, 200));
    // Proportion 2 against 1 for the box plot below: of 300 spare pixels of height, this chart
    // gets 200 and the box plot 100.
    right->Add(scatter, 2, wxEXPAND | wxALL, 2);
    right->Add(tool(this, tq_cartog_id_scatter_graph, kel_tool_picture::export_tray, nullptr), 0, wxALL, 1);
    right->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text("uid_tqcar_bw_lab")), 0, wxALL, 2);
    auto* density = new kel_bw_draw(this, tq_cartog_id_density);
    density->SetMinSize(wxSize(200, 100));
    right->Add(density, 1, wxEXPAND | wxALL, 2);
    right->Add(tool(this, tq_cartog_id_density_graph, kel_tool_picture::export_tray, nullptr), 0, wxALL, 1);

    // The left column keeps its own width and the right one takes what is left, so widening the
    // window enlarges the charts and not the grid.
    row->Add(left, 0, wxEXPAND);
    row->Add(right, 1, wxEXPAND);
    SetSizer(row);
    Bind(wxEVT_SIZE, &tq_param_cartog::on_size, this);
    // A handler that lacks a control, or could not make its list, is discarded, and the panel then
    // stays without one. The first load comes after the handler is stored.
    auto* made = new (std::nothrow) tq_paramh_cartog(this, frame, module, icon);
    if (made && !made->valid) {
        kel_object::discard(made);
        made = nullptr;
    }
    handler.reset(made);
    if (made) made->load_parameters();
}

// Size events can come before the handler exists or when there is none; the cast of a null pointer
// is null and nothing is resized. Skip lets the default processing lay out the sizers.
void tq_param_cartog::on_size(wxSizeEvent& event) {
    if (auto* h = dynamic_cast<tq_paramh_cartog*>(handler.get())) h->on_resize(event.GetSize());
    event.Skip();
}

// ==================================================================== handler

tq_paramh_cartog::tq_paramh_cartog(tq_param_cartog* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon), boxplots_(kel_make<kel_list>(false)) {
    // Each cast gives null when the identifier is missing or names a control of another type, so
    // the single test below covers both cases.
    quality = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_cartog_id_quality));
    delay = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_cartog_id_delay));
    iterations = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_cartog_id_iterations));
    results = dynamic_cast<wxStaticText*>(owner->FindWindow(tq_cartog_id_results));
    grid = dynamic_cast<wxGrid*>(owner->FindWindow(tq_cartog_id_grid));
    scatter = dynamic_cast<kel_linear_draw*>(owner->FindWindow(tq_cartog_id_scatter));
    density = dynamic_cast<kel_bw_draw*>(owner->FindWindow(tq_cartog_id_density));
    // Returning here, before the delegate and the buttons are connected, means that a handler
    // discarded as invalid leaves no callback pointing to it.
    if (!quality || !delay || !iterations || !results || !grid || !scatter || !density || !boxplots_) {
        valid = false;
        return;
    }
    scatter->SetMinSize(wxSize(200, 200));
    density->SetMinSize(wxSize(200, 100));
    scatter->set_action_delegate(this);
    // This binding and those below capture the handler's bare address, so it must live as long as
    // the panel can send button events.
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { start_zoom_tool(); }, tq_cartog_id_zoom_in);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { zoom_out(); }, tq_cartog_id_zoom_out);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { show_whole_chart(); }, tq_cartog_id_whole);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { search(); }, tq_cartog_id_search);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)show_scatter_window(); }, tq_cartog_id_scatter_graph);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)show_density_window(); }, tq_cartog_id_density_graph);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { export_cartogram(); }, tq_cartog_id_export);
}

// The chart keeps the address given to set_action_delegate, so it is cleared before the handler
// goes. Both members are tested because an invalid handler is destroyed here too.
tq_paramh_cartog::~tq_paramh_cartog() {
    if (scatter) scatter->set_action_delegate(nullptr);
    // The list refers to the module's record: only the nodes go.
    if (boxplots_) boxplots_->remove_all();
}

void tq_paramh_cartog::show_message(const char* key) {
    const wxString text = kel_wx_catalogue_text(key);
    if (message_hook) {
        message_hook(text);
        return;
    }
    kel_wxwin_message_box(text, "Message", wxOK | wxCENTRE, frame);
}

// Copies the raw text without judging it; the model's validate does the checking.
void tq_paramh_cartog::read_fields() {
    model.quality = field_text(quality);
    model.delay = field_text(delay);
    model.iterations = field_text(iterations);
}

// Rebuilds the whole grid from the model's rows, so nothing of an earlier run remains. The batch
// holds back repainting until the cells are filled and sized.
void tq_paramh_cartog::show_grid() {
    grid->BeginBatch();
    if (grid->GetNumberCols() > 0) grid->DeleteCols(0, grid->GetNumberCols());
    grid->AppendCols(4);
    const char* labels[] = {"uid_tqcar_iter_stop_lab", "uid_tqcar_dens_stddev_lab", "uid_tqcar_mean_density_lab",
                            "uid_tqcar_corr_quality_lab"};
    for (int c = 0; c < 4; ++c) grid->SetColLabelValue(c, kel_wx_catalogue_text(labels[c]));
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    const int rows = static_cast<int>(model.rows.size());
    if (rows > 0) grid->AppendRows(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c) {
            const std::string& text = model.rows[std::size_t(r)][std::size_t(c)];
            if (!text.empty()) grid->SetCellValue(r, c, wxString::FromUTF8(text));
            // Set cell by cell on the newly appended rows, so it has to be repeated at each
            // rebuild.
            grid->SetReadOnly(r, c, true);
        }
    grid->AutoSizeColumns(true);
    grid->AutoSizeRows(true);
    grid->DisableDragRowSize();
    grid->DisableDragColSize();
    grid->EndBatch();
    // Every column whole: the grid is at least as wide as they are.
    int columns = 0;
    for (int c = 0; c < grid->GetNumberCols(); ++c) columns += grid->GetColSize(c);
    const int scroll_bar = 20;
    // Columns adding up to 480 ask for 500 with the scroll bar; columns adding up to 320 would ask
    // for 340 and get the floor of 420.
    grid->SetMinSize(wxSize(std::max(420, columns + scroll_bar), -1));
    // A new minimum size moves nothing by itself; the sizers have to run again.
    if (panel) panel->Layout();
}

// The base class goes first and the working tree is tested only afterwards. Fields, grid and
// results text are filled even without a successful run; the charts are touched only after one.
void tq_paramh_cartog::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!valid || !working_tree) return;
    // Without this, each load would add another record beside the one from the load before.
    boxplots_->remove_all();
    const tq_mod_cartog* cartog = cartogram_of(module);
    // The linear record is read only when this holds, since a failed run lets its results go.
    const bool succeeded = cartog && cartog->is_done();
    model.load(working_tree.get(), succeeded, succeeded ? cartog->linear_info()->quality() : 0);
    // ChangeValue, unlike SetValue, sends no text event, so a load does not look like typing by
    // the user.
    quality->ChangeValue(wxString::FromUTF8(model.quality));
    delay->ChangeValue(wxString::FromUTF8(model.delay));
    iterations->ChangeValue(wxString::FromUTF8(model.iterations));
    show_grid();
    results->SetLabel(wxString::FromUTF8(model.results));
    if (!succeeded) return;

    scatter->show_info(cartog->linear_info());
    {
        kel_layers_guard hold(*scatter);
        const int panel_width = panel ? panel->GetSize().x : 0;
        // The side is kept at 1 or more when the window is too narrow: a plot width of 200 gives
        // 202, and one of -5 gives 1.
        const double side = std::max(1, tq_cartog_panel_model::plot_width(panel_width, grid->GetSize().x) + 2);
        // A square extent on a square area gives both axes the same scale.
        scatter->set_extent_and_device_area(kel_bounds({0, 0, 0}, {1000, 1000, 0}),
                                            kel_bounds({0, 0, 0}, {side, side, 0}));
    }
    scatter->zoom_to_fit_window();
    scatter->Refresh();
    // The list takes a pointer that is not const, hence the cast, but it does not own the module's
    // record. The plot is handed over only if the record was added.
    if (boxplots_->append(const_cast<kel_bw_info*>(cartog->box_plot()))) density->show_boxplots(*boxplots_);
    density->zoom_to_fit_window();
    density->Refresh();
}

// Applies the fields as they stand, without calling validate. The base class's step comes last,
// after the model has applied the texts.
void tq_paramh_cartog::apply_parameters() {
    if (!valid || !working_tree) return;
    read_fields();
    model.apply();
    dg_panel_handler::apply_parameters();
}

// The fields are read again, so the current texts are judged. Two failed checks show two messages,
// one after the other, and return false.
bool tq_paramh_cartog::validate() {
    read_fields();
    const auto failed = model.validate();
    for (const char* key : failed) show_message(key);
    return failed.empty();
}

// The mode lasts until on_mouse_action receives a zoom-in from this chart.
void tq_paramh_cartog::start_zoom_tool() { scatter->set_mouse_mode(mode_zoom); }

// Each click halves the current factor: 4 becomes 2, then 1.
void tq_paramh_cartog::zoom_out() {
    scatter->set_zoom(scatter->zoom * 0.5);
    scatter->Refresh();
}

void tq_paramh_cartog::show_whole_chart() {
    scatter->zoom_to_fit_window();
    scatter->Refresh();
}

void tq_paramh_cartog::search() {
    if (scatter->search) scatter->search->run();
}

// Shared by both charts. The title is the module's name, " : " and the current date and time in
// the interface language; a part that cannot be added is left out and the window still opens.
dg_graph* tq_paramh_cartog::show_window(kel_view_model& view) {
    if (!icon || !module) return nullptr;
    kel_string title;
    if (const kel_string* name = module->get_name()) (void)title.assign(name);
    (void)title.append_text(" : ", kel_charset_win);
    kel_date now;
    if (kel_string* when = now.format_to_string("%d %O %y , %h h %m mn", kel_local::get_language_code()))
        (void)title.append(when);
    return show_graph_dialog(view, &title, nullptr);
}

dg_graph* tq_paramh_cartog::show_scatter_window() { return show_window(*scatter); }

dg_graph* tq_paramh_cartog::show_density_window() { return show_window(*density); }

void tq_paramh_cartog::export_cartogram() {
    const tq_mod_cartog* cartog = cartogram_of(module);
    kel_vect_list* drawing = cartog ? cartog->map_drawing() : nullptr;
    // A missing module or drawing counts as 0 objects, so the model decides every refusal, and it
    // does so before the user is asked for a file.
    if (const char* refusal =
            tq_cartog_panel_model::export_refusal(cartog && cartog->is_done(), drawing ? drawing->count() : 0)) {
        show_message(refusal);
        return;
    }
    kel_owned<kel_path> path = kel_make<kel_path>();
    if (!path) return;
    if (export_path_hook) {
        const std::string chosen = export_path_hook();
        if (chosen.empty() || !path->set_native_text(chosen.c_str())) return;
    } else {
        kel_owned<kel_file_tool> file_tool = kel_make<kel_file_tool>();
        if (!file_tool) return;
        file_tool->clear_filters();
        if (!file_tool->add_filter("filtool_ext_vxf")) return;
        kel_path* chosen = nullptr;
        {
            // Disables the other top-level windows while the selector is open. The block ends
            // before the file is written, so they are enabled again by then.
            wxWindowDisabler others(frame);
            chosen = file_tool->ask_save_path(nullptr, frame);
        }
        // No chosen path ends the export without a message, as does a failed copy of it.
        if (!chosen || !path->assign(chosen)) return;
    }
    // The writer gives the name its ".vxf" and leaves nothing on failure.
    if (!export_vect_list_as_vxf(drawing, path.get())) show_message("err_vxf_write");
}

void tq_paramh_cartog::on_resize(const wxSize& size) {
    if (!valid) return;
    const int width = tq_cartog_panel_model::plot_width(size.x, grid->GetSize().x);
    // The views take 16-bit sizes, and a bare cast would wrap: 70000 would become 4464 where the
    // clamp gives 65535. Zero and negative sizes, possible in a very small window, become 1.
    auto clamp16 = [](int v) { return static_cast<std::uint16_t>(std::clamp(v, 1, 65535)); };
    {
        kel_layers_guard hold(*scatter);
        scatter->zoom_to_fit(clamp16(width), clamp16(tq_cartog_panel_model::scatter_height(size.y)));
    }
    {
        kel_layers_guard hold(*density);
        density->zoom_to_fit(clamp16(width), clamp16(tq_cartog_panel_model::density_height(size.y)));
    }
    scatter->Refresh();
    density->Refresh();
}

// Goes back to selecting after one zoom, so each use of the zoom tool needs a new click on its
// button. Other views and other codes are ignored.
void tq_paramh_cartog::on_mouse_action(kel_map_view* view, std::int32_t code) {
    if (view == scatter && code == static_cast<std::int32_t>(kel_wxdom_event::zoom_in))
        scatter->set_mouse_mode(mode_select);
}

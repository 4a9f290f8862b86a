// The map pane: buttons, the canvas lent to the page-composition module,
// moved objects, and export and print through the page setup.
#include "app/panes/map_pane.h"

#include <wx/bmpbuttn.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "app/panes/pane_host.h"
#include "base/containers/hash_table.h"
#include "base/containers/table.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/module/app_module.h"
#include "geometry/objects/display_record.h"
#include "geometry/objects/vect_object.h"
#include "geometry/screen/html_dialogs.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "mapfiles/pagesetup/page_settings.h"
#include "mapfiles/pagesetup/page_setup.h"
#include "mapfiles/pagesetup/page_setup_ids.h"
#include "mapfiles/pagesetup/tool_button.h"
#include "mapfiles/pagesetup/tool_pictures.h"
#include "view/map_view/wxdom.h"

// clang-format off
wxBEGIN_EVENT_TABLE(tq_draw, wxPanel)
    EVT_BUTTON(tq_draw::id_export, tq_draw::on_export)
    EVT_BUTTON(tq_draw::id_print, tq_draw::on_print)
    EVT_BUTTON(tq_draw::id_copy, tq_draw::on_copy)
    EVT_BUTTON(tq_draw::id_end_zoom, tq_draw::on_end_zoom)
    EVT_BUTTON(tq_draw::id_zoom_in, tq_draw::on_zoom_in)
    EVT_BUTTON(tq_draw::id_zoom_out, tq_draw::on_zoom_out)
    EVT_BUTTON(tq_draw::id_general_view, tq_draw::on_general_view)
    EVT_BUTTON(tq_draw::id_find, tq_draw::on_find)
    EVT_BUTTON(tq_draw::id_help, tq_draw::on_help)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {
    // A 14-pixel picture centred in a 24-pixel square button leaves 5 pixels on each side.
    constexpr int button_side = 24;
    constexpr int picture_side = 14;

    // The diagram's worker computes no more (a composition in the canvas
    // would outlive it otherwise).
    void wait_until_idle(dg_diagram_handler * handler) {
        while (handler && !handler->worker_idle()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

}  // namespace

// Builds the button row, then the canvas, and only then connects the canvas to the outside: the
// pane as its delegate, the host's selection, and last the module, which may start composing in
// it. icon_ is set in the initialiser list because page_module() reads it in the body. A null host
// means no shared selection.
tq_draw::tq_draw(wxWindow* parent, dg_diagicon* icon, tq_pane_host* host)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      icon_(icon),
      host_(host) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxEXPAND | wxALL, 0);
    // Captures the row's pointer by value and gives each button the same fixed size, so buttons
    // appear from left to right in the order of the calls below.
    auto button = [this, row](int id, kel_tool_picture picture, const char* tooltip) {
        row->Add(kel_make_plain_tool_button(this, id, picture, picture_side, wxSize(button_side, button_side), tooltip),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    };
    button(id_export, kel_tool_picture::export_tray, "tqdoc_export");
    button(id_print, kel_tool_picture::printer, "tqdoc_print");
    button(id_copy, kel_tool_picture::image, "tqdraw_copy");
    row->Add(10, 10);
    button(id_end_zoom, kel_tool_picture::select, "uid_mousezoomnone");
    button(id_zoom_in, kel_tool_picture::zoom_in, "uid_mousezoomin");
    button(id_zoom_out, kel_tool_picture::zoom_out, "uid_mousezoomout");
    button(id_general_view, kel_tool_picture::general_view, "uid_mousezoompage");
    row->Add(10, 10);
    button(id_find, kel_tool_picture::find, "find_title");
    // The route button of another program has no action here: left out.
    row->Add(10, 10, 1, wxALL, 10);
    // The spacer just before has proportion 1, so it takes the row's spare width and keeps the
    // help button at the right end.
    button(id_help, kel_tool_picture::help, "tqdoc_help");

    // A child window of the pane: wxWidgets destroys it after the pane's destructor body has run,
    // so view_ can still be used there.
    view_ = new kel_wxdom(this, id_view, wxDefaultPosition, wxDefaultSize, kel_wxdom::default_style | wxBORDER_NONE);
    column->Add(view_, 1, wxEXPAND | wxALL, 2);
    SetSizer(column);
    (void)kel_wxwin_translate_labels(this);

    view_->set_action_delegate(this);
    if (host_) view_->join_selection(host_->selection_dispatcher());
    if (tq_mod_gen* module = page_module()) {
        // The callback holds this bare pointer, so it must not run once the canvas is gone;
        // forget_icon withdraws it from the module in time.
        kel_wxdom* canvas = view_;
        // Runs on the worker after a composition: the repaint is queued.
        (void)module->set_page_view(view_, [canvas] { canvas->Refresh(); });
    }
}

tq_draw::~tq_draw() {
    // Done in the destructor body, before the members go: a host the pane owns (own_host_) still
    // exists while the canvas leaves its selection.
    if (icon_ && view_) view_->leave_selection();
    forget_icon();
}

// Reached when the icon goes and again from the destructor. The first call clears icon_, so the
// second returns at once.
void tq_draw::forget_icon() {
    if (!icon_) return;
    if (tq_mod_gen* module = page_module()) {
        // The worker may still be composing in the canvas; taking it back before it is idle would
        // pull it away in mid-composition.
        wait_until_idle(icon_->module_handler());
        (void)module->set_page_view(nullptr, {});
    }
    // icon_ is cleared before the icon is called, so anything that comes back into the pane during
    // remove_window already finds no icon.
    dg_diagicon* icon = icon_;
    icon_ = nullptr;
    icon->remove_window(this);
}

// Null both without an icon and when the icon's module is of another type, so callers need only
// one test.
tq_mod_gen* tq_draw::page_module() const { return icon_ ? dynamic_cast<tq_mod_gen*>(icon_->module()) : nullptr; }

// ==================================================================== buttons

void tq_draw::on_zoom_in(wxCommandEvent&) { view_->set_mouse_mode(mode_zoom); }

void tq_draw::on_end_zoom(wxCommandEvent&) { view_->set_mouse_mode(mode_select); }

// Acts at once, halving the zoom on each click (1.0, 0.5, 0.25), whereas zoom in only switches the
// mouse mode and leaves the zoom to the canvas.
void tq_draw::on_zoom_out(wxCommandEvent&) {
    view_->set_zoom(view_->zoom * 0.5);
    view_->Refresh();
}

void tq_draw::on_general_view(wxCommandEvent&) {
    view_->zoom_to_fit_window();
    view_->Refresh();
}

void tq_draw::on_find(wxCommandEvent&) {
    if (view_->search) view_->search->run();
}

// The key event is handed straight to the canvas's handler instead of being queued, so it works
// even though the click left the keyboard focus elsewhere.
void tq_draw::on_copy(wxCommandEvent&) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'C';
    key.SetControlDown(true);
    key.SetEventObject(view_);
    view_->on_key_down(key);
}

void tq_draw::on_help(wxCommandEvent&) {
    kel_string topic("main_drawhelp", kel_charset_win);
    kel_wxwin_open_help(&topic, host_ ? host_->help_topics() : nullptr);
}

void tq_draw::on_export(wxCommandEvent&) { run_page_setup(false); }

void tq_draw::on_print(wxCommandEvent&) { run_page_setup(true); }

// Components count from 1, so the one at get_component_count() is the file name. The extension is
// appended to the whole name: "town.doc" gives "town.doc.pagesetup", not "town.pagesetup". Use
// `settings` only when the result is true, since a failure in the last step can leave the
// document's own path in it.
bool tq_draw::page_settings_path(const kel_path* document, kel_path& settings) {
    if (!document || document->get_component_count() == 0) return false;
    kel_path probe;
    if (!probe.assign(document) || !probe.is_file()) return false;
    // Owned here until release() hands it to the path, so an early return frees it.
    kel_owned<kel_string> name = kel_make<kel_string>();
    if (!name || !name->assign(document->get_component(document->get_component_count())) ||
        !name->append_text(kel_page_settings_extension, kel_charset_win))
        return false;
    if (!settings.assign(document)) return false;
    return settings.replace_component(name.release(), settings.get_component_count());
}

bool tq_draw::ask_yes_no(const wxString& question) {
    if (ask_hook) return ask_hook(question);
    return kel_wxwin_message_box(question, "Message", wxYES_NO, this) == wxYES;
}

void tq_draw::run_page_setup(bool print) {
    auto* page = new kel_page_setup(this, kel_page_setup_id::dialog, wxEmptyString, wxDefaultPosition,
                                    wxSize(page_setup_side, page_setup_side));
    kel_path document;
    kel_path settings;
    // True as soon as the path can be formed, even if no settings file exists yet; the dialog then
    // still knows where its settings belong.
    const bool has_settings = host_ && host_->document_path(document) && page_settings_path(&document, settings);
    if (has_settings) page->settings_path = &settings;

    // The page exported as the pane shows it once settled.
    if (view_) compose_after_legend_moves(*view_);
    // The layers are copied after the composition above has settled; copied earlier, they would
    // show legends in places the page is about to change.
    page->Show();
    (void)page->copy_view_layers(view_, true, nullptr);
    if (print)
        page->show_print_mode();
    else
        page->show_export_mode(export_width, export_height);
    if (page->page_view) {
        // The layer number travels as decimal text, 104 as "104". The extent is set before saved
        // settings are loaded, so those are applied over it.
        kel_table numbers(false);
        kel_string family(std::to_string(reference_layer).c_str(), kel_charset_win);
        if (numbers.append(&family)) page->page_view->set_reference_extent_from_layers(&numbers);
    }
    if (has_settings) {
        // A missing or unreadable file gives no tree, and the question is then not asked.
        kel_owned<kel_data_tree> tree(kel_read_page_settings(&settings));
        if (tree && ask_yes_no(kel_wx_catalogue_text("uid_tq_draw_usepagesetup"))) {
            wxBusyCursor busy;
            page->load_settings(tree.get());
        }
    }
    // The run goes on whatever the user answers here, so the dialog opens even if no printer was
    // chosen.
    if (print && !page->print_size_known) {
        wxCommandEvent none;
        page->on_configure_printer(none);
    }
    if (page_setup_hook)
        page_setup_hook(*page);
    else
        page->ShowModal();
    // `settings` is a local, while Destroy() may delete the dialog only later, after this function
    // has returned; the pointer must not outlast the path.
    page->settings_path = nullptr;
    page->Destroy();
}

// ==================================================================== moved objects

void tq_draw::undo_all_moves() {
    tq_mod_gen* module = page_module();
    dg_diagram_handler* handler = icon_ ? icon_->module_handler() : nullptr;
    // Both are needed before anything changes: moves cleared without a recomputation would leave
    // the page showing the old places.
    if (!module || !handler) return;
    handler->check_worker_idle();
    module->clear_moved_objects();
    handler->post_new_parameters(module);
}

void tq_draw::on_mouse_action(kel_map_view* view, std::int32_t code) {
    if (code != static_cast<std::int32_t>(kel_wxdom_event::move) || !view) return;
    dg_diagram_handler* handler = icon_ ? icon_->module_handler() : nullptr;
    // Comes before the module and selection tests, so the document counts as modified even when no
    // move can be kept.
    if (handler) handler->set_modified(true);
    tq_mod_gen* module = page_module();
    if (!module || !view->selection) return;
    if (handler) handler->check_worker_idle();
    {
        // Layer number -> name, for this call.
        std::map<std::int32_t, const kel_string*> names;
        // The guard covers the reading of the objects and ends with this block, because
        // compose_after_legend_moves takes the view's layers again.
        kel_layers_guard hold(*view);
        for (kel_hash_entry* e = view->selection->first_entry(); e; e = view->selection->next_entry(e)) {
            const auto* object = static_cast<const kel_vect_object*>(e->value);
            const kel_gdisplay* display = object ? object->get_display() : nullptr;
            const kel_gid* id = object ? object->get_id() : nullptr;
            if (!display || !id || !id->text) continue;
            const std::int32_t number = display->layer_number;
            if (number < 1) continue;
            // One name lookup per layer: fifty objects on layers 3 and 5 ask the module twice. A
            // layer without a name is not remembered, and its objects are skipped.
            auto found = names.find(number);
            if (found == names.end()) {
                const kel_string* name = module->page_layer_name(number);
                if (!name) continue;
                found = names.emplace(number, name).first;
            }
            (void)module->keep_moved_object(found->second, id->text, object->get_anchor_point());
        }
    }
    // Runs after the moves are kept, so a composition started by a moved legend already takes them
    // into account.
    compose_after_legend_moves(*view);
}

void tq_draw::compose_after_legend_moves(kel_map_view& view) {
    tq_mod_gen* module = page_module();
    dg_diagram_handler* handler = icon_ ? icon_->module_handler() : nullptr;
    if (!module || !handler) return;
    handler->check_worker_idle();
    // Declared outside the block so that the answer survives the guard: the layers must be free
    // again before the composition is posted.
    bool moved = false;
    {
        kel_layers_guard hold(view);
        moved = module->legend_moved_by_user();
    }
    // The composition takes the view's layers itself.
    if (moved) handler->post_new_parameters(module);
}

bool tq_draw::accept_action(kel_map_view* view, std::int32_t code) {
    // A point the panel refused keeps the dialog open for another
    // identifier; one it took, or one no panel wants, lets it close.
    if (code == static_cast<std::int32_t>(kel_wxdom_event::point_dialog_closed) && host_)
        return host_->pick_for_selection_panel(view) != tq_pick_answer::refused;
    return true;
}

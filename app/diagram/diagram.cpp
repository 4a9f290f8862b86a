/*
 * Supplies the application's own icons and groups to the module diagram and turns dropped files
 * into an opened document, new map modules or new frames. on_drop_files works in two passes: the
 * first treats each file by itself and collects the map modules it added, the second links these
 * to an outlines module, recomputes once and has the document remove maps that could not be read.
 * The frame and the document are derived from the owner at each call, so nothing is cached, and an
 * owner of another kind gives null.
 */
#include "app/diagram/diagram.h"

#include <wx/arrstr.h>
#include <wx/msgdlg.h>

#include <vector>

#include "app/diagram/diagicon.h"
#include "app/diagram/mod_group.h"
#include "app/document/doc_pane.h"
#include "app/frame/app_context.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "base/io/path.h"
#include "engine/module/mod_gen.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"

namespace {

// Where a dropped map module's icon goes, from the drop point, and how far
// apart the maps of one drop stand.
constexpr std::int32_t drop_offset = 12;
constexpr std::int32_t drop_step = 50;

// Empty when the path can't be made or refuses the text; on_drop_files then skips that file
// without a message.
kel_owned<kel_path> path_of(const wxString& name) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    if (path && !path->set_native_text(name.utf8_str())) path.reset();
    return path;
}

}  // namespace

tq_diagram_handler::tq_diagram_handler(kel_wxdiagram* diagram_window, wxWindow* owner)
    : dg_diagram_handler(diagram_window, owner) {}

tq_diagram_handler::~tq_diagram_handler() = default;

dg_mod_group* tq_diagram_handler::make_group() { return kel_create<tq_mod_group>(); }

kel_wxdiagicon* tq_diagram_handler::create_icon() { return kel_create<tq_diagicon>(window, module_builder(), frame()); }

tq_auimain* tq_diagram_handler::frame() const { return dynamic_cast<tq_auimain*>(owner()); }

tq_doc* tq_diagram_handler::document() const {
    const tq_auimain* f = frame();
    return f ? f->doc : nullptr;
}

void tq_diagram_handler::set_up_library_row(dg_diagram_delegate* listener, bool editable, bool names_shown) {
    // tq_diagicon asks this flag too before it opens a pane, so the modules of a library row get
    // no result panes.
    icons_movable = false;
    links_enabled = false;
    paste_enabled = editable;
    delete_enabled = editable;
    open_on_double_click = editable;
    rename_enabled = editable;
    show_names = names_shown;
    range_from_content = true;
    default_tint = tq_hue_tint("tq_diaglibhue");
    set_module_builder(tq_app().builder);
    set_listener(listener);
}

void tq_diagram_handler::on_sheet_changed() {
    // Icons are refreshed only while the worker is idle; a call that comes during a run is not
    // queued here.
    if (worker_idle()) refresh_icons();
}

bool tq_diagram_handler::on_drop_files(const wxArrayString& files, std::int32_t x, std::int32_t y) {
    tq_doc* doc = document();
    tq_auimain_handler* controller = doc ? doc->controller : nullptr;
    bool opened_any = false;
    if (!is_library && controller && !files.empty()) {
        bool already_open = false;
        std::vector<std::pair<kel_wxdiagicon*, kel_owned<kel_path>>> new_maps;
        for (std::size_t i = 0; i < files.size(); ++i) {
            kel_owned<kel_path> path = path_of(files[i]);
            if (!path) continue;
            if (controller->is_document_open(path.get())) {
                already_open = true;
                continue;
            }
            // Set before the file is tried, so the return value says that some file was not
            // already open, not that one was opened successfully.
            opened_any = true;
            // Asked again for each file, so a change that opening one file makes to the flag
            // decides how the next one is treated.
            if (untouched) {
                (void)doc->open_path(path.get(), frame());
            } else if (controller->is_map_file(path.get())) {
                // The index counts skipped files too, so they leave gaps. With no scrolling and a
                // drop at x = 200, files 0 and 2 land at 188 and 288 even when file 1 was already
                // open.
                const auto at_x = scroll_x + x - drop_offset + drop_step * static_cast<std::int32_t>(i);
                if (kel_wxdiagicon* icon = doc->add_map_module(path.get(), at_x, scroll_y + y - drop_offset))
                    new_maps.emplace_back(icon, std::move(path));
            } else if (tq_auimain* other = controller->new_frame()) {
                // The frame is shown only after its document has opened; otherwise the controller
                // gets it back to close.
                if (other->doc && other->doc->open_path(path.get(), frame()))
                    other->Show();
                else
                    controller->close_frame(other);
            }
        }
        if (already_open)
            kel_wxwin_message_box(kel_wx_catalogue_text("err_doc_already_opened"), "Message", wxOK | wxCENTRE, window);
        kel_wxdiagicon* outlines = nullptr;
        for (kel_list_node* n = icons.first_node(); n && !outlines && !new_maps.empty(); n = icons.next_node(n)) {
            const dg_mod_gen* m = dg_module_of(kel_icon_of(n));
            if (m && m->family() == dg_family::representation && m->type() == dg_module_type::outlines)
                outlines = kel_icon_of(n);
        }
        // Without an outlines module the new maps stay unlinked, and neither the recompute nor the
        // check for unread maps happens here.
        if (outlines) {
            // Every map is linked and flagged before the single recompute, so five dropped maps
            // cost one request and not five.
            for (const auto& [icon, path] : new_maps) {
                (void)icon->link_to(outlines);
                if (dg_mod_gen* m = dg_module_of(icon)) m->set_needs_recompute(true);
            }
            recompute_needed();
            // A map that could not be read after all is said and goes.
            for (const auto& [icon, path] : new_maps) (void)doc->remove_unread_map(icon, path.get());
        }
    }
    window->Refresh(true);
    return opened_any;
}

tq_diagram::tq_diagram(wxWindow* parent, wxWindowID id, wxWindow* owner) : dg_diagram(parent, id, owner) {
    if (tq_diagram_handler* made = kel_create<tq_diagram_handler>(this, owner)) set_handler(made);
}

tq_diagram_handler* tq_diagram::app_handler() const { return dynamic_cast<tq_diagram_handler*>(handler()); }

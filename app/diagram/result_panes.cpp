/*
 * Makes the data sheet or map pane that shows a module's result, and gives each built-in pane a
 * host through which it reaches its document. A maker set by tq_set_result_pane_maker takes
 * precedence over the built-in one. The host stores only the icon and looks up the document, the
 * handler and the help topics at each call, so it follows later changes; the icon must therefore
 * stay alive as long as the pane uses its host.
 */
#include "app/diagram/result_panes.h"

#include <memory>
#include <utility>

#include "app/diagram/diagicon.h"
#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/frame/app_context.h"
#include "app/frame/main_frame.h"
#include "app/panes/map_pane.h"
#include "app/panes/pane_host.h"
#include "app/panes/sheet_pane.h"
#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "engine/gui/param_window.h"
#include "view/map_view/wxdom.h"
#include "view/map_view_dialogs/click_delegate.h"

namespace {

// The static is built on first use, so a maker can be set during static initialisation, whatever
// order the source files are initialised in.
tq_result_pane_maker& replacement() {
    static tq_result_pane_maker maker;
    return maker;
}

// What a pane needs of its document, through the icon that opened it:
// the document pane's file, the diagram's selection and sheet observer,
// the application's help topics. Owned by the pane.
class document_host : public tq_pane_host {
public:
    explicit document_host(tq_diagicon* icon) : icon_(icon) {}

    bool document_path(kel_path& path) const override {
        const tq_doc* doc = icon_->frame ? icon_->frame->doc : nullptr;
        const kel_path* file = doc ? doc->path() : nullptr;
        // A document that has no file yet gives false, and path is not written.
        return file && file->get_component_count() > 0 && path.assign(file);
    }
    kel_vect_seldispatcher* selection_dispatcher() override { return handler(); }
    kel_sheet_displayer_observer* sheet_observer() override { return handler(); }
    const kel_hash_table* help_topics() override { return tq_app().help_topics; }
    tq_pick_answer pick_for_selection_panel(kel_map_view* view) override {
        auto* placed = dynamic_cast<kel_wxdom*>(view);
        const tq_doc* doc = icon_->frame ? icon_->frame->doc : nullptr;
        if (!placed || !placed->click_delegate_dialog || !doc || !doc->handler()) return tq_pick_answer::no_panel;
        // The first pole selection, in icon order, whose window is open.
        for (kel_wxdiagicon* shown : kel_list_view<kel_wxdiagicon>(&doc->handler()->icons)) {
            auto* icon = dynamic_cast<dg_diagicon*>(shown);
            const dg_mod_gen* module = icon ? icon->module() : nullptr;
            // Modules with a closed window are passed over: with two pole selections and only the
            // second one open, the second gets the pick.
            if (!module || module->family() != dg_family::processing ||
                module->type() != dg_module_type::pole_selection || !icon->parameters || !icon->parameters->panel ||
                !icon->parameters->panel->handler)
                continue;
            const kel_wxdom_click_delegate& dialog = *placed->click_delegate_dialog;
            // The first open window decides; a refusal ends the search and no later module is
            // tried.
            return icon->parameters->panel->handler->add_picked_pole(dialog.point, &dialog.identifier, &dialog.name)
                       ? tq_pick_answer::taken
                       : tq_pick_answer::refused;
        }
        return tq_pick_answer::no_panel;
    }

private:
    // Null when the icon's handler is of another class; the pane then gets neither a dispatcher
    // nor an observer.
    tq_diagram_handler* handler() const { return dynamic_cast<tq_diagram_handler*>(icon_->module_handler()); }

    tq_diagicon* icon_;
};

// The panes of the application: a sheet for a key holder, a map pane for
// a page-composition module.
wxWindow* make_built_in(tq_result_pane_kind kind, wxWindow* notebook, tq_diagicon* icon) {
    auto host = std::make_unique<document_host>(icon);
    // Each kind other than data_sheet falls through to a map pane, so a new kind needs its own
    // branch here.
    if (kind == tq_result_pane_kind::data_sheet) return new tq_sheet(notebook, icon, std::move(host));
    return new tq_draw(notebook, icon, std::move(host));
}

}  // namespace

wxWindow* tq_make_result_pane(tq_result_pane_kind kind, wxWindow* notebook, tq_diagicon* icon) {
    if (!notebook || !icon) return nullptr;
    // A null from the replacement is passed on as "no pane"; the built-in maker is not tried after
    // it.
    if (replacement()) return replacement()(kind, notebook, icon);
    return make_built_in(kind, notebook, icon);
}

tq_result_pane_maker tq_set_result_pane_maker(tq_result_pane_maker maker) {
    return std::exchange(replacement(), std::move(maker));
}

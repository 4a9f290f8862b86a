#include "app/diagram/result_panes.h"

#include <utility>

namespace {

tq_result_pane_maker& replacement() {
    static tq_result_pane_maker maker;
    return maker;
}

// The panes of the application. Nothing yet: the map and sheet panes plug
// in here.
wxWindow* make_built_in(tq_result_pane_kind, wxWindow*, tq_diagicon*) { return nullptr; }

}  // namespace

wxWindow* tq_make_result_pane(tq_result_pane_kind kind, wxWindow* notebook, tq_diagicon* icon) {
    if (!notebook || !icon) return nullptr;
    if (replacement()) return replacement()(kind, notebook, icon);
    return make_built_in(kind, notebook, icon);
}

tq_result_pane_maker tq_set_result_pane_maker(tq_result_pane_maker maker) {
    return std::exchange(replacement(), std::move(maker));
}

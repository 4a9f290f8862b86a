/*
 * Shows a linear record as one layer that replaces whatever the view held.
 */
#include "data/charts/linear_draw.h"

#include "data/charts/linear_chart.h"
#include "data/math/linear_info.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"

kel_linear_draw::kel_linear_draw(wxWindow* parent, wxWindowID id)
    : kel_wxdom(parent, id, wxDefaultPosition, wxDefaultSize) {}

void kel_linear_draw::show_info(const kel_linear_info* info) {
    if (!info || !info->computed()) return;
    auto list = kel_make<kel_vect_list>();
    // The chart is built before any layer is touched, so a failure here leaves the view as it was.
    if (!list || !kel_build_linear_chart(*info, *list) || list->count() == 0) {
        if (list) list->delete_all();
        return;
    }
    // Held until the return, covering both the deletions and the adoption.
    kel_layers_guard hold(*this);
    while (const kel_vlayer* layer = layer_of(get_layers().first_node()))
        if (!delete_layer(layer->number)) break;
    // The layer takes the objects; the list's nodes go with it.
    if (!adopt_layer(list.get(), true, true, false, true)) list->delete_all();
    Refresh();
}

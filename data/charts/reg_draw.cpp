/*
 * Builds the chart apart from the view, then swaps it in for the old layers under the layer lock.
 */
#include "data/charts/reg_draw.h"

#include "data/charts/reg_chart.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"

kel_reg_draw::kel_reg_draw(wxWindow* parent, wxWindowID id) : kel_wxdom(parent, id, wxDefaultPosition, wxDefaultSize) {}

bool kel_reg_draw::build(const kel_reg_info& record) {
    auto chart = kel_make<kel_vect_list>();
    if (!chart || !kel_build_reg_chart(record, *chart)) return false;
    kel_layers_guard hold(*this);
    // The first layer is looked up anew after each deletion; a failed deletion must end the loop,
    // or it would meet the same layer forever.
    while (const kel_vlayer* layer = layer_of(get_layers().first_node()))
        if (!delete_layer(layer->number)) break;
    if (!adopt_layer(chart.get(), false, true, false, true)) {
        chart->delete_all();
        return false;
    }
    return true;
}

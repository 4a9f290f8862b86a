/*
 * Sets and clears a shown object's links to its view; attach goes through relink, then fills the
 * key fields that relink and detach leave alone.
 */
#include "geometry/objects/display_record.h"

#include "geometry/objects/layer_objects.h"
#include "geometry/viewmodel/view_model.h"

void kel_gdisplay::attach(kel_view_model* view_, kel_list_node* node_, kel_vlayer* layer_) {
    relink(view_, node_, layer_);
    // Without a view the earlier order number stays.
    if (view_) order = view_->take_display_order();
    layer_number = layer_ ? layer_->number : 0;
    layer_id = layer_ ? layer_->layer_id : 0;
}

void kel_gdisplay::relink(kel_view_model* view_, kel_list_node* node_, kel_vlayer* layer_) {
    view = view_;
    node = node_;
    layer = layer_;
}

void kel_gdisplay::detach() {
    view = nullptr;
    node = nullptr;
    layer = nullptr;
}

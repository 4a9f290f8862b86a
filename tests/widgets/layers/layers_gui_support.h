// What the tests of the layer windows share: the shown canvas of the view
// tests holding three layers, A (the squares a, b, c), B (the square d)
// and C (the square e), A drawn first; its selection shared with a
// recording listener; a shown frame beside it for a layer window; a
// listener of layer changes that counts its calls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/objects/layer_objects.h"
#include "tests/view/canvas_gui_support.h"
#include "tests/widgets/gui_support.h"
#include "tests/widgets/layers/layer_names.h"
#include "view/map_view/wxdom.h"
#include "widgets/layers/layers_panel.h"

namespace layers_test {

using namespace widgets_test;
using namespace view_test;

class quiet_delegate : public kel_wxdom_msacdlg {
public:
    void on_mouse_action(kel_map_view*, std::int32_t) override {}
};

class counting_listener : public kel_layers_listener {
public:
    void on_layers_changed(kel_wxdom* view) override {
        ++calls;
        last_view = view;
    }
    int calls = 0;
    kel_wxdom* last_view = nullptr;
};

inline std::string layer_name(const kel_vlayer* layer) {
    const kel_gname* n = layer ? layer->get_name() : nullptr;
    return n && n->text ? n->text->to_utf8() : std::string();
}

// The names of the view's layers in drawing order (first drawn first).
inline std::vector<std::string> drawing_order(const kel_view_model& view) {
    std::vector<std::string> out;
    const kel_list& layers = view.get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n))
        out.push_back(layer_name(kel_view_model::layer_of(n)));
    return out;
}

inline bool is_locked(const kel_vlayer* layer) { return layer->get_state() && layer->get_state()->locked; }
inline bool is_selectable(const kel_vlayer* layer) { return layer->get_state() && layer->get_state()->selectable; }
inline bool is_visible(const kel_vlayer* layer) { return layer->get_state() && layer->get_state()->visible; }

struct three_layers {
    shown_canvas<kel_wxdom, quiet_delegate> canvas;
    shown_frame side{wxSize(280, 300), "layers"};
    kel_vlayer* A = nullptr;
    kel_vlayer* B = nullptr;
    kel_vlayer* C = nullptr;
    kel_vpoly* d = square(20, 60, 10, "d");
    kel_vpoly* e = square(60, 30, 10, "e");
    std::unique_ptr<shared_selection> shared;
    counting_listener listener;
    pointer mouse;

    void open() {
        canvas.open();
        canvas.frame->Move(360, 40);
        A = canvas.layer;
        name_layer(A, "A");
        B = add_layer(*canvas.view, {d});
        name_layer(B, "B");
        C = add_layer(*canvas.view, {e});
        name_layer(C, "C");
        shared = std::make_unique<shared_selection>(*canvas.view);
    }
    void close() { canvas.close(); }
    kel_wxdom& view() { return *canvas.view; }
    // The layer panel filling the side frame, telling the listener, shown
    // and set on the view in attributes mode (html mode as asked).
    kel_layers* open_panel(bool html_mode) {
        auto* panel = new kel_layers(side.frame, 3219, wxDefaultPosition, side.frame->GetClientSize());
        panel->listener = &listener;
        side.show();
        panel->set_view(canvas.view, true, html_mode);
        return panel;
    }
    // The client point of a window's middle.
    static wxPoint middle(wxWindow* w) { return wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2); }
    void press_button(wxWindow* parent, int id) {
        wxWindow* button = parent->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        mouse.click(button, middle(button));
    }
};

}  // namespace layers_test

/*
 * Shows a view's layers as a checkable list that can be reordered by dragging, with buttons for
 * properties, adding, deleting and making every layer modifiable. Rows count from 1 and run
 * against the view's list, so row 1 is the last layer, and a checked row means an unlocked one.
 * Each row carries its layer's id, and handlers look the layer up again by that id under the layer
 * lock. A change to the model is followed by reload_locked inside the lock and view_changed after
 * it. The function that asks for a name and adds an empty layer is a free function, so that other
 * panels can use it with their own refill.
 */
#include "widgets/layers/layers_panel.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "view/map_view/wxdom.h"
#include "widgets/layers/layer_detail.h"
#include "widgets/layers/layer_kill.h"
#include "widgets/layers/layer_pictures.h"
#include "widgets/layers/layer_rows.h"

wxIMPLEMENT_DYNAMIC_CLASS(kel_layers, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(kel_layers, wxPanel)
    EVT_BUTTON(kel_layers::id_delete, kel_layers::on_delete_layer)
    EVT_BUTTON(kel_layers::id_add, kel_layers::on_add_layer)
    EVT_BUTTON(kel_layers::id_properties, kel_layers::on_layer_properties)
    EVT_BUTTON(kel_layers::id_modify_all, kel_layers::on_modify_all)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {
    constexpr const char* picture_prop = "../../../../develres/Lib_img/TOOLBAR/layerprop.png";
    constexpr const char* picture_add = "../../../../develres/Lib_img/TOOLBAR/layeradd.png";
    constexpr const char* picture_del = "../../../../develres/Lib_img/TOOLBAR/layerdel.png";

    // The state rewritten with new flags, its two numbers kept.
    void set_flags(kel_vlayer & layer, bool locked, bool selectable, bool html, bool visible) {
        // The state's numbers are read while the arguments are built, before set_state runs. A
        // layer without a state gets zeros for both.
        const kel_gstate* s = layer.get_state();
        layer.set_state(locked, selectable, html, visible, s ? s->number1 : 0, s ? s->number2 : 0);
    }

    struct layer_flags {
        bool locked = false;
        bool html = false;
        bool visible = true;
    };

    // A layer without a state counts as unlocked, not html and visible, which are the defaults of
    // layer_flags.
    layer_flags flags_of(const kel_vlayer& layer) {
        const kel_gstate* s = layer.get_state();
        if (!s) return {};
        return {s->locked != 0, s->html != 0, s->visible != 0};
    }

}  // namespace

kel_layers::kel_layers(wxWindow* parent, wxWindowID window_id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, window_id, position, size, style, "panel") {
    create_controls();
    // Fit needs the sizer that create_controls installs, so the order of these two calls matters.
    GetSizer()->Fit(this);
}

// Accepts just the three button pictures by their exact path. Any other name gives an empty
// bitmap.
wxBitmap kel_layers::get_bitmap_resource(const wxString& name) {
    if (name != picture_prop && name != picture_add && name != picture_del) return wxBitmap();
    return kel_layer_picture(name);
}

void kel_layers::create_controls() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, id_title, "uid_layers_title", wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    title->SetBackgroundColour(wxColour(255, 255, 255));
    column->Add(title, 0, wxEXPAND | wxALL, 2);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    list = new kel_listdrop(this, id_list);
    // Small panes (the page setup's 170 pixels) still hold every control.
    list->SetMinSize(wxSize(60, 40));
    row->Add(list, 1, wxEXPAND | wxALL, 2);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const struct {
        int id;
        const char* picture;
        const char* tooltip;
    } pictures[] = {{id_properties, picture_prop, "uid_layers_prop"},
                    {id_add, picture_add, "uid_layers_add"},
                    {id_delete, picture_del, "uid_layers_del"}};
    for (const auto& p : pictures) {
        auto* button = new wxBitmapButton(this, p.id, get_bitmap_resource(p.picture), wxDefaultPosition, wxDefaultSize,
                                          wxBU_EXACTFIT);
        button->SetToolTip(kel_wx_catalogue_text(p.tooltip));
        // As small as the toolkit draws a button around a 14-pixel picture,
        // so that the three fit beside a short list.
        button->SetMinSize(wxSize(26, 24));
        buttons->Add(button, 0, wxALIGN_CENTER | wxALL, 1);
    }
    row->Add(buttons, 0, wxALIGN_CENTER);
    column->Add(row, 1, wxEXPAND);
    column->Add(new wxButton(this, id_modify_all, "uid_layers_modifall"), 0, wxEXPAND | wxALL, 2);
    SetSizer(column);
    // The title and the wide button still carry catalogue keys as labels, so this runs once they
    // all exist. The tool tips were looked up when they were set.
    kel_wxwin_translate_labels(this);

    list->set_checkable(true, false);
    list->set_drag_enabled(true);
    // From here on the list reports to this panel: checks arrive in item_checked and finished
    // drags in items_moved.
    list->set_observer(this);
    // Both pointers are reset here, so set_view and any listener must be set after this call, and
    // running it again would detach the panel from its view.
    view = nullptr;
    listener = nullptr;
}

// The two modes are stored before the reload, so that they are already in place when the rows are
// rebuilt. The view is not owned.
void kel_layers::set_view(kel_wxdom* new_view, bool attributes, bool html) {
    view = new_view;
    attributes_mode = attributes;
    html_mode = html;
    reload();
}

void kel_layers::reload() {
    if (!view) {
        reload_locked();
        return;
    }
    kel_layers_lock hold(*view);
    reload_locked();
}

// Rebuilds every row from the view's list and, on the way, corrects the layers: objects in locked
// or hidden layers are unselected, and selectable becomes the opposite of locked. With a view set,
// the caller must therefore hold the layer lock.
void kel_layers::reload_locked() {
    if (!list) return;
    if (!view) {
        list->set_item_count(0);
        return;
    }
    const kel_list& layers = view->get_layers();
    const std::uint32_t n = layers.count();
    list->set_item_count(n);
    const kel_color* black = kel_color_pool_get_rgb(0, 0, 0);
    const kel_color* red = kel_color_pool_get_rgb(255, 0, 0);
    std::uint32_t k = 0;
    for (kel_list_node* node = layers.first_node(); node; node = layers.next_node(node)) {
        kel_vlayer* layer = kel_view_model::layer_of(node);
        // Counted before the null test, so that a node without a layer keeps its position and the
        // other rows stay matched.
        ++k;
        if (!layer) continue;
        const layer_flags f = flags_of(*layer);
        if (f.locked || !f.visible) view->unselect_layer_objects(layer);
        set_flags(*layer, f.locked, !f.locked, f.html, f.visible);
        // Rows start at 1 and run backwards through the list. With n = 3, the layer at position 1
        // goes to row 3 and the one at position 3 to row 1.
        const std::uint32_t row = n - k + 1;
        const kel_string text(kel_layer_row_text(k, *layer).c_str());
        list->set_item_checked(row, &text, id_as_data(layer->layer_id), !f.locked);
        // Red text marks a hidden layer. The check mark tells only whether the layer is unlocked.
        list->set_item_colour(row, f.visible ? black : red);
    }
    list->refresh_items();
}

// Turns the row's data pointer back into the number stored there. The pointer is only a carrier
// for the id and must not be followed.
std::uint64_t kel_layers::row_layer_id(std::uint32_t row) const {
    return list ? static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(list->get_item_data(row))) : 0;
}

// Called once the lock is released, because the listener runs from here. Without a view, neither
// the repaint nor the notice takes place.
void kel_layers::view_changed() {
    if (!view) return;
    view->Refresh(true);
    if (listener) listener->on_layers_changed(view);
}

// Checking a row unlocks its layer and unchecking locks it. The other flags are kept.
void kel_layers::item_checked(kel_listdrop*, std::uint32_t row, bool checked) {
    if (!view) return;
    // Remembered before the lock is tried, so the choice is kept even if the lock is not obtained.
    chosen_layer_id_ = row_layer_id(row);
    {
        kel_layers_lock hold(*view);
        if (!hold.held()) return;
        if (kel_vlayer* layer = view->find_layer_by_id(row_layer_id(row))) {
            const layer_flags f = flags_of(*layer);
            const bool locked = !checked;
            if (locked || !f.visible) view->unselect_layer_objects(layer);
            set_flags(*layer, locked, checked, f.html, f.visible);
        }
        reload_locked();
    }
    view_changed();
}

// Brings the view's list into the order the rows show after a drag. It settles one position per
// row, starting with row 1, which is the end of the list. Positions already settled are not
// searched again, so the layer wanted next always lies below the place being filled, and every
// move goes up.
void kel_layers::items_moved(kel_listdrop*) {
    if (!view || !list) return;
    {
        kel_layers_lock hold(*view);
        if (!hold.held()) return;
        const std::uint32_t n = static_cast<std::uint32_t>(list->GetItemCount());
        const kel_list& layers = view->get_layers();
        // Example: the list is A, B, C, and after a drag the rows read A, C, B. At r = 1, position
        // 3 - 1 + 1 = 3 holds C, so A is moved up to C's place. The later rows then compare with
        // the list as that move left it, and a row that already matches moves nothing.
        for (std::uint32_t r = 1; r <= n; ++r) {
            const kel_vlayer* a = view->find_layer_by_id(row_layer_id(r));
            // The layer now at position n - r + 1 of the view's list.
            kel_list_node* node = layers.node_at(n - r + 1);
            const kel_vlayer* b = node ? kel_view_model::layer_of(node) : nullptr;
            // Either pointer can be null if the list changed since the rows were filled, and such
            // a row is passed over. The numbers are read afresh at each turn, because an earlier
            // move may have changed them.
            if (a && b && a != b) view->move_layer(a->number, b->number, true);
        }
        reload_locked();
    }
    view_changed();
}

void kel_layers::on_modify_all(wxCommandEvent&) {
    if (!view) return;
    {
        kel_layers_lock hold(*view);
        if (!hold.held()) return;
        const kel_list& layers = view->get_layers();
        // Unlocks every layer and also makes hidden ones visible, so every row ends up checked and
        // black. Only the html flag and the two numbers survive.
        for (kel_list_node* node = layers.first_node(); node; node = layers.next_node(node))
            if (kel_vlayer* layer = kel_view_model::layer_of(node))
                set_flags(*layer, false, true, flags_of(*layer).html, true);
        reload_locked();
    }
    view_changed();
}

// Asks for the name before taking the lock, so that workers are not held up while the user types.
// refill_locked is called with the lock held and must not take it again. The listener is told only
// after the layer has been added and the lock released.
void kel_add_named_empty_layer(kel_wxdom& view, kel_layers_listener* listener,
                               const std::function<void()>& refill_locked) {
    const wxString answer = wxGetTextFromUser(kel_wx_catalogue_text("uid_layerd_tname"), wxEmptyString, wxEmptyString,
                                              nullptr, wxDefaultCoord, wxDefaultCoord, true);
    // Cancelling the prompt also returns an empty string, so both cases add nothing.
    if (answer.empty()) return;
    kel_string name;
    if (!name.set_utf8(answer.utf8_str())) return;
    {
        kel_layers_lock hold(view);
        if (!hold.held()) return;
        auto empty = kel_make<kel_vect_list>();
        if (!empty) return;
        kel_vlayer* layer = view.add_layer(empty.get(), false, true, false, true);
        if (!layer) return;
        layer->set_name(&name);
        refill_locked();
    }
    if (listener) listener->on_layers_changed(&view);
}

void kel_layers::on_add_layer(wxCommandEvent&) {
    if (view) kel_add_named_empty_layer(*view, listener, [this] { reload_locked(); });
}

void kel_layers::on_layer_properties(wxCommandEvent&) {
    if (!view) return;
    wxTopLevelWindow* top = kel_wxwin_find_top_level_parent(this);
    auto* dialog = new kel_layers_detail(top, this, kel_layers_detail::id_dialog, wxEmptyString, wxDefaultPosition,
                                         wxSize(300, 300), wxDEFAULT_DIALOG_STYLE | wxBORDER_SUNKEN);
    kel_wxwin_center_window(dialog, top);
    // If load fails the dialog is never shown, but it still has to be destroyed below, as it was
    // created on the heap.
    if (dialog->load()) dialog->ShowModal();
    dialog->Destroy();
}

// Lets the user pick a layer in a dialog and deletes it. The rows are copied as text and id under
// the lock, so that no layer pointer is held while the dialog is open and the layers may change.
void kel_layers::on_delete_layer(wxCommandEvent&) {
    if (!view) return;
    struct row {
        std::string text;
        std::uint64_t id;
    };
    std::vector<row> rows;
    {
        kel_layers_lock hold(*view);
        if (!hold.held()) return;
        const kel_list& layers = view->get_layers();
        const std::uint32_t n = layers.count();
        // With fewer than two layers the dialog does not open, so the only layer cannot be chosen
        // for deletion.
        if (n < 2) return;
        rows.resize(n);
        std::uint32_t k = 0;
        for (kel_list_node* node = layers.first_node(); node; node = layers.next_node(node)) {
            ++k;
            const kel_vlayer* layer = kel_view_model::layer_of(node);
            // Index n - k puts the last layer first: with n = 3, k = 3 goes to index 0, which the
            // dialog shows as row 1. An entry whose node has no layer keeps the id 0.
            if (layer) rows[n - k] = {kel_layer_kill_row_text(k, *layer), layer->layer_id};
        }
    }
    // The dialog runs without the lock.
    wxTopLevelWindow* top = kel_wxwin_find_top_level_parent(this);
    auto* dialog = new kel_layer_kill(top, kel_layer_kill::id_dialog, wxEmptyString, wxDefaultPosition,
                                      wxSize(300, 200), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    kel_wxwin_center_window(dialog, top);
    kel_listdrop* choices = dialog->list;
    choices->set_checkable(true, true);
    choices->set_drag_enabled(false);
    choices->set_item_count(static_cast<std::uint32_t>(rows.size()));
    for (std::uint32_t r = 1; r <= rows.size(); ++r) {
        const kel_string text(rows[r - 1].text.c_str());
        // Row 1, the last layer in the list, is checked beforehand, so confirming at once chooses
        // that layer.
        choices->set_item_checked(r, &text, id_as_data(rows[r - 1].id), r == 1);
    }
    choices->refresh_items();
    const int result = dialog->ShowModal();
    std::uint64_t chosen = 0;
    // The checks must be read before Destroy, since the list belongs to the dialog. The first
    // checked row with an id other than 0 wins, and 0 stands for no choice, which is also the
    // result of cancelling.
    if (result == wxID_OK)
        for (std::uint32_t r = 1; r <= rows.size() && !chosen; ++r)
            if (choices->is_checked(r)) chosen = rows[r - 1].id;
    dialog->Destroy();
    if (!chosen) return;
    {
        kel_layers_lock hold(*view);
        if (!hold.held()) return;
        kel_vlayer* layer = view->find_layer_by_id(chosen);
        // Deleted by a worker while the dialog was open: nothing to do.
        if (!layer) return;
        // Cleared before the deletion, so that the view is not left pointing to a layer that is
        // gone. Another active layer is left alone.
        if (view->active_layer == layer) view->active_layer = nullptr;
        (void)view->delete_layer(layer->number);
        reload_locked();
    }
    view_changed();
}

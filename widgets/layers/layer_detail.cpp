/*
 * Shows one layer of the panel's view in a dialog, writes the edits back and walks through the
 * layer list. load picks a layer when none is chosen, reads it under the layer lock and fills the
 * controls; apply looks the layer up again by current_layer_id and stores what the controls hold.
 * OK and Apply go straight to apply, while the arrows go through step, which applies, moves
 * current_layer_id to a neighbour and calls load. load also sets at_first and at_last, which
 * decide which arrows work, so it has to succeed once before the other operations have a layer to
 * act on.
 */
#include "widgets/layers/layer_detail.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/screen/window_fit.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "view/map_view/wxdom.h"
#include "widgets/colour/color_select.h"
#include "widgets/layers/layer_pictures.h"
#include "widgets/layers/layer_rows.h"
#include "widgets/layers/layers_panel.h"

wxIMPLEMENT_DYNAMIC_CLASS(kel_layers_detail, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(kel_layers_detail, wxDialog)
    EVT_BUTTON(kel_layers_detail::id_previous, kel_layers_detail::on_previous_layer)
    EVT_BUTTON(kel_layers_detail::id_next, kel_layers_detail::on_next_layer)
    EVT_BUTTON(wxID_OK, kel_layers_detail::on_ok)
    EVT_BUTTON(kel_layers_detail::id_apply, kel_layers_detail::on_apply)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {
    // These strings are lookup keys rather than files to open: get_bitmap_resource compares them
    // as text and kel_layer_picture draws the matching picture. A changed character here gives an
    // empty bitmap.
    constexpr const char* picture_up = "../../../../develres/Lib_img/TOOLBAR/layerup.png";
    constexpr const char* picture_down = "../../../../develres/Lib_img/TOOLBAR/layerdown.png";
    constexpr const char* picture_locked = "../../../../develres/Lib_img/TOOLBAR/layerloc.png";
    constexpr const char* picture_visible = "../../../../develres/Lib_img/TOOLBAR/layervis.png";
    constexpr const char* picture_html = "../../../../develres/Lib_img/TOOLBAR/layersel.png";

    // The 1-based position of the layer in the view's list; 0 when it is not
    // there.
    std::int32_t position_of(const kel_list& layers, const kel_vlayer* layer) {
        // Counted by walking from the first node, comparing addresses. With layers A, B, C in the
        // list, B gives 2; a layer that is not met gives 0 after the whole walk.
        std::int32_t k = 0;
        for (kel_list_node* node = layers.first_node(); node; node = layers.next_node(node)) {
            ++k;
            if (kel_view_model::layer_of(node) == layer) return k;
        }
        return 0;
    }

    // What load shows, read under the lock.
    struct shown_layer {
        // The initial values are what the dialog shows when the layer lacks the part in question:
        // without a state it reads as unlocked, visible and not html, and without a name the field
        // is blank.
        std::int32_t index = 0;
        std::string name;
        bool locked = false;
        bool visible = true;
        bool html = false;
        std::uint32_t count = 0;
        const char* type_key = "uid_layerd_misc";
        const kel_color* stroke = nullptr;
        std::string thickness = "0";
        bool first = true;
        bool last = true;
    };

}  // namespace

kel_layers_detail::kel_layers_detail(wxWindow* parent, kel_layers* owner, wxWindowID window_id, const wxString& title,
                                     const wxPoint& position, const wxSize& size, long style)
    : panel(owner) {
    // The base was default-constructed, so the window comes into being here. create_controls needs
    // it to exist, because the controls are made as its children.
    wxDialog::Create(parent, window_id, title, position, size, style, "dialog");
    create_controls();
    // Fits the dialog to its sizer and makes that the minimum size, so the size passed in does not
    // survive construction.
    GetSizer()->SetSizeHints(this);
}

// Lets through just the five names this dialog uses. kel_layer_picture knows more of them, such as
// the add and delete pictures, but asking for those here gives an empty bitmap.
wxBitmap kel_layers_detail::get_bitmap_resource(const wxString& name) {
    for (const char* known : {picture_up, picture_down, picture_locked, picture_visible, picture_html})
        if (name == known) return kel_layer_picture(name);
    return wxBitmap();
}

// Builds the controls from top to bottom in one column. They are children of the dialog, which
// destroys them, so the member pointers are plain references and must not be deleted. Many labels
// are given as catalogue keys and translated together at the end.
void kel_layers_detail::create_controls() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // 1. Navigation.
    auto* navigation = new wxBoxSizer(wxHORIZONTAL);
    // "Previous" carries the up arrow: it leads to the layer above, which is the following node in
    // the view's list. The names of the buttons and the direction in the list therefore run
    // opposite ways.
    previous_button = new wxBitmapButton(this, id_previous, get_bitmap_resource(picture_up));
    previous_button->SetToolTip(kel_wx_catalogue_text("uid_layerd_up"));
    next_button = new wxBitmapButton(this, id_next, get_bitmap_resource(picture_down));
    next_button->SetToolTip(kel_wx_catalogue_text("uid_layerd_down"));
    navigation->Add(previous_button);
    navigation->AddSpacer(5);
    navigation->Add(next_button);
    column->Add(navigation, 0, wxALIGN_CENTER | wxALL, 2);
    // 2.
    column->Add(new wxStaticLine(this, id_line), 0, wxEXPAND | wxALL, 2);
    // 3. to 11.: a title taking the free width, then the value.
    auto add_row = [column](wxWindow* title, wxWindow* value, wxWindow* picture = nullptr) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(title, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        row->Add(value, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        if (picture) row->Add(picture, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        column->Add(row, 0, wxEXPAND);
    };
    // The box has no label of its own, since the row's title is a separate static text.
    auto check = [this](int window_id) {
        return new wxCheckBox(this, window_id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    };
    index_title = new wxStaticText(this, id_index_title, "uid_layerd_tindex");
    index_value = new wxStaticText(this, id_index, wxEmptyString);
    add_row(index_title, index_value);
    name_text = new wxTextCtrl(this, id_name, wxEmptyString, wxDefaultPosition, wxSize(140, -1));
    add_row(new wxStaticText(this, wxID_ANY, "uid_layerd_tname"), name_text);
    count_value = new wxStaticText(this, id_count, wxEmptyString);
    add_row(new wxStaticText(this, wxID_ANY, "uid_layerd_tnum"), count_value);
    type_value = new wxStaticText(this, id_type, wxEmptyString);
    add_row(new wxStaticText(this, wxID_ANY, "uid_layerd_ttype"), type_value);
    locked_title = new wxStaticText(this, id_locked_title, "uid_layerd_tlocked");
    locked_check = check(id_locked);
    add_row(locked_title, locked_check,
            new wxStaticBitmap(this, id_locked_picture, get_bitmap_resource(picture_locked)));
    visible_title = new wxStaticText(this, id_visible_title, "uid_layerd_tvisible");
    visible_check = check(id_visible);
    add_row(visible_title, visible_check,
            new wxStaticBitmap(this, id_visible_picture, get_bitmap_resource(picture_visible)));
    html_title = new wxStaticText(this, id_html_title, "uid_layerd_thtml");
    html_check = check(id_html);
    // Kept in a member, unlike the lock and visible pictures, because load hides the whole html
    // row, picture included, when the panel is not in html mode.
    html_picture = new wxStaticBitmap(this, id_html_picture, get_bitmap_resource(picture_html));
    add_row(html_title, html_check, html_picture);
    colour_title = new wxStaticText(this, id_colour_title, "uid_layerd_tcolor");
    colour_chooser = new kel_color_select(this, id_colour, false, true);
    add_row(colour_title, colour_chooser);
    thickness_title = new wxStaticText(this, id_thickness_title, "uid_layerd_tthickness");
    thickness_text = new wxTextCtrl(this, id_thickness, wxEmptyString, wxDefaultPosition, wxSize(80, -1));
    add_row(thickness_title, thickness_text);
    // 12.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALL, 2);
    buttons->Add(new wxButton(this, id_apply, "uid_apply"), 0, wxALL, 2);
    // Cancel has no entry in the event table, so wxDialog's own handling closes the dialog. Edits
    // already stored by Apply or by an arrow stay in the layer.
    buttons->Add(new wxButton(this, wxID_CANCEL, "uid_cancel"), 0, wxALL, 2);
    column->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(column);
    // Has to follow the creation of the last control, as it works on the labels of the children
    // that exist by now. Tooltips and the title are fetched from the catalogue separately.
    kel_wxwin_translate_labels(this);
    SetTitle(kel_wx_catalogue_text("uid_layerd"));
}

// Works in three stages: shows or hides the optional rows, collects the layer's values into shown
// under the lock, then fills the controls once the lock is released. A false return leaves the
// values in the controls, current_index and the arrow flags as they were, though the optional rows
// may already have been switched.
bool kel_layers_detail::load() {
    if (!panel || !panel->view || !panel->list) return false;
    // 1. Rows shown as the panel's modes ask.
    for (wxWindow* w :
         {static_cast<wxWindow*>(html_title), static_cast<wxWindow*>(html_check), static_cast<wxWindow*>(html_picture)})
        w->Show(panel->html_mode);
    for (wxWindow* w : {static_cast<wxWindow*>(colour_title), static_cast<wxWindow*>(colour_chooser),
                        static_cast<wxWindow*>(thickness_title), static_cast<wxWindow*>(thickness_text)})
        w->Show(panel->attributes_mode);

    kel_wxdom& view = *panel->view;
    shown_layer shown;
    {
        kel_layers_lock hold(view);
        if (!hold.held()) return false;
        // 2. The layer: that of the row the user clicked, else the first
        // checked row of the panel, else its top row.
        if (current_layer_id == 0 && view.find_layer_by_id(panel->chosen_layer_id()))
            current_layer_id = panel->chosen_layer_id();
        if (current_layer_id == 0) {
            kel_listdrop& rows = *panel->list;
            const std::uint32_t n = static_cast<std::uint32_t>(rows.GetItemCount());
            // An empty panel leaves the id at 0, so a later load can choose again and apply
            // refuses to run until then.
            if (n == 0) return false;
            // Rows count from 1, and row 1 is the fallback. With rows 2 and 3 of three checked,
            // the loop stops at 2; with none checked, chosen stays 1.
            std::uint32_t chosen = 1;
            for (std::uint32_t r = 1; r <= n; ++r)
                if (rows.is_checked(r)) {
                    chosen = r;
                    break;
                }
            current_layer_id = panel->row_layer_id(chosen);
        }
        // The id may name a layer that has been deleted since it was chosen, so the lookup is
        // repeated under this lock and can fail.
        const kel_vlayer* layer = view.find_layer_by_id(current_layer_id);
        if (!layer) return false;
        const kel_list& layers = view.get_layers();
        shown.index = position_of(layers, layer);
        // First and last refer to the view's list, where the first node is the bottom layer. In a
        // view with a single layer both are true and both arrows go off.
        shown.first = layers.first_node() && kel_view_model::layer_of(layers.first_node()) == layer;
        shown.last = layers.last_node() && kel_view_model::layer_of(layers.last_node()) == layer;
        if (const kel_gname* name = layer->get_name(); name && name->text) shown.name = name->text->to_utf8();
        if (const kel_gstate* state = layer->get_state()) {
            // Just the value 1 counts as set; any other value leaves the box unchecked.
            shown.locked = state->locked == 1;
            shown.visible = state->visible == 1;
            shown.html = state->html == 1;
        }
        // A layer without an object list counts as having 0 objects, and kel_layer_type_key
        // accepts the null list too.
        shown.count = layer->objects ? layer->objects->count() : 0;
        shown.type_key = kel_layer_type_key(layer->objects);
        if (const kel_gstroke_color* stroke = layer->get_stroke_color()) shown.stroke = stroke->color;
        shown.thickness = kel_layer_thickness_text(*layer);
    }
    // 3. to 8.
    current_index = shown.index;
    index_value->SetLabel(wxString::Format("%d", static_cast<int>(shown.index)));
    // ChangeValue, unlike SetValue, sends no text event, so filling the field does not look like
    // typing by the user.
    name_text->ChangeValue(wxString::FromUTF8(shown.name));
    locked_check->SetValue(shown.locked);
    visible_check->SetValue(shown.visible);
    if (panel->html_mode) html_check->SetValue(shown.html);
    count_value->SetLabel(wxString::Format("%u", shown.count));
    type_value->SetLabel(kel_wx_catalogue_text(shown.type_key));
    if (panel->attributes_mode) {
        // A layer without a stroke colour is shown as undefined, and set_colour is then skipped
        // because there is no colour to pass.
        colour_chooser->set_defined(shown.stroke != nullptr);
        if (shown.stroke) colour_chooser->set_colour(shown.stroke);
        thickness_text->ChangeValue(wxString::FromUTF8(shown.thickness));
    }
    // 9.
    at_first = shown.first;
    at_last = shown.last;
    // An arrow disabled while it has the focus would take the keys
    // (Escape, Enter) with it: the name field gets them. (The focus is
    // asked first: the toolkit drops it as the arrow goes off.)
    const wxWindow* focus = FindFocus();
    // Next goes down, towards the first node, hence the test on at_first. For layer 3 of 3, next
    // is enabled and previous is disabled.
    next_button->Enable(!at_first);
    previous_button->Enable(!at_last);
    if (focus && (focus == next_button || focus == previous_button) && !focus->IsEnabled()) name_text->SetFocus();
    // 10. The dialog follows the rows shown and the texts' lengths.
    kel_wxwin_fit_to_content(this);
    return true;
}

// Reads the controls first, then finds the layer and changes it under the lock. Each false return
// comes before the first change, so a failed apply leaves the layer as it was.
bool kel_layers_detail::apply() {
    if (current_layer_id == 0 || !panel || !panel->view) return false;
    kel_wxdom& view = *panel->view;
    kel_string name;
    // A name that cannot be converted stops the whole operation, not just the renaming.
    if (!name.set_utf8(name_text->GetValue().utf8_str())) return false;
    const bool locked = locked_check->GetValue();
    const bool visible = visible_check->GetValue();
    const std::optional<double> thickness = kel_parse_thickness(thickness_text->GetValue().utf8_string());
    const kel_color* colour = colour_chooser->colour();
    {
        kel_layers_lock hold(view);
        if (!hold.held()) return false;
        kel_vlayer* layer = view.find_layer_by_id(current_layer_id);
        // Deleted meanwhile (a module worker): nothing is changed.
        if (!layer) return false;
        layer->set_name(&name);
        const kel_gstate* state = layer->get_state();
        // With the html row hidden, the box was not filled by load and says nothing about the
        // layer, so the layer's own flag is kept; without a state it is false.
        const bool html = panel->html_mode ? html_check->GetValue() : (state && state->html);
        // The second argument is the opposite of the first, so the two must change together.
        // number1 and number2 are not edited here and are handed back as they were, or as 0 when
        // the layer has no state.
        layer->set_state(locked, !locked, html, visible, state ? state->number1 : 0, state ? state->number2 : 0);
        // Outside attributes mode the colour and thickness controls are hidden and load does not
        // fill them, so their contents must not reach the layer.
        if (panel->attributes_mode) {
            // A thickness that is not a number keeps the one the layer and
            // its objects had.
            if (thickness) layer->set_thickness(*thickness);
            layer->set_stroke_color(colour);
            // The view's setters take the layer's number, not the id by which the dialog finds it.
            // The colour is written even when the thickness text could not be read.
            view.set_layer_stroke_color(layer->number, colour);
            if (thickness) view.set_layer_thickness(layer->number, *thickness);
        }
        panel->reload_locked();
    }
    // Called after the block so that the lock is already released.
    panel->view_changed();
    return true;
}

void kel_layers_detail::on_ok(wxCommandEvent& event) {
    // The default handling closes the dialog with OK.
    if (apply()) event.Skip();
}

// The result is dropped, since the dialog stays open whether or not the edits were stored.
void kel_layers_detail::on_apply(wxCommandEvent&) { (void)apply(); }

void kel_layers_detail::on_next_layer(wxCommandEvent&) {
    // Repeats the condition that disables the button: the first node has nothing below it.
    if (at_first) return;
    step(false);
}

void kel_layers_detail::on_previous_layer(wxCommandEvent&) {
    if (at_last) return;
    step(true);
}

// Saves the edits before moving, and stays on the current layer when that fails. With layers A, B,
// C and B shown, up leads to C (position 3) and down to A (position 1).
void kel_layers_detail::step(bool up) {
    if (!panel || !panel->view || !apply()) return;
    {
        // apply has released its own lock by now, so the list may have changed in between. The
        // current layer is looked up again, and if it or its neighbour is missing the dialog stays
        // where it is, with the edits already stored.
        kel_layers_lock hold(*panel->view);
        if (!hold.held()) return;
        const kel_list& layers = panel->view->get_layers();
        const kel_vlayer* layer = panel->view->find_layer_by_id(current_layer_id);
        kel_list_node* node = layer ? layers.find_node(layer) : nullptr;
        kel_list_node* other = node ? (up ? layers.next_node(node) : layers.previous_node(node)) : nullptr;
        const kel_vlayer* next = other ? kel_view_model::layer_of(other) : nullptr;
        if (!next) return;
        current_layer_id = next->layer_id;
    }
    (void)load();
}

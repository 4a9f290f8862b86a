// kel_layers_detail: the modal layer properties dialog of the layer panel.
// It shows one layer of the panel's view (its position, name, object
// count, the type of its objects, the locked and visible flags, and as the
// panel's modes ask, the html flag, the stroke colour and the thickness),
// applies the edits to the layer (colour and thickness to every object of
// the layer too), and steps to the layer above or below, applying first.
//
// The layer is held by its id and looked up under the view's layer lock at
// every step: when a module worker deleted it meanwhile, apply changes
// nothing and returns false. A thickness that is not a number keeps the
// thickness the layer and its objects had.
//
// GUI thread only; the lock is taken once per operation and released
// before the view's repaint and the listener.
#pragma once

#include <wx/dialog.h>

#include <cstdint>

class kel_color_select;
class kel_layers;
class wxBitmapButton;
class wxCheckBox;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

class kel_layers_detail : public wxDialog {
public:
    enum id : int {
        id_dialog = 3000,
        id_name = 3002,
        id_colour_title = 3003,
        id_colour = 3004,
        id_thickness_title = 3005,
        id_thickness = 3006,
        id_html_title = 3007,
        id_locked_title = 3008,
        id_locked = 3009,
        id_visible_title = 3010,
        id_html = 3011,
        id_visible = 3012,
        id_locked_picture = 3013,
        id_html_picture = 3014,
        id_visible_picture = 3015,
        id_apply = 3016,
        id_count = 3020,
        id_type = 3022,
        id_previous = 3023,
        id_index_title = 3024,
        id_next = 3025,
        id_index = 3026,
        id_line = 5105,
    };

    // For creation by class name: builds nothing.
    kel_layers_detail() = default;
    // The dialog (name "dialog") for the panel, its controls, fitted;
    // titled with "uid_layerd". Each load fits it again to the rows shown
    // and their texts.
    kel_layers_detail(wxWindow* parent, kel_layers* panel, wxWindowID id, const wxString& title,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxSize(300, 300),
                      long style = wxDEFAULT_DIALOG_STYLE | wxBORDER_SUNKEN);
    void create_controls();

    // Chooses the layer when none is chosen yet (the layer of the panel's
    // row last clicked while the view still has it, else the first checked
    // row, else the top row) and shows it; false when there is no layer to
    // show.
    bool load();
    // Writes the dialog into the layer; false without layer or panel, or
    // when the layer is gone.
    bool apply();

    void on_previous_layer(wxCommandEvent& event);
    void on_next_layer(wxCommandEvent& event);
    void on_ok(wxCommandEvent& event);
    void on_apply(wxCommandEvent& event);

    // The 14 x 14 pictures of the two buttons and the 16 x 16 ones of the
    // flag rows by resource name; an empty bitmap for any other name.
    static wxBitmap get_bitmap_resource(const wxString& name);

    wxTextCtrl* name_text = nullptr;
    wxStaticText* index_title = nullptr;
    wxStaticText* index_value = nullptr;
    wxStaticText* colour_title = nullptr;
    kel_color_select* colour_chooser = nullptr;
    wxStaticText* thickness_title = nullptr;
    wxTextCtrl* thickness_text = nullptr;
    wxStaticText* locked_title = nullptr;
    wxStaticText* visible_title = nullptr;
    wxStaticText* html_title = nullptr;
    wxStaticBitmap* html_picture = nullptr;
    wxCheckBox* locked_check = nullptr;
    wxCheckBox* visible_check = nullptr;
    wxCheckBox* html_check = nullptr;
    wxStaticText* count_value = nullptr;
    wxStaticText* type_value = nullptr;
    wxBitmapButton* previous_button = nullptr;
    wxBitmapButton* next_button = nullptr;
    // The layer shown, by id; 0 before load chose one.
    std::uint64_t current_layer_id = 0;
    // 1-based position of the layer in the view's list (1 = drawn first).
    std::int32_t current_index = 1;
    kel_layers* panel = nullptr;  // not owned
    bool at_last = true;
    bool at_first = true;

private:
    // Moves to the layer next to the current one in the view's list (the
    // one above with up, below without) after applying.
    void step(bool up);

    wxDECLARE_DYNAMIC_CLASS(kel_layers_detail);
    wxDECLARE_EVENT_TABLE();
};

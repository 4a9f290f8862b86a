// The parameter panel of the page composition module (105, "Displaying"):
// a notebook of four pages, "Values" (the title, scale value, two comments
// and orientation, each with its display box), "Scale" (form, intermediate
// points, text position, unit, precision, inversion), "Appearance" (font
// button, size and frame of the title, scale, comments and orientation;
// automatic size; frame around the map) and "Layers" (the module's layer
// records as a list the user reorders by dragging and checks).
//
// The window is thin: tq_paramh_draw keeps a tq_draw_panel_model
// (page/draw_panel_model.h), reads the controls into it before each
// reaction, lets it decide, and shows it again, applying to the windows
// the rules the model applied. The layers list is filled at load and read
// back at apply, so the user's order and checks are what the apply takes.
//
// The apply changes the module's input order and shown flags directly,
// while the diagram's worker is idle (asserted), then hands the tree over;
// the font choice writes the element's font key at once. GTK raises no
// event when the program sets the spin control; the load applies the rule
// state itself afterwards.
//
// GUI thread only.
#pragma once

#include <wx/panel.h>

#include "engine/gui/param_window.h"
#include "modules/area/page/draw_panel_model.h"
#include "widgets/lists/listdrop.h"

class wxButton;
class wxCheckBox;
class wxRadioBox;
class wxRadioButton;
class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

class tq_param_draw_values : public wxPanel {
public:
    tq_param_draw_values() = default;
    tq_param_draw_values(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

private:
    wxDECLARE_DYNAMIC_CLASS(tq_param_draw_values);
};

class tq_param_draw_scale : public wxPanel {
public:
    tq_param_draw_scale() = default;
    tq_param_draw_scale(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

private:
    wxDECLARE_DYNAMIC_CLASS(tq_param_draw_scale);
};

class tq_param_draw_view : public wxPanel {
public:
    tq_param_draw_view() = default;
    tq_param_draw_view(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

private:
    wxDECLARE_DYNAMIC_CLASS(tq_param_draw_view);
};

class tq_param_draw_layers : public wxPanel {
public:
    tq_param_draw_layers() = default;
    tq_param_draw_layers(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

private:
    wxDECLARE_DYNAMIC_CLASS(tq_param_draw_layers);
};

class tq_param_draw : public dg_panel {
public:
    tq_param_draw() = default;
    // The notebook and its pages, then the handler (none when it could not
    // be made), then its first load.
    tq_param_draw(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void on_form1_selected(wxCommandEvent& event);
    void on_form2_selected(wxCommandEvent& event);
    void on_form3_selected(wxCommandEvent& event);

private:
    void on_display_box(wxCommandEvent& event);
    void on_point_count(wxCommandEvent& event);
    void on_point_spin(wxSpinEvent& event);
    void on_font_button(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
    wxDECLARE_DYNAMIC_CLASS(tq_param_draw);
};

class tq_paramh_draw : public dg_panel_handler, public kel_listdrop_observer {
public:
    tq_paramh_draw(tq_param_draw* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;
    // The order and the checks are read from the list at apply.
    void items_moved(kel_listdrop*) override {}
    void item_checked(kel_listdrop*, std::uint32_t, bool) override {}

    // ---- reactions
    void update_rules();
    void on_form_selected(std::int32_t form);
    void on_point_count_changed();
    // The font dialog over the parameter window; OK takes its face and
    // text colour for the element and writes its font key.
    void choose_font(tq_draw_element element);
    void choose_title_font() { choose_font(tq_draw_element::title); }
    void choose_scale_font() { choose_font(tq_draw_element::scale); }
    void choose_comment_font() { choose_font(tq_draw_element::comment); }
    void choose_orientation_font() { choose_font(tq_draw_element::orientation); }

    tq_draw_panel_model& model() { return model_; }
    kel_listdrop* layers() const { return layers_; }

private:
    void read_controls();
    void show_model();
    void show_layers();
    // Shows the element's face and colour on its button.
    void show_font(tq_draw_element element, int points);
    template <class F>
    void run(F&& reaction) {
        read_controls();
        reaction();
        show_model();
    }

    tq_draw_panel_model model_;
    wxTextCtrl *map_title_ = nullptr, *comment1_ = nullptr, *comment2_ = nullptr, *scale_value_ = nullptr,
               *orientation_ = nullptr, *scale_unit_ = nullptr, *before_ = nullptr, *after_ = nullptr;
    wxCheckBox *display_title_ = nullptr, *display_scale_ = nullptr, *display_comment1_ = nullptr,
               *display_comment2_ = nullptr, *display_orientation_ = nullptr, *invert_ = nullptr, *auto_size_ = nullptr,
               *map_frame_ = nullptr;
    wxRadioButton* forms_[3] = {nullptr, nullptr, nullptr};
    wxSpinCtrl* point_count_ = nullptr;
    wxRadioBox* text_position_ = nullptr;
    wxButton* font_buttons_[tq_draw_element_count] = {};
    wxTextCtrl* sizes_[tq_draw_element_count] = {};
    wxCheckBox* frames_[tq_draw_element_count] = {};
    kel_listdrop* layers_ = nullptr;
};

// The colour chooser: the small panel through which every editor lets the
// user pick one colour. A swatch (kel_color_control) shows the colour and
// opens the colour dialog (kel_color_dialog) when clicked; optionally it is
// followed by red, green and blue fields, first hidden behind an expand
// button and shown for good once it is pressed.
//
// Colours are shared colours of the pool: the chooser holds a pointer,
// never owns or changes it, and a picked or typed colour is turned into the
// shared colour of its red, green and blue, so two choosers showing the
// same colour hold the same pointer.
//
// Defined flag: 1 while the chooser shows a colour; 0 shows a white box
// crossed by its black diagonals. Owners set and read it; a colour
// confirmed in the dialog sets it back to 1.
//
// Observers (kel_color_select_acdlg, not owned) are told, in the order
// added and once per addition, after the user confirmed a colour in the
// dialog. Typed values change the colour only: no observer is told and the
// defined flag stays; owners read the colour when they apply.
//
// Typed values: each field is read as an unsigned decimal number; a field
// that is empty, holds no digits or starts with a minus sign reads as 0,
// a value above 255 as 255, and all three fields are rewritten at once
// with the values in use. The panel's own writes into its fields raise a
// reentrancy counter so that the change events they cause are ignored.
//
// The swatch takes the mouse on a press; the dialog opens only on a
// release inside the swatch. A release elsewhere, or a lost capture, ends
// the gesture with nothing opened.
//
// GUI thread only.
#pragma once

#include <wx/panel.h>
#include <wx/window.h>

#include <vector>

class kel_color;
class kel_color_select;
class kel_wxbbut;
class wxBoxSizer;
class wxStaticText;
class wxTextCtrl;

class kel_color_select_acdlg {
public:
    virtual ~kel_color_select_acdlg() = default;
    // After the user confirmed a colour in the dialog opened from the
    // chooser.
    virtual void colour_changed(kel_color_select* chooser) = 0;
};

// The swatch: paints the owner's colour (or the white crossed box) over
// its client area and opens the dialog.
class kel_color_control : public wxWindow {
public:
    kel_color_control(kel_color_select* owner, wxWindowID id);

    // Initially the shared blue (0, 0, 255).
    const kel_color* colour() const { return colour_; }

private:
    friend class kel_color_select;
    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);

    kel_color_select* owner_;
    const kel_color* colour_ = nullptr;
};

class kel_color_select : public wxPanel {
public:
    static constexpr int id_swatch = 5865;
    static constexpr int id_red = 1843;
    static constexpr int id_green = 8432;
    static constexpr int id_blue = 1397;
    static constexpr int id_expand = 3851;

    kel_color_select(wxWindow* parent, wxWindowID id, bool show_fields, bool editable);

    // Shows the shared colour in the swatch and the fields; the defined
    // flag and the observers are left alone.
    void set_colour(const kel_color* colour);
    const kel_color* colour() const { return swatch_->colour(); }
    // Writes the current red, green and blue into the fields.
    void refresh_fields();
    // Observers are told in the order added; one added twice is told twice.
    void add_observer(kel_color_select_acdlg* observer);

    bool is_defined() const { return defined_; }
    // Repaints the swatch.
    void set_defined(bool defined);

    bool shows_fields() const { return show_fields_; }
    bool is_editable() const { return editable_; }
    // True once the expand button showed the fields.
    bool fields_expanded() const;
    int reentrancy() const { return counter_; }

    kel_color_control* swatch() const { return swatch_; }
    wxTextCtrl* red_field() const { return red_field_; }
    wxTextCtrl* green_field() const { return green_field_; }
    wxTextCtrl* blue_field() const { return blue_field_; }
    kel_wxbbut* expand_button() const { return expand_; }

    // The swatch's dialog: run it from the swatch and apply what the user
    // chose (the swatch's release calls it).
    void run_dialog();

private:
    void on_expand(wxCommandEvent& event);
    void on_text(wxCommandEvent& event);

    kel_color_control* swatch_ = nullptr;
    wxStaticText* red_label_ = nullptr;
    wxTextCtrl* red_field_ = nullptr;
    wxStaticText* green_label_ = nullptr;
    wxTextCtrl* green_field_ = nullptr;
    wxStaticText* blue_label_ = nullptr;
    wxTextCtrl* blue_field_ = nullptr;
    kel_wxbbut* expand_ = nullptr;
    wxBoxSizer* sizer_ = nullptr;
    bool show_fields_;
    bool editable_;
    bool defined_ = true;
    int counter_ = 0;
    std::vector<kel_color_select_acdlg*> observers_;
};

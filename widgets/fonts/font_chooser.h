// The font chooser: one face of the font catalogue picked from a list that
// shows every face as its preview picture, with, as the caller asks, a
// text colour, a background colour, a point size, an angle and the text
// itself; a sample below the list shows the result.
//
// kel_fontsel_panel is the chooser as a panel (the text page of the
// graphic properties dialog embeds it); kel_fontsel_dial wraps it with OK
// and Cancel for parameter panels and the font cell editor;
// kel_fontsel_apply_to_window shows a font on any window.
//
// The panel reads and writes no file and no preference. Callers build it
// with the parts they want (kel_fontsel_flags), load it, show it, and on OK
// read its state. Faces belong to the catalogue: the panel never frees or
// changes them.
//
// The list: every catalogue face, by family then face name in code-unit
// order (font_rules.h), one 20-pixel row each, its preview picture drawn by
// a symbol renderer of its own. Selecting a row makes its face current
// and shows it on the sample (18 points). Typing letters or digits over
// the list (type_ahead.h) selects the first face whose family is not less
// than the typed prefix; other keys go to the list.
//
// Size and angle fields take what is typed as it is and are rewritten by
// their rules (font_rules.h) only when the user presses Enter in them or
// leaves them, and on OK (commit_fields): "12." followed by "5" gives 12.5,
// and a minus sign may be typed first.
//
// The sample: the chosen face (the system's default family when the system
// lacks it) at 18 points, in the text colour (black without one) on the
// background colour (the panel's own without one or with the background
// box clear), showing the face's name ("Liberation Sans Bold"), or, with an
// editable text, the text it holds (as loaded or as typed) from the start;
// emptied by typing, the face's name again.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include <cstdint>

#include "base/system/object.h"
#include "widgets/colour/color_select.h"

class kel_color;
class kel_font_info;
class kel_string;
class kel_table;
class kel_type_ahead;
class wxCheckBox;
class wxGrid;
class wxGridEvent;
class wxStaticText;
class wxTextCtrl;

// The parts a chooser has, fixed at construction.
struct kel_fontsel_flags {
    bool text_colour = false;    // a text colour chooser
    bool background = false;     // a background box and a background colour chooser
    bool reserved = false;       // kept for callers that pass it; no effect
    bool editable_text = false;  // a text field whose text the sample shows
    bool size = false;           // a size field
    bool angle = false;          // an angle field
};

class kel_fontsel_panel : public wxPanel, public kel_color_select_acdlg {
public:
    static constexpr int id_text = 2701;
    static constexpr int id_list = 2703;
    static constexpr int id_preview_label = 2704;
    static constexpr int id_sample = 2705;
    static constexpr int id_text_colour_label = 2706;
    static constexpr int id_text_colour = 2707;
    static constexpr int id_background_box = 2708;
    static constexpr int id_background_label = 2709;
    static constexpr int id_background_colour = 2710;
    static constexpr int id_size_label = 2711;
    static constexpr int id_size = 2712;
    static constexpr int id_angle_label = 2713;
    static constexpr int id_angle = 2714;
    static constexpr int id_change_label = 2715;
    static constexpr int sample_points = 18;

    kel_fontsel_panel(wxWindow* parent, wxWindowID id, const kel_fontsel_flags& flags,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxTAB_TRAVERSAL);
    ~kel_fontsel_panel() override;

    // Makes a face of the list current, selects and shows its row and shows
    // it on the sample; a face not in the list changes nothing.
    void select_font(kel_font_info* face);
    // With a text colour chooser: a colour is shown and marked defined, and
    // the sample follows; null only clears the defined mark.
    void set_text_colour(const kel_color* colour);
    // With a background chooser: a colour is shown and marked defined, the
    // background box checked and the sample follows; null only clears the
    // defined mark (the box stays as it is).
    void set_background_colour(const kel_color* colour);
    // The size, written into the size field by the field's rules.
    void set_size(double size);
    // The angle folded into -180 .. 180 (font_rules.h), as a whole number.
    void set_angle(double angle);
    void set_text(const kel_string* text);
    // The graphic properties dialog's windows that follow this panel: its
    // with-fill box, fill colour chooser, stroke colour chooser (kept, not
    // used) and thickness field. The size goes to the thickness field, the
    // background box and colour to the with-fill box and fill chooser.
    void link_to_properties(wxCheckBox* with_fill, kel_color_select* fill, kel_color_select* stroke,
                            wxTextCtrl* thickness);
    // Shows the current face on the sample.
    void refresh_sample();
    // Applies the size and angle fields' rules to what they hold, as Enter
    // or leaving the field does. Owners call it before reading the results
    // (the dialog does on OK).
    void commit_fields();

    // ---- results
    kel_font_info* current_face() const { return face_; }
    double size() const { return size_; }
    kel_color_select* text_colour_chooser() const { return text_colour_; }
    kel_color_select* background_chooser() const { return background_colour_; }
    wxCheckBox* background_box() const { return background_box_; }
    wxTextCtrl* text_field() const { return text_field_; }
    wxTextCtrl* size_field() const { return size_field_; }
    wxTextCtrl* angle_field() const { return angle_field_; }

    // ---- what it shows
    wxGrid* font_list() const { return list_; }
    wxStaticText* sample() const { return sample_; }
    const kel_fontsel_flags& flags() const { return flags_; }
    // The faces in list order, 1-based (row r shows face r + 1).
    const kel_table* faces() const { return faces_.get(); }
    bool is_linked() const { return linked_; }

    void colour_changed(kel_color_select* chooser) override;

private:
    void build();
    void fill_font_list();
    // The sample's face, colours and label (with an editable text, the
    // text the field holds when it holds one).
    void show_face_on_sample();
    void on_select_cell(wxGridEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_text(wxCommandEvent& event);
    void on_background_box(wxCommandEvent& event);
    void commit_size();
    void commit_angle();

    kel_fontsel_flags flags_;
    kel_color_select* text_colour_ = nullptr;
    kel_color_select* background_colour_ = nullptr;
    wxCheckBox* background_box_ = nullptr;
    wxTextCtrl* text_field_ = nullptr;
    wxTextCtrl* size_field_ = nullptr;
    wxTextCtrl* angle_field_ = nullptr;
    wxGrid* list_ = nullptr;
    wxStaticText* sample_ = nullptr;

    kel_font_info* face_ = nullptr;
    double size_ = 0.0;
    kel_owned<kel_table> faces_;
    std::unique_ptr<kel_type_ahead> typing_;
    // Raised while the panel writes into its own fields.
    int writing_ = 0;

    bool linked_ = false;
    wxCheckBox* linked_fill_box_ = nullptr;
    kel_color_select* linked_fill_ = nullptr;
    kel_color_select* linked_stroke_ = nullptr;
    wxTextCtrl* linked_thickness_ = nullptr;
};

class kel_fontsel_dial : public wxDialog {
public:
    static constexpr int id_panel = 3601;

    // The title is a catalogue key ("uid_font_dial"), translated with the
    // labels. Fitted to its contents and centred on the screen.
    kel_fontsel_dial(wxWindow* parent, wxWindowID id, const kel_fontsel_flags& flags, const wxString& title,
                     const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxDEFAULT_DIALOG_STYLE);

    kel_fontsel_panel* panel() const { return panel_; }

private:
    void build(const kel_fontsel_flags& flags);
    void on_ok(wxCommandEvent& event);

    kel_fontsel_panel* panel_ = nullptr;
};

// How kel_fontsel_apply_to_window shows the face's name.
enum class kel_fontsel_target : std::uint8_t {
    label = 0,       // as the window's label
    button = 1,      // as the window's label too
    text_field = 2,  // as the value of a text field
};

// Shows a font on a window: the font built from the face (its family as
// face name, the system's default family when the system lacks it; italic
// and bold from the face's style) at the size in points; the text colour
// (black for null) and the background (white for null); with show_label,
// the face's name, family and face with each word capitalised. Nothing for
// a null face or window.
void kel_fontsel_apply_to_window(const kel_color* text_colour, const kel_color* background, const kel_font_info* face,
                                 int points, bool show_label, wxWindow* window, kel_fontsel_target target);
// The same with the colours given directly (the panel's own background).
void kel_fontsel_apply_to_window(const wxColour& text_colour, const wxColour& background, const kel_font_info* face,
                                 int points, bool show_label, wxWindow* window, kel_fontsel_target target);
// The face's name as shown: family, a blank, face, each word capitalised.
wxString kel_fontsel_face_label(const kel_font_info* face);

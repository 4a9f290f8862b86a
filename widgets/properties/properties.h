// The graphic properties dialog: shows and changes at once the graphic
// attributes of the objects selected in a map view (fill colour and hatch,
// stroke colour and thickness, the curve of arrows; for texts their font,
// colours, size, angle and text; for one picture its image).
//
// Three notebook pages: colours (kel_properties_color), text
// (kel_properties_font, the font chooser panel) and image
// (kel_properties_image, the image chooser panel). The pages are linked:
// the shapes' fill and the texts' background are one setting, the shapes'
// stroke colour and the texts' colour are one, the stroke thickness and
// the text size are one value.
//
// Loading (show_selection) summarises every attribute over the selection
// (selection_summary.h): a check box shows an attribute the objects do not
// share in its third state, a colour chooser shows no colour, and the
// thickness and curve fields stay empty when their values differ. Loading
// runs no change handler and touches no object.
//
// Applying (apply: the Apply button, and OK before the dialog closes)
// makes one attribute record (kind 7) of the view, pushed on its undo list
// and applied: each Apply is one undo step. A box in its third state
// leaves the attribute of each object as it is; so do a stroke colour
// chooser without a colour, an empty thickness field and an empty curve
// field under a checked stroke. Lengths are shown in display units (the
// object's value divided by the length factor), as decimals.
//
// The thickness field is read when the user presses Enter in it, leaves
// it, or applies; typing in it checks the stroke box at once.
//
// Failures: no view, an empty selection or a factor not above 0 make
// show_selection answer false (the dialog is not to be shown); several
// pictures and nothing else are refused with "uid_sel_multi_im". A
// thickness that is not a number applies 0; an angle that is not a number
// is not applied.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include <cstdint>

#include "base/graphics/graphic_attributes.h"
#include "base/system/object.h"
#include "widgets/colour/color_select.h"

class kel_color;
class kel_font_info;
class kel_fontsel_panel;
class kel_imagesel_panel;
class kel_imview;
class kel_wxbbut;
class kel_wxdom;
class wxCheckBox;
class wxNotebook;
class wxTextCtrl;

// The colour page: the fill column and the stroke column.
class kel_properties_color : public wxPanel {
public:
    kel_properties_color(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
};

// The text page: the font chooser panel with every part.
class kel_properties_font : public wxPanel {
public:
    kel_properties_font(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
};

// The image page: the image chooser panel.
class kel_properties_image : public wxPanel {
public:
    kel_properties_image(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
};

class kel_properties : public wxDialog, public kel_color_select_acdlg {
public:
    static constexpr int id_dialog = 3300;
    static constexpr int id_notebook = 3301;
    static constexpr int id_color_page = 3302;
    static constexpr int id_fill_caption = 3303;
    static constexpr int id_with_fill = 3304;
    static constexpr int id_fill_label = 3305;
    static constexpr int id_fill_colour = 3306;
    static constexpr int id_with_hatch = 3307;
    static constexpr int id_hatch_button = 3308;
    static constexpr int id_stroke_caption = 3309;
    static constexpr int id_with_stroke = 3310;
    static constexpr int id_stroke_label = 3311;
    static constexpr int id_stroke_colour = 3312;
    static constexpr int id_thickness_label = 3313;
    static constexpr int id_thickness = 3314;
    static constexpr int id_font_page = 3315;
    static constexpr int id_font_panel = 3316;
    static constexpr int id_image_page = 3317;
    static constexpr int id_image_panel = 3318;
    static constexpr int id_help = 3327;
    static constexpr int id_close = 3328;
    static constexpr int id_apply = 3329;
    static constexpr int id_curve_label = 3330;
    static constexpr int id_curve = 3331;
    // The notebook's pages.
    static constexpr int color_page = 0;
    static constexpr int font_page = 1;
    static constexpr int image_page = 2;
    static constexpr int width = 500;
    static constexpr int height = 300;
    // Thickness and curve limits, in display units.
    static constexpr double max_thickness = 1000.0;
    static constexpr double curve_limit = 100000.0;

    kel_properties(wxWindow* parent, wxWindowID id, const wxString& title = wxEmptyString,
                   const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxDEFAULT_DIALOG_STYLE);
    ~kel_properties() override;

    // Loads the dialog from the view's selection (the view is not owned);
    // lengths are divided by the factor. True when the dialog is to be
    // shown.
    [[nodiscard]] bool show_selection(kel_wxdom* view, double factor);
    // One attribute record of the view from the controls, pushed and
    // applied. Nothing without a loaded view.
    void apply();

    // kel_color_select_acdlg: a colour confirmed in one of the choosers.
    void colour_changed(kel_color_select* chooser) override;

    // ---- the windows, for the opener and the tests
    wxNotebook* notebook() const { return notebook_; }
    wxCheckBox* with_fill_box() const { return with_fill_; }
    wxCheckBox* with_hatch_box() const { return with_hatch_; }
    wxCheckBox* with_stroke_box() const { return with_stroke_; }
    wxWindow* hatch_button() const { return hatch_button_; }
    kel_color_select* fill_chooser() const { return fill_; }
    kel_color_select* stroke_chooser() const { return stroke_; }
    wxTextCtrl* thickness_field() const { return thickness_field_; }
    wxTextCtrl* curve_field() const { return curve_field_; }
    kel_fontsel_panel* font_panel() const { return font_panel_; }
    kel_imagesel_panel* image_panel() const { return image_panel_; }
    kel_wxbbut* help_button() const { return help_; }

    // ---- values held
    const kel_ghatch& hatch() const { return *hatch_; }
    double thickness() const { return thickness_; }
    double curve() const { return curve_; }
    bool text_flag() const { return text_flag_; }
    bool angle_flag() const { return angle_flag_; }
    bool image_flag() const { return image_flag_; }

    // The thickness field's text read, held to 0 .. 1000, and written back
    // as a decimal; the text page's size follows. Enter and leaving the
    // field do it.
    void commit_thickness();
    // The curve field's text read (the last value when it is not a number)
    // and written back as a decimal.
    void commit_curve();

private:
    void build();
    // With fill, with stroke, with hatch: the boxes' handlers.
    void on_with_fill(wxCommandEvent& event);
    void on_with_stroke(wxCommandEvent& event);
    void on_with_hatch(wxCommandEvent& event);
    void on_thickness_text(wxCommandEvent& event);
    void on_curve_key(wxKeyEvent& event);
    void on_hatch_button(wxCommandEvent& event);
    void on_help(wxCommandEvent& event);
    void on_ok(wxCommandEvent& event);
    void enable_hatch_controls();

    kel_wxdom* view_ = nullptr;  // not owned
    double factor_ = 1.0;

    wxNotebook* notebook_ = nullptr;
    kel_color_select* fill_ = nullptr;
    kel_color_select* stroke_ = nullptr;
    kel_fontsel_panel* font_panel_ = nullptr;
    kel_imagesel_panel* image_panel_ = nullptr;
    wxCheckBox* with_fill_ = nullptr;
    wxCheckBox* with_stroke_ = nullptr;
    wxCheckBox* with_hatch_ = nullptr;
    wxWindow* hatch_button_ = nullptr;
    wxTextCtrl* thickness_field_ = nullptr;
    wxTextCtrl* curve_field_ = nullptr;
    kel_imview* picture_view_ = nullptr;
    wxTextCtrl* pointed_colour_ = nullptr;
    wxCheckBox* original_shape_ = nullptr;
    kel_wxbbut* help_ = nullptr;

    // The value holders.
    kel_owned<kel_gfill_color> fill_colour_;
    kel_owned<kel_gstroke_color> stroke_colour_;
    kel_owned<kel_ghatch> hatch_;
    kel_owned<kel_gstroke_color> text_colour_;
    kel_owned<kel_gfill_color> text_background_;
    double thickness_ = 0.0;
    double curve_ = 0.0;
    double size_ = 0.0;
    kel_font_info* face_ = nullptr;

    bool text_flag_ = false;
    bool angle_flag_ = false;
    bool image_flag_ = false;
    // Raised while the dialog writes into its own fields.
    std::uint8_t thickness_reentry_ = 0;
    bool built_ = false;
};

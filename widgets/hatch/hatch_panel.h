// kel_hatch_panel: the modal dialog in which the user edits one hatch
// (kel_ghatch): a line hatch, one or two directions of parallel lines each
// with its own cyclic pattern of gaps and line thicknesses, or a point
// hatch, dots of one diameter at one spacing and one angle. Hatch sizes are
// map lengths, so the dialog is told the map's scale and shows a live
// preview of the hatch as it will look on the map.
//
// Layout. From the top: the "Use hatches" check box, a notebook with the
// Lines page (kel_hatch_panelline: "Choose hatches independently" above
// two columns, each with its angle field and dial, its pattern bar, its
// grid of spacings and thicknesses and its "Predefined hatches" button)
// and the Points page (kel_hatch_panelpoint: the angle field and dial, the
// spacing and the diameter), the preview, and the row OK, Cancel, Apply,
// Reset. Labels are message keys translated by the label walk; the grids'
// column headers, which the walk leaves alone, are set translated.
//
// What is edited. On the Lines page, with "Choose hatches independently"
// ticked both directions take their own angle and pattern; unticked both
// take the first ones. On the Points page the first description is
// [spacing, diameter] and the second a copy of it. Pattern n is the
// description of bar n; with the bars switched off (set_scale) it is the
// kept list n, edited through grid n only. Apply (and OK, which applies
// first) writes the result hatch, which the caller reads after OK with
// the state of "Use hatches" and the preview colour; Reset brings the
// controls back to the last loaded or applied hatch on the page shown.
//
// Every write of the dial, the bar and the loading code into the linked
// text fields and grids raises the updating flag, so that the change
// handlers of those controls do nothing meanwhile.
//
// Failures. No message is shown: grid cells that are not numbers count as
// 0, and a negative number typed into a grid cell is refused (the cell
// shows its former value), so that no period of 0 or less is ever divided
// by; point fields that are not numbers are left out of the point
// description; angle texts that are not whole numbers become 0; a hatch
// with an odd or empty first description or an odd second one is not
// loaded.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include <array>
#include <cstdint>

#include "base/containers/list.h"
#include "base/graphics/graphic_attributes.h"

class kel_hatchangle;
class kel_hatchbar;
class kel_hatch_panel;
class kel_hatch_preview;
class wxBookCtrlEvent;
class wxButton;
class wxCheckBox;
class wxGrid;
class wxGridEvent;
class wxNotebook;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;

// The Lines page: the controls of the two columns, index 0 for the first
// direction and 1 for the second. It has no handlers: the dialog routes
// their events.
class kel_hatch_panelline : public wxPanel {
public:
    kel_hatch_panelline(wxWindow* parent, wxWindowID id);

    wxCheckBox* independent = nullptr;
    wxStaticLine* rule = nullptr;
    wxStaticLine* divider = nullptr;
    std::array<wxStaticText*, 2> angle_label{};
    std::array<wxTextCtrl*, 2> angle_field{};
    std::array<kel_hatchangle*, 2> dial{};
    std::array<kel_hatchbar*, 2> bar{};
    std::array<wxGrid*, 2> grid{};
    std::array<wxButton*, 2> predefined{};
};

// The Points page.
class kel_hatch_panelpoint : public wxPanel {
public:
    kel_hatch_panelpoint(wxWindow* parent, wxWindowID id);

    wxStaticText* angle_label = nullptr;
    wxTextCtrl* angle_field = nullptr;
    kel_hatchangle* dial = nullptr;
    wxStaticLine* rule = nullptr;
    wxStaticText* spacing_label = nullptr;
    wxTextCtrl* spacing = nullptr;
    wxStaticText* diameter_label = nullptr;
    wxTextCtrl* diameter = nullptr;
};

class kel_hatch_panel : public wxDialog {
public:
    // The ids the callers and the event routing use.
    static constexpr int id_dialog = 2900;
    static constexpr int id_notebook = 2901;
    static constexpr int id_line_page = 2902;
    static constexpr int id_independent = 2903;
    static constexpr int id_line_rule = 2904;
    static constexpr int id_angle1_label = 2905;
    static constexpr int id_angle1_field = 2906;
    static constexpr int id_dial1 = 2907;
    static constexpr int id_bar1 = 2908;
    static constexpr int id_grid1 = 2909;
    static constexpr int id_predefined1 = 2910;
    static constexpr int id_divider = 2911;
    static constexpr int id_angle2_label = 2912;
    static constexpr int id_angle2_field = 2913;
    static constexpr int id_dial2 = 2914;
    static constexpr int id_bar2 = 2915;
    static constexpr int id_grid2 = 2916;
    static constexpr int id_predefined2 = 2917;
    static constexpr int id_point_page = 2918;
    static constexpr int id_point_angle_label = 2919;
    static constexpr int id_point_angle_field = 2920;
    static constexpr int id_point_dial = 2921;
    static constexpr int id_point_rule = 2922;
    static constexpr int id_spacing_label = 2923;
    static constexpr int id_spacing = 2924;
    static constexpr int id_diameter_label = 2925;
    static constexpr int id_diameter = 2926;
    static constexpr int id_preview = 2927;
    static constexpr int id_apply = 2929;
    static constexpr int id_reset = 2930;
    static constexpr int id_use_hatch = 2931;
    // The notebook's pages.
    static constexpr int lines_page = 0;
    static constexpr int points_page = 1;
    // The size and frame the callers give it.
    static constexpr int caller_width = 500;
    static constexpr int caller_height = 700;
    static constexpr long caller_style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;

    // Builds the dialog and its controls (labels translated, title the
    // text of "uid_hatch_panel"), fits it to its contents and centres it
    // on the screen. "Use hatches" starts ticked, "Choose hatches
    // independently" unticked, the bars inactive until set_scale.
    kel_hatch_panel(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
                    long style);
    ~kel_hatch_panel() override;

    // A copy of the colour becomes the preview colour: the dials', the
    // bars' (when the bars are on) and the preview rectangle's fill.
    void set_preview_colour(const kel_gfill_color* colour);
    // With false, disables and hides Apply; with true, nothing.
    void show_apply(bool show);
    // x pixels per map unit. Bars on: both bars activated at x (each may
    // fit its own scale so that a period spans 2 to 50 cells) and the
    // preview shows 1 / x map units per pixel. Bars off: both bars and
    // both "Predefined hatches" buttons disabled and hidden; the patterns
    // are edited in the grids into the kept lists, and the preview is no
    // longer updated.
    void set_scale(double pixels_per_unit, bool bars);
    // Loads a hatch into the controls and the result hatch; set the scale
    // first (the bars take a pattern only once active). Ignored when the
    // first description is empty or odd, or the second odd.
    void set_hatch(const kel_ghatch* hatch);
    // Ticks or unticks "Use hatches" and enables the controls that follow
    // it (the second column only with "Choose hatches independently").
    void set_use_hatch(bool on);

    // The hatch the controls describe (both descriptions emptied first).
    // With the bars off the kept lists stand for the patterns.
    void build_hatch(kel_ghatch& into) const;
    // Builds a hatch from the controls into the preview (nothing with the
    // bars off).
    void update_preview();
    // Apply: the controls' hatch into the result hatch and the preview.
    void apply();
    // Reset: the result hatch, on the page shown, loaded again.
    void reset();

    // ---- what the callers and the tests read
    const kel_ghatch& result() const { return result_; }
    bool use_hatch() const;
    const kel_gfill_color& preview_colour() const { return preview_colour_; }
    bool bars_on() const { return bars_; }
    // Kept list n (0 or 1).
    const kel_list& kept_list(int n) const { return kept_[n]; }
    kel_hatch_panelline* line_page() const { return line_page_; }
    kel_hatch_panelpoint* point_page() const { return point_page_; }
    wxNotebook* notebook() const { return notebook_; }
    kel_hatch_preview* preview() const { return preview_; }
    wxCheckBox* use_hatch_box() const { return use_hatch_box_; }
    wxButton* apply_button() const { return apply_button_; }
    wxButton* reset_button() const { return reset_button_; }

    // Raised while a dial, a bar or the loading code writes into the
    // linked fields and grids; their change handlers then do nothing.
    std::uint8_t updating = 0;

private:
    void build();
    bool independent() const;
    // Enables the second column's controls (bar 2 only when active).
    void enable_second_column(bool on, bool with_label);
    // Pattern n (0 or 1): bar n's description, or kept list n with the
    // bars off.
    const kel_list& pattern(int n) const;

    void on_use_hatch(wxCommandEvent& event);
    void on_independent(wxCommandEvent& event);
    void on_page_changed(wxBookCtrlEvent& event);
    void on_angle_text(wxCommandEvent& event);
    void on_point_text(wxCommandEvent& event);
    void on_cell_changing(wxGridEvent& event);
    void on_cell_changed(wxGridEvent& event);
    void on_predefined(wxCommandEvent& event);
    void on_apply(wxCommandEvent& event);
    void on_reset(wxCommandEvent& event);
    void on_ok(wxCommandEvent& event);

    kel_ghatch result_;
    std::array<kel_list, 2> kept_;
    kel_gfill_color preview_colour_;
    bool bars_ = true;

    wxCheckBox* use_hatch_box_ = nullptr;
    wxNotebook* notebook_ = nullptr;
    kel_hatch_panelline* line_page_ = nullptr;
    kel_hatch_panelpoint* point_page_ = nullptr;
    kel_hatch_preview* preview_ = nullptr;
    wxButton* ok_button_ = nullptr;
    wxButton* cancel_button_ = nullptr;
    wxButton* apply_button_ = nullptr;
    wxButton* reset_button_ = nullptr;
};
